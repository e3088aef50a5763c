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
    TVector3f normal, position;
};
struct TDrawing {
    std::vector<GLenum> modes;  // one per glBegin
    std::vector<size_t> counts; // vertices per glBegin
    std::vector<TDomeVertex> vertices;
};
TDrawing drawing;
TDomeVertex pending;

void APIENTRY RecordBegin(GLenum mode) {
    drawing.modes.push_back(mode);
    drawing.counts.push_back(0);
}
void APIENTRY RecordEnd() {}
void APIENTRY RecordTexCoord(GLfloat u, GLfloat v) {
    pending.u = u;
    pending.v = v;
}
void APIENTRY RecordNormal(GLfloat x, GLfloat y, GLfloat z) {
    pending.normal = {x, y, z};
}
void APIENTRY RecordVertex(GLfloat x, GLfloat y, GLfloat z) {
    pending.position = {x, y, z};
    drawing.vertices.push_back(pending);
    ++drawing.counts.back();
    pending = {};
}

TDrawing Record(int segments, TVector3f centre, float radius) {
    const auto saved =
        std::make_tuple(gl::Begin, gl::End, gl::TexCoord2f, gl::Normal3f, gl::Vertex3f);
    gl::Begin = RecordBegin;
    gl::End = RecordEnd;
    gl::TexCoord2f = RecordTexCoord;
    gl::Normal3f = RecordNormal;
    gl::Vertex3f = RecordVertex;
    drawing = {};
    DrawDome(segments, centre, radius);
    std::tie(gl::Begin, gl::End, gl::TexCoord2f, gl::Normal3f, gl::Vertex3f) = saved;
    return drawing;
}

struct TShapeCase {
    int segments;
    float radius;
    GLenum mode;
    size_t strips, perStrip;
};

TEST(DrawDome, BandsAndVertexCounts) {
    const TShapeCase cases[] = {
        {32, 1, GL_TRIANGLE_STRIP, 8, 66}, {-32, -1, GL_TRIANGLE_STRIP, 8, 66},
        {4, 2, GL_TRIANGLE_STRIP, 1, 10},  {7, 1, GL_TRIANGLE_STRIP, 1, 16},
        {3, 1, GL_POINTS, 1, 1},           {32, 0, GL_POINTS, 1, 1},
    };
    for (const TShapeCase& c : cases) {
        SCOPED_TRACE(c.segments);
        const TDrawing d = Record(c.segments, {1, 2, 3}, c.radius);
        ASSERT_EQ(d.modes.size(), c.strips);
        for (size_t i = 0; i < c.strips; ++i) {
            EXPECT_EQ(d.modes[i], c.mode);
            EXPECT_EQ(d.counts[i], c.perStrip);
        }
        if (c.mode == GL_POINTS) {
            EXPECT_EQ(d.vertices[0].position, (TVector3f{1, 2, 3}));
        }
    }
}

void ExpectVertex(const TDomeVertex& got, float u, float v, TVector3f normal, TVector3f position) {
    EXPECT_FLOAT_EQ(got.u, u);
    EXPECT_FLOAT_EQ(got.v, v);
    EXPECT_NEAR(got.normal.x, normal.x, 1e-6);
    EXPECT_NEAR(got.normal.y, normal.y, 1e-6);
    EXPECT_NEAR(got.normal.z, normal.z, 1e-6);
    EXPECT_NEAR(got.position.x, position.x, 1e-5);
    EXPECT_NEAR(got.position.y, position.y, 1e-5);
    EXPECT_NEAR(got.position.z, position.z, 1e-5);
}

TEST(DrawDome, FirstVerticesRunFromTheSouthPoleWithTheirTextureCoordinates) {
    const TDrawing d = Record(32, {1, 2, 3}, -2);
    // Band 0 at h = 0: the upper vertex at latitude -78.75 degrees, then the pole.
    const float c = 0.19509032f, s = -0.98078528f;
    ExpectVertex(d.vertices[0], -1, 0.0625f, {c, s, 0}, {1 + 2 * c, 2 + 2 * s, 3});
    ExpectVertex(d.vertices[1], -1, 0, {0, -1, 0}, {1, 0, 3});
    // h = 1: a sixteenth of a turn about the y axis.
    const float cp = 0.98078528f, sp = 0.19509032f;
    ExpectVertex(d.vertices[2], -1.03125f, 0.0625f, {c * cp, s, c * sp},
                 {1 + 2 * c * cp, 2 + 2 * s, 3 + 2 * c * sp});
    // The last band ends at the equator with v = 0.5 and the last u at -2.
    const TDomeVertex& last = d.vertices[8 * 66 - 2];
    ExpectVertex(last, -2, 0.5f, {1, 0, 0}, {3, 2, 3});
}

} // namespace
