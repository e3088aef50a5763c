// Drawing a 3DS model: the calls issued, recorded by standing in for the GL entry points, and
// the result on a real context through feedback mode.
#include "GLTest.h"
#include "Model3DSFixtures.h"
#include "kestrel/gl3ds.h"

#include <cmath>

namespace {

struct TCall {
    char Kind; // 'B' begin, 'C' colour, 'N' normal, 'V' vertex, 'E' end
    float A = 0, b = 0, C = 0;
    bool operator==(const TCall&) const = default;
};
std::vector<TCall> Calls;

void APIENTRY RecordBegin(GLenum mode) {
    Calls.push_back({'B', float(mode)});
}
void APIENTRY RecordEnd() {
    Calls.push_back({'E'});
}
void APIENTRY RecordColor(GLfloat r, GLfloat g, GLfloat b) {
    Calls.push_back({'C', r, g, b});
}
void APIENTRY RecordNormal(GLfloat x, GLfloat y, GLfloat z) {
    Calls.push_back({'N', x, y, z});
}
void APIENTRY RecordVertex(GLfloat x, GLfloat y, GLfloat z) {
    Calls.push_back({'V', x, y, z});
}

// Draws the model with the recorders in place of the GL entry points.
std::vector<TCall> Record(const TAll3DSMesh& model) {
    const auto begin = gl::Begin;
    const auto end = gl::End;
    const auto color = gl::Color3f;
    const auto normal = gl::Normal3f;
    const auto vertex = gl::Vertex3f;
    gl::Begin = RecordBegin;
    gl::End = RecordEnd;
    gl::Color3f = RecordColor;
    gl::Normal3f = RecordNormal;
    gl::Vertex3f = RecordVertex;
    Calls.clear();
    Draw3DSModel(model);
    gl::Begin = begin;
    gl::End = end;
    gl::Color3f = color;
    gl::Normal3f = normal;
    gl::Vertex3f = vertex;
    return Calls;
}

TAll3DSMesh Load(const std::vector<uint8_t>& bytes) {
    TAll3DSMesh model;
    Load3DSData(bytes, model);
    return model;
}

const TCall Triangles{'B', float(GL_TRIANGLES)};
const TCall End{'E'};

TEST(Draw3DS, TriangleIsDrawnYUpInStoredOrderInTheDefaultBlack) {
    const std::vector<TCall> expected = {Triangles,       {'C', 0, 0, 0}, {'N', 0, 0, 1},
                                         {'V', 0, 0, -1}, {'N', 0, 0, 1}, {'V', 1, 0, 0},
                                         {'N', 0, 0, 1},  {'V', 0, 0, 0}, End};
    EXPECT_EQ(Record(Load(Make3DS({UnitTriangle()}))), expected);
}

TEST(Draw3DS, AllMeshesAreOneBlockWithTheColourBeforeEachFacesCorners) {
    TMeshFixture first = UnitTriangle();
    first.Faces = {{0, 1, 2}, {2, 1, 0}};
    first.Groups = {{"red", {0}}};
    TMeshFixture second = UnitTriangle();
    second.Groups = {{"red", {0}}};
    TAll3DSMesh model = Load(Make3DS({first, second}, {"red"}));
    const TCall diffuse{'C', 0.25f, 0.5f, 1.0f}, black{'C', 0, 0, 0};
    std::vector<TCall> expected{Triangles};
    for (const TCall& colour : {diffuse, black, diffuse}) {
        expected.push_back(colour);
        for (int k = 0; k < 3; ++k) {
            expected.push_back({'N'});
            expected.push_back({'V'});
        }
    }
    expected.push_back(End);
    std::vector<TCall> drawn = Record(model);
    for (TCall& c : drawn)
        if (c.Kind == 'N' || c.Kind == 'V') c = {c.Kind}; // the corners are checked above
    EXPECT_EQ(drawn, expected);
}

TEST(Draw3DS, FaceColourIsAmbientWhenItsChunkCameLastElseDiffuse) {
    TMeshFixture mesh = UnitTriangle();
    mesh.Faces = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
    mesh.Groups = {{"diffuse last", {0}}, {"ambient last", {2}}};
    TAll3DSMesh model = Load(Make3DS({mesh}, {"diffuse last", "ambient last"}));
    model.Materials[2].AmbientTarget = true;
    model.Materials[2].DiffuseTarget = false;
    std::vector<TCall> colours;
    for (const TCall& c : Record(model))
        if (c.Kind == 'C') colours.push_back(c);
    EXPECT_EQ(colours,
              (std::vector<TCall>{
                  {'C', 0.25f, 0.5f, 1.0f}, {'C', 0, 0, 0}, {'C', 0.99609375f, 0.5f, 0.0f}}));
}

TEST(Draw3DS, OnlyTheTriangleMeshesAreDrawn) {
    // A named object without a triangle mesh (a light) still gets an entry.
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.VersionChunk(3);
    w.Open(0x3D3D);
    WriteMesh(w, UnitTriangle());
    w.Open(0x4000);
    w.Text("light");
    w.Open(0x4600);
    w.Vector(0, 0, 10);
    w.Close();
    w.Close();
    w.Close();
    w.Close();
    const TAll3DSMesh model = Load(w.Bytes);
    EXPECT_EQ(model.Meshes.size(), 2u);
    EXPECT_EQ(model.MeshCount, 1);
    EXPECT_EQ(Record(model).size(), 9u);
}

TEST(Draw3DS, InconsistentModelsDrawOnlyWhatTheyHold) {
    TAll3DSMesh model = Load(Make3DS({UnitTriangle()}));
    model.MeshCount = 5;                 // more than the meshes
    model.Meshes[0].IndexCount = 7;      // more than the indices
    model.Meshes[0].FaceMaterials = {9}; // a material that does not exist
    model.Meshes[0].Normals.clear();     // no normals
    const std::vector<TCall> drawn = Record(model);
    ASSERT_EQ(drawn.size(), 9u);
    EXPECT_EQ(drawn[1], (TCall{'C', 0, 0, 0}));
    EXPECT_EQ(drawn[2], (TCall{'N', 0, 0, 0}));
    model.Meshes[0].IndexCount = 0;
    EXPECT_TRUE(Record(model).empty());
}

class Draw3DSOnContext : public GLTest {};

TEST_F(Draw3DSOnContext, FeedbackShowsTheConvertedCornersAndColour) {
    TAll3DSMesh model = Load(Make3DS({UnitTriangle()}, {"red"}));
    model.Meshes[0].FaceMaterials = {1};
    model.Materials[1].Diffuse = {1, 0, 0};
    // Look down the y axis from above, so that the file's xy plane faces the viewer.
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::Ortho(-2, 2, -2, 2, -2, 2);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    std::vector<GLfloat> buffer(256);
    gl::FeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    gl::RenderMode(GL_FEEDBACK);
    Draw3DSModel(model);
    const GLint count = gl::RenderMode(GL_RENDER);
    // GL_POLYGON_TOKEN, 3, then per corner x, y, z and r, g, b, a.
    ASSERT_EQ(count, 2 + 3 * 7);
    EXPECT_EQ(buffer[0], GL_POLYGON_TOKEN);
    const float w = float(Window->Width), h = float(Window->Height);
    const float expected[3][3] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        const GLfloat* v = &buffer[2 + 7 * k];
        EXPECT_NEAR(v[0], (expected[k][0] / 4 + 0.5f) * w, 1e-3) << k;
        EXPECT_NEAR(v[1], (expected[k][1] / 4 + 0.5f) * h, 1e-3) << k;
        EXPECT_NEAR(v[2], 0.5f - expected[k][2] / 4, 1e-3) << k; // ortho depth: -z/2 in -1..1
        EXPECT_EQ(v[3], 1.0f);
        EXPECT_EQ(v[4], 0.0f);
    }
}

} // namespace
