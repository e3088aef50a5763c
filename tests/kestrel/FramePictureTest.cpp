// kestrel's picture, taken as the program's own screenshot off-screen: the terrain list draws
// what a list of one fan per face drew, and a frame leaves nothing behind that changes the next.
#include "PNGFile.h"
#include "kestrel/MainForm.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The terrain as the first version of the program drew it: each face's colour set before the
// face's own GL_TRIANGLE_FAN.
void DrawOneFanPerFace(const TAll3DSMesh& model) {
    for (int m = 0; m < model.MeshCount; ++m) {
        const T3DSMesh& mesh = model.Meshes[static_cast<size_t>(m)];
        for (size_t i = 0; i + 2 < mesh.IndexCount; i += 3) {
            const size_t face = i / 3;
            const T3DSMaterial& material =
                model.Materials[face < mesh.FaceMaterials.size() ? mesh.FaceMaterials[face] : 0];
            const TColor3f& c = material.AmbientTarget ? material.Ambient : material.Diffuse;
            gl::Color3f(c.r, c.g, c.b);
            gl::Begin(GL_TRIANGLE_FAN);
            for (size_t k = i; k < i + 3; ++k) {
                const TVector3f& n = mesh.Normals[mesh.Indices[k]];
                const TVector3f& v = mesh.Vertices[mesh.Indices[k]];
                gl::Normal3f(n.X, n.Y, n.Z);
                gl::Vertex3f(v.X, v.Z, -v.Y);
            }
            gl::End();
        }
    }
}

// Compiles the form's terrain list anew from draw, in the program's scale.
void ReplaceTerrainList(TGLForm& form, const std::function<void()>& draw) {
    gl::NewList(form.TerrainList, GL_COMPILE);
    gl::PushMatrix();
    gl::Scalef(0.01f, 0.01f, 0.01f);
    draw();
    gl::PopMatrix();
    gl::EndList();
}

class KestrelPicture : public ::testing::Test {
  protected:
    void SetUp() override { platform::Application().SetClock(&Clock); }
    void TearDown() override {
        platform::Application().SetClock(nullptr);
        fs::remove(ShotFile);
    }

    // Runs the program for `frames` frames at 320 x 240 and returns the screenshot of the last;
    // `prepare` runs after start-up, with the form's context current.
    TPNG Shoot(int frames, const std::function<void(TGLForm&)>& prepare = {}) {
        TGLForm form(KESTREL_BIN_DIR);
        form.SetClientSize(320, 240);
        platform::TOptions options;
        options.Offscreen = true;
        options.Frames = frames;
        options.Screenshot = ShotFile;
        platform::Application().Start(form, options);
        EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
        if (prepare) prepare(form);
        while (platform::Application().Running())
            platform::Application().Step();
        EXPECT_EQ(platform::Application().Finish(), 0);
        return ReadPNG(ShotFile);
    }

    platform::TMessageBoxCapture Boxes;
    platform::TManualClock Clock;
    const std::string ShotFile =
        (fs::temp_directory_path() / ("kestrel_picture_" + std::to_string(::getpid()) + ".png"))
            .string();
};

// The largest difference of any channel of any pixel, and how many pixels differ at all.
struct TDifference {
    int Largest = 0;
    size_t Pixels = 0;
};
TDifference Compare(const TPNG& a, const TPNG& b) {
    TDifference d;
    for (size_t p = 0; p + 2 < a.Rgb.size(); p += 3) {
        int largest = 0;
        for (size_t c = p; c < p + 3; ++c)
            largest = std::max(largest, std::abs(int{a.Rgb[c]} - int{b.Rgb[c]}));
        d.Largest = std::max(d.Largest, largest);
        d.Pixels += largest > 0;
    }
    return d;
}

TEST_F(KestrelPicture, FirstFrameIsThePictureOfOneFanPerFace) {
    const TPNG drawn = Shoot(1);
    const TPNG fans = Shoot(1, [](TGLForm& form) {
        ReplaceTerrainList(form, [&form] { DrawOneFanPerFace(form.Model); });
    });
    const TPNG sky = Shoot(1, [](TGLForm& form) { ReplaceTerrainList(form, [] {}); });
    ASSERT_EQ(drawn.Width, 320);
    ASSERT_EQ(drawn.Height, 240);
    ASSERT_EQ(fans.Rgb.size(), drawn.Rgb.size());
    ASSERT_EQ(sky.Rgb.size(), drawn.Rgb.size());

    const TDifference change = Compare(drawn, fans);
    EXPECT_LE(change.Largest, 1) << change.Pixels << " pixels differ";
    // The comparison means something: the terrain covers much of the picture.
    EXPECT_GT(Compare(fans, sky).Pixels, drawn.Rgb.size() / 3 / 4);
}

TEST_F(KestrelPicture, LaterFramesArePaintedAsTheFirst) {
    // The viewer stands still, so every frame shows the same picture: a state one pass leaves
    // set (polygon mode, culling, textures, depth writes) would show from the second frame on.
    const TPNG first = Shoot(1);
    const TPNG third = Shoot(3);
    ASSERT_FALSE(first.Rgb.empty());
    ASSERT_EQ(third.Rgb.size(), first.Rgb.size());
    EXPECT_EQ(Compare(first, third).Pixels, 0u);
}

} // namespace
