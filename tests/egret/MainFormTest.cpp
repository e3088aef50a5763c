// egret's window driven through the toolkit off-screen with a replaced clock: the caption, the
// key, the rotation, the context current only around frames, start-up failures, the picture and
// the --bench figures.
#include "egret/MainForm.h"
#include "BitmapFiles.h"
#include "ImageWriters.h"
#include "PNGFile.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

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

// The terrain's draws, recorded on their way to the driver: "arrays N" for N vertices drawn from
// vertex arrays, "list L" for a display list called. A list call can be made slow, so that the
// frames of the display-list way take longer than those of the vertex arrays.
struct TDrawLog {
    TDrawLog() {
        Current = this;
        RealDrawArrays = gl::DrawArrays;
        RealCallList = gl::CallList;
        gl::DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            if (mode == GL_QUADS) Current->Calls.push_back("arrays " + std::to_string(count));
            Current->RealDrawArrays(mode, first, count);
        };
        gl::CallList = [](GLuint list) {
            Current->Calls.push_back("list " + std::to_string(list));
            if (Current->SlowList) SDL_Delay(150);
            Current->RealCallList(list);
        };
    }
    ~TDrawLog() {
        gl::DrawArrays = RealDrawArrays;
        gl::CallList = RealCallList;
        Current = nullptr;
    }
    TDrawLog(const TDrawLog&) = delete;
    TDrawLog& operator=(const TDrawLog&) = delete;
    std::vector<std::string> Take() { return std::exchange(Calls, {}); }

    std::vector<std::string> Calls;
    bool SlowList = false;
    inline static TDrawLog* Current = nullptr;
    decltype(gl::DrawArrays) RealDrawArrays = nullptr;
    decltype(gl::CallList) RealCallList = nullptr;
};

// The caption names the way that really draws the frames it counts.
TEST_F(EgretForm, CaptionNamesTheWayThatDraws) {
    Start();
    ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    TDrawLog log;
    Frames(3);
    Clock.Advance(1000);
    Frames(1);
    EXPECT_EQ(Form->Caption, "egret - FPS : 3 Drawing as VertexArray");
    EXPECT_EQ(log.Take(), std::vector<std::string>(4, "arrays 15876"));
    PressKey("x");
    Frames(2);
    Clock.Advance(1000);
    Frames(1);
    EXPECT_EQ(Form->Caption, "egret - FPS : 4 Drawing as DisplayList");
    EXPECT_EQ(log.Take(), std::vector<std::string>(4, "list " + std::to_string(Form->TerrainList)));
}

// --bench times each way under its own name: with display-list frames made slow, the display
// list's figure is the lower one.
TEST_F(EgretForm, BenchFiguresNameTheWayThatDraws) {
    TOptions options;
    options.Frames = 8;
    options.Bench = true;
    Start(true, true, options);
    TDrawLog log;
    log.SlowList = true;
    while (Application().Running())
        Frames(1);
    const std::vector<std::string> calls = log.Take();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[3], "arrays 15876");
    EXPECT_EQ(calls[4].rfind("list ", 0), 0u) << "the second half as a display list";
    const double arrays = Application().BenchFigures["fps_vertex_array"];
    const double list = Application().BenchFigures["fps_display_list"];
    Application().BenchFigures.clear();
    EXPECT_GT(list, 0);
    EXPECT_LT(list, 1 / 0.15) << "each display-list frame takes 150 ms or more";
    EXPECT_GT(arrays, list);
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
