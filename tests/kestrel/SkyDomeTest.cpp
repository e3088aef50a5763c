// DrawDome: how many strips and vertices it draws, and the first vertices with their normals
// and texture coordinates, recorded by standing in for the GL entry points.
#include "kestrel/SkyDome.h"
#include "render/OpenGL.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

struct TDomeVertex {
    float u, v;
    TVector3f Normal, Position;
};
struct TDrawing {
    std::vector<GLenum> Modes;  // one per glBegin
    std::vector<size_t> Counts; // vertices per glBegin
    std::vector<TDomeVertex> Vertices;
};
TDrawing Drawing;
TDomeVertex Pending;

void APIENTRY RecordBegin(GLenum mode) {
    Drawing.Modes.push_back(mode);
    Drawing.Counts.push_back(0);
}
void APIENTRY RecordEnd() {}
void APIENTRY RecordTexCoord(GLfloat u, GLfloat v) {
    Pending.u = u;
    Pending.v = v;
}
void APIENTRY RecordNormal(GLfloat x, GLfloat y, GLfloat z) {
    Pending.Normal = {x, y, z};
}
void APIENTRY RecordVertex(GLfloat x, GLfloat y, GLfloat z) {
    Pending.Position = {x, y, z};
    Drawing.Vertices.push_back(Pending);
    ++Drawing.Counts.back();
    Pending = {};
}

TDrawing Record(int segments, TVector3f centre, float radius) {
    const auto saved =
        std::make_tuple(gl::Begin, gl::End, gl::TexCoord2f, gl::Normal3f, gl::Vertex3f);
    gl::Begin = RecordBegin;
    gl::End = RecordEnd;
    gl::TexCoord2f = RecordTexCoord;
    gl::Normal3f = RecordNormal;
    gl::Vertex3f = RecordVertex;
    Drawing = {};
    DrawDome(segments, centre, radius);
    std::tie(gl::Begin, gl::End, gl::TexCoord2f, gl::Normal3f, gl::Vertex3f) = saved;
    return Drawing;
}

struct TShapeCase {
    int Segments;
    float Radius;
    GLenum Mode;
    size_t Strips, PerStrip;
};

TEST(DrawDome, BandsAndVertexCounts) {
    const TShapeCase cases[] = {
        {32, 1, GL_TRIANGLE_STRIP, 8, 66}, {-32, -1, GL_TRIANGLE_STRIP, 8, 66},
        {4, 2, GL_TRIANGLE_STRIP, 1, 10},  {7, 1, GL_TRIANGLE_STRIP, 1, 16},
        {3, 1, GL_POINTS, 1, 1},           {32, 0, GL_POINTS, 1, 1},
    };
    for (const TShapeCase& c : cases) {
        SCOPED_TRACE(c.Segments);
        const TDrawing d = Record(c.Segments, {1, 2, 3}, c.Radius);
        ASSERT_EQ(d.Modes.size(), c.Strips);
        for (size_t i = 0; i < c.Strips; ++i) {
            EXPECT_EQ(d.Modes[i], c.Mode);
            EXPECT_EQ(d.Counts[i], c.PerStrip);
        }
        if (c.Mode == GL_POINTS) {
            EXPECT_EQ(d.Vertices[0].Position, (TVector3f{1, 2, 3}));
        }
    }
}

void ExpectVertex(const TDomeVertex& got, float u, float v, TVector3f normal, TVector3f position) {
    EXPECT_FLOAT_EQ(got.u, u);
    EXPECT_FLOAT_EQ(got.v, v);
    EXPECT_NEAR(got.Normal.X, normal.X, 1e-6);
    EXPECT_NEAR(got.Normal.Y, normal.Y, 1e-6);
    EXPECT_NEAR(got.Normal.Z, normal.Z, 1e-6);
    EXPECT_NEAR(got.Position.X, position.X, 1e-5);
    EXPECT_NEAR(got.Position.Y, position.Y, 1e-5);
    EXPECT_NEAR(got.Position.Z, position.Z, 1e-5);
}

TEST(DrawDome, FirstVerticesRunFromTheSouthPoleWithTheirTextureCoordinates) {
    const TDrawing d = Record(32, {1, 2, 3}, -2);
    // Band 0 at h = 0: the upper vertex at latitude -78.75 degrees, then the pole.
    const float c = 0.19509032f, s = -0.98078528f;
    ExpectVertex(d.Vertices[0], -1, 0.0625f, {c, s, 0}, {1 + 2 * c, 2 + 2 * s, 3});
    ExpectVertex(d.Vertices[1], -1, 0, {0, -1, 0}, {1, 0, 3});
    // h = 1: a sixteenth of a turn about the y axis.
    const float cp = 0.98078528f, sp = 0.19509032f;
    ExpectVertex(d.Vertices[2], -1.03125f, 0.0625f, {c * cp, s, c * sp},
                 {1 + 2 * c * cp, 2 + 2 * s, 3 + 2 * c * sp});
    // The last band ends at the equator with v = 0.5 and the last u at -2.
    const TDomeVertex& last = d.Vertices[8 * 66 - 2];
    ExpectVertex(last, -2, 0.5f, {1, 0, 0}, {3, 2, 3});
}

} // namespace
