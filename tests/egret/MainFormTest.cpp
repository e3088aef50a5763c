// egret's window driven through the toolkit off-screen with a replaced clock: the caption, the
// key, the rotation, the context current only around frames, start-up failures, the picture and
// the --bench figures.
#include "egret/MainForm.h"
#include "BitmapFiles.h"
#include "ImageWriters.h"
#include "PNGFile.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using namespace platform;

// A grey hill, brightest in the middle.
::TImage Hill() {
    ::TImage image{32, 32, 3, {}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto v = uint8_t(std::max(0, 255 - 8 * (std::abs(x - 16) + std::abs(y - 16))));
            image.Pixels.insert(image.Pixels.end(), {v, v, v});
        }
    return image;
}

// One colour all over.
::TImage Ground() {
    ::TImage image{8, 8, 3, {}};
    for (int i = 0; i < 64; ++i)
        image.Pixels.insert(image.Pixels.end(), {40, 96, 200});
    return image;
}

class EgretForm : public ::testing::Test {
  protected:
    void SetUp() override { Application().SetClock(&Clock); }
    void TearDown() override {
        if (Application().MainForm()) Application().Finish();
        Application().SetClock(nullptr);
    }
    void Start(bool heightmap = true, bool texture = true, TOptions options = {}) {
        if (heightmap) WriteFile(Folder.Path / "hm.bmp", EncodeBMP(Hill()));
        if (texture) WriteFile(Folder.Path / "terrain.bmp", EncodeBMP(Ground()));
        Form = std::make_unique<TForm1>(Folder.Path.string() + "/");
        Form->SetClientSize(160, 120); // small frames draw quickly
        options.Offscreen = true;
        Application().Start(*Form, options);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Application().Step();
    }
    void PressKey(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(Form->Handle());
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Frames(1);
    }
    // Runs `frames` frames with a screenshot of the last; its centre pixel.
    std::array<uint8_t, 3> CentreAfter(int frames, bool texture) {
        TOptions options;
        options.Frames = frames;
        options.Screenshot = Folder / "shot.png";
        Start(true, texture, options);
        while (Application().Running())
            Frames(1);
        Application().Finish();
        const TPNG shot = ReadPNG(Folder / "shot.png");
        EXPECT_EQ(shot.Width, 160);
        if (shot.Width != 160) return {};
        const uint8_t* p = shot.At(80, 60);
        return {p[0], p[1], p[2]};
    }

    TEgretTempFolder Folder;
    TManualClock Clock;
    TMessageBoxCapture Boxes;
    std::unique_ptr<TForm1> Form;
};

TEST_F(EgretForm, CaptionShowsTheFramesOfTheLastSecondAndTheWayOfDrawing) {
    Start();
    ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    EXPECT_EQ(Form->Caption, "egret");
    EXPECT_EQ(Form->TerrainVertices.size(), 15876u);
    EXPECT_EQ(Form->TerrainTexCoords.size(), 15876u);
    EXPECT_NE(Form->TerrainList, 0u);
    Frames(10);
    Clock.Advance(1000);
    Frames(1); // the timer fires before the pass draws its frame
    EXPECT_EQ(Form->Caption, "egret - FPS : 10 Drawing as VertexArray");
}

TEST_F(EgretForm, AnyKeySwitchesTheWayAndTwoReturnToVertexArrays) {
    Start();
    Frames(1);
    PressKey("x");
    EXPECT_EQ(Form->DrawMode, 255);
    Clock.Advance(1000);
    Frames(1);
    EXPECT_EQ(Form->Caption, "egret - FPS : 2 Drawing as DisplayList");
    PressKey(" ");
    EXPECT_EQ(Form->DrawMode, 0);
    EXPECT_EQ(Form->Caption, "egret - FPS : 2 Drawing as DisplayList") << "until the next tick";
    Clock.Advance(1000);
    Frames(1);
    EXPECT_EQ(Form->Caption, "egret - FPS : 2 Drawing as VertexArray");
}

TEST_F(EgretForm, TheContextIsCurrentOnlyAroundFrames) {
    Start();
    EXPECT_EQ(GLActivationDepth(), 0) << "after start-up";
    Frames(3);
    EXPECT_EQ(GLActivationDepth(), 0) << "between frames";
    EXPECT_EQ(Application().FramesDrawn(), 3u);
}

TEST_F(EgretForm, TheAngleAdvancesEvery15msAndStartsAgainAfter360) {
    Start();
    Frames(1); // arms the timers
    Clock.Advance(15);
    Frames(1);
    EXPECT_FLOAT_EQ(Form->Angle, 0.1f);
    Form->Angle = 0;
    for (int tick = 1; tick < 3600; ++tick)
        Form->RotTimerTimer();
    EXPECT_GT(Form->Angle, 359.9f);
    EXPECT_LE(Form->Angle, 360.0f);
    Form->RotTimerTimer(); // the 3600th tick passes 360
    EXPECT_EQ(Form->Angle, 0.0f);
}

TEST_F(EgretForm, AMissingHeightmapIsReportedAndNothingIsDrawn) {
    Start(false, true);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_NE(Boxes.Boxes[0].Text.find("hm.bmp"), std::string::npos) << Boxes.Boxes[0].Text;
    Frames(3);
    EXPECT_EQ(Form->FrameCount, 0);
    EXPECT_EQ(Application().FramesDrawn(), 0u);
    EXPECT_EQ(GLActivationDepth(), 0);
}

TEST_F(EgretForm, TheTerrainShowsItsTextureAndIsWhiteWithoutOne) {
    const auto textured = CentreAfter(3, true);
    EXPECT_NEAR(textured[0], 40, 12);
    EXPECT_NEAR(textured[1], 96, 12);
    EXPECT_NEAR(textured[2], 200, 12);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(EgretForm, AMissingTextureLeavesTheTerrainWhite) {
    const auto untextured = CentreAfter(3, false);
    EXPECT_EQ(untextured, (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_TRUE(Boxes.Boxes.empty()) << "a missing texture is not reported";
}

TEST_F(EgretForm, BenchDrawsHalfOfItsFramesEachWay) {
    TOptions options;
    options.Frames = 12;
    options.Bench = true;
    Start(true, true, options);
    while (Application().Running())
        Frames(1);
    EXPECT_EQ(Form->DrawMode, 255) << "the second half as a display list";
    EXPECT_GT(Application().BenchFigures["fps_vertex_array"], 0);
    EXPECT_GT(Application().BenchFigures["fps_display_list"], 0);
    Application().BenchFigures.clear();
}

} // namespace
