// Drawing an Unreal mesh with a current context.
#include "GLTest.h"
#include "UnrealMeshFixtures.h"

namespace {

struct DrawCase {
    const char* Name;
    uint8_t Type;
    uint16_t ThirdCorner;
    bool Drawn;
    friend std::ostream& operator<<(std::ostream& out, const DrawCase& c) { return out << c.Name; }
};

class UnrealMeshDrawTest : public GLTest, public ::testing::WithParamInterface<DrawCase> {};

// Pixel (x, y) of the read-back, top row first: true when it is white.
bool White(const std::vector<uint8_t>& pixels, int width, int x, int y) {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

TEST_P(UnrealMeshDrawTest, DrawsTheTrianglesOfTheFrameShown) {
    std::vector<TUnrealFaceRecord> faces = OneTriangleFaces(GetParam().Type);
    faces[0].Vertex[2] = GetParam().ThirdCorner;
    TUnrealMesh mesh;
    // Frame 1 lies at z = 1; frame 2 is the same triangle mirrored into x < 0.
    auto frames = OneTriangleFrames(2);
    frames.push_back({{0, 0, 0}, {-100, 0, 0}, {0, 100, 0}});
    mesh.Assign(MakeMeshData(faces, 3, frames, ""));
    mesh.CurrentFrame = 2;

    gl::ClearColor(0, 0, 0, 0);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::Ortho(-128, 128, -128, 128, -256, 256);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::Color3f(1, 1, 1);
    mesh.Draw();
    ASSERT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));

    const auto pixels = Window->ReadPixels();
    const int w = Window->Width, h = Window->Height;
    // The triangle covers (-100..0, 0..100): the upper-left quarter, below its diagonal.
    EXPECT_EQ(White(pixels, w, w / 2 - w / 8, h / 2 - h / 8), GetParam().Drawn);
    EXPECT_FALSE(White(pixels, w, w / 2 + w / 8, h / 2 - h / 8)); // the first frame's place
    EXPECT_FALSE(White(pixels, w, w / 2 - w / 8, h / 2 + h / 8));
    EXPECT_FALSE(White(pixels, w, w / 8, h / 8)); // beyond the diagonal
    if (GetParam().Drawn) {
        EXPECT_EQ(mesh.Frames[2].Normals.size(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Triangles, UnrealMeshDrawTest,
                         ::testing::Values(DrawCase{"TypeZero", 0, 2, true},
                                           DrawCase{"TypeFour", 4, 2, true},
                                           DrawCase{"TypeFive", 5, 2, false},
                                           DrawCase{"CornerBeyondVertices", 0, 3, false}),
                         [](const auto& c) { return std::string(c.param.Name); });

// The mesh drawn in a context of its own.
using UnrealMeshDraw = GLTest;

TEST_F(UnrealMeshDraw, TextureCoordinateBytesZeroAnd255AreTheSkinsEdges) {
    TUnrealMesh mesh; // corners with the bytes (0, 0), (255, 0), (0, 255)
    mesh.Assign(MakeMeshData(OneTriangleFaces(), 3, OneTriangleFrames(2), ""));
    mesh.CurrentFrame = 1;
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::Ortho(-128, 128, -128, 128, -256, 256);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    std::vector<GLfloat> buffer(64);
    gl::FeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    gl::RenderMode(GL_FEEDBACK);
    mesh.Draw();
    // GL_POLYGON_TOKEN, 3, then per corner x, y, z, r, g, b, a and s, t, r, q.
    ASSERT_EQ(gl::RenderMode(GL_RENDER), 2 + 3 * 11);
    const float expected[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(buffer[2 + 11 * k + 7], expected[k][0]) << k;
        EXPECT_EQ(buffer[2 + 11 * k + 8], expected[k][1]) << k;
    }
}

TEST_F(UnrealMeshDraw, EmptyUnrealMeshDrawsNothing) {
    TUnrealMesh mesh;
    gl::ClearColor(0, 0, 0, 0);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    mesh.Draw();
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (uint8_t c : Window->ReadPixels())
        ASSERT_EQ(c, 0);
}

} // namespace
