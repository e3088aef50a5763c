// wren's window driven through the toolkit off-screen with a replaced clock: start-up with the
// built data, the caption, the keys, the wheel, the picture, a missing heightmap and a driver
// without buffer objects; and the caption's and the extension check's text rules.
#include "wren/MainForm.h"
#include "base/FileBytes.h"

#include "PNGFile.h"
#include "wren/glMisc.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform;

TEST(FrameRateCaption, RateHasThreeSignificantDigitsAndOneDecimal) {
    struct {
        int Frames;
        int64_t Triangles;
        const char* Caption;
    } cases[] = {
        {10, 1170450, "wren [10fps / 11.2MTris/s]"}, // 11.16
        {0, 1170450, "wren [0fps / 0.0MTris/s]"},
        {10, 0, "wren [10fps / 0.0MTris/s]"},           // no terrain
        {1, 1170450, "wren [1fps / 1.1MTris/s]"},       // 1.116
        {100, 1170450, "wren [100fps / 112.0MTris/s]"}, // 111.6
        {1000, 1170450, "wren [1000fps / 1120.0MTris/s]"},
        {1, 52429, "wren [1fps / 0.1MTris/s]"},   // 0.0500003: the third digit rounds up
        {1, 52000, "wren [1fps / 0.0MTris/s]"},   // 0.0496
        {1, 1258291, "wren [1fps / 1.2MTris/s]"}, // 1.19999..: 1.20
        // Products beyond any integer type are still shown in full.
        {2000000000, 1170450, "wren [2000000000fps / 2230000000.0MTris/s]"},
        {2000000000, INT64_MAX, "wren [2000000000fps / 17600000000000000000000.0MTris/s]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameRateCaption(c.Frames, c.Triangles), c.Caption);
    EXPECT_EQ(TrianglesPerFrame(260100), 1170450);
    EXPECT_EQ(TrianglesPerFrame(0), 0);
}

TEST(ExtensionCheck, NameMatchesAWholeWordInAnyCase) {
    const std::string name = "GL_ARB_VERTEX_BUFFER_OBJECT";
    struct {
        const char* List;
        bool Found;
    } cases[] = {
        {"GL_ARB_multitexture GL_ARB_vertex_buffer_object GL_EXT_bgra", true},
        {"GL_ARB_multitexture GL_ARB_vertex_buffer_object", true}, // last, no trailing space
        {"GL_ARB_vertex_buffer_object", true},
        {"GL_ARB_vertex_buffer_object ", true},
        {"GL_ARB_vertex_buffer_object_rgb32 GL_EXT_bgra", false}, // a longer word
        {"XGL_ARB_vertex_buffer_object", false},
        {"GL_ARB_vertex_buffer_objec", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtensionListContains(c.List, name), c.Found) << (c.List ? c.List : "(null)");
    EXPECT_FALSE(ExtensionListContains("GL_A  GL_B ", ""));
}

// The built data, or a folder of this test process holding only the texture.
fs::path TextureOnlyFolder() {
    const fs::path dir =
        fs::temp_directory_path() / ("wren_form_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_symlink(fs::absolute(fs::path(WREN_BIN_DIR) / "terrain.jpg"), dir / "terrain.jpg");
    return dir;
}

class WrenForm : public ::testing::Test {
  protected:
    void TearDown() override {
        if (Application().MainForm()) Application().Finish();
        Application().SetClock(nullptr);
        Form.reset();
        if (!Folder.empty()) fs::remove_all(Folder);
        if (!Shot.empty()) fs::remove(Shot);
    }
    void Start(const std::string& dataFolder, TOptions options = {}) {
        Application().Title = "wren-Demo";
        Form = std::make_unique<TGLForm>(dataFolder);
        Application().SetClock(&Clock);
        options.Offscreen = true;
        Application().Start(*Form, options);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Application().Step();
    }
    // The last frame of a run that ends after `frames`, top row first.
    TPNG Picture(const std::string& dataFolder, int frames) {
        Shot = (fs::temp_directory_path() / ("wren_shot_" + std::to_string(::getpid()) + ".png"))
                   .string();
        TOptions options;
        options.Frames = frames;
        options.Screenshot = Shot;
        Start(dataFolder, options);
        while (Application().Running())
            Application().Step();
        EXPECT_EQ(Application().Finish(), 0);
        return ReadPNG(Shot);
    }

    TMessageBoxCapture Boxes;
    TManualClock Clock;
    std::unique_ptr<TGLForm> Form;
    fs::path Folder;
    std::string Shot;
};

TEST_F(WrenForm, StartsWithTheTerrainAndCountsFramesIntoTheCaption) {
    Start(WREN_BIN_DIR);
    EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    EXPECT_EQ(Form->Caption, "wren");
    EXPECT_EQ(TerrainVertexCount, 260100);
    EXPECT_EQ(GetClipboardText(), "1170450");
    Frames(10);
    Clock.Advance(1000);
    Frames(1); // the timer fires before the pass draws its frame
    EXPECT_EQ(Form->Caption, "wren [10fps / 11.2MTris/s]");
    EXPECT_EQ(Form->FramesPerSecond, 10);
    EXPECT_EQ(Form->FrameCount, 1);
}

// The matrix calls and draws of a frame, recorded on their way to the driver.
struct TTileLog {
    TTileLog() {
        Current = this;
        Real = {gl::PushMatrix, gl::PopMatrix, gl::Translatef, gl::Scalef, gl::DrawArrays};
        gl::PushMatrix = [] {
            Current->Calls.push_back("push");
            Current->Real.PushMatrix();
        };
        gl::PopMatrix = [] {
            Current->Calls.push_back("pop");
            Current->Real.PopMatrix();
        };
        gl::Translatef = [](GLfloat x, GLfloat y, GLfloat z) {
            Current->Calls.push_back("translate " + Numbers(x, y, z));
            Current->Real.Translatef(x, y, z);
        };
        gl::Scalef = [](GLfloat x, GLfloat y, GLfloat z) {
            Current->Calls.push_back("scale " + Numbers(x, y, z));
            Current->Real.Scalef(x, y, z);
        };
        gl::DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            Current->Calls.push_back((mode == GL_QUADS ? "quads " : "other ") +
                                     std::to_string(first) + " " + std::to_string(count));
            Current->Real.DrawArrays(mode, first, count);
        };
    }
    ~TTileLog() {
        gl::PushMatrix = Real.PushMatrix;
        gl::PopMatrix = Real.PopMatrix;
        gl::Translatef = Real.Translatef;
        gl::Scalef = Real.Scalef;
        gl::DrawArrays = Real.DrawArrays;
        Current = nullptr;
    }
    TTileLog(const TTileLog&) = delete;
    TTileLog& operator=(const TTileLog&) = delete;

    static std::string Numbers(float x, float y, float z) {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g %g", x, y, z);
        return text;
    }

    std::vector<std::string> Calls;
    struct {
        decltype(gl::PushMatrix) PushMatrix;
        decltype(gl::PopMatrix) PopMatrix;
        decltype(gl::Translatef) Translatef;
        decltype(gl::Scalef) Scalef;
        decltype(gl::DrawArrays) DrawArrays;
    } Real{};
    inline static TTileLog* Current = nullptr;
};

// The nine copies in their order: each moved, then mirrored where it lies outside the middle
// row or column, so that neighbouring edges meet; the far copies at 31.5, not 32.
TEST_F(WrenForm, NineTilesLieAtTheirOffsetsWithTheirMirrorings) {
    Start(WREN_BIN_DIR);
    Frames(1);
    std::vector<std::string> calls;
    {
        TTileLog log;
        Frames(1);
        calls = log.Calls;
    }
    const char* tiles[9][2] = {
        {"-32 0 -32", "-1 1 -1"},  {"0 0 -32", "1 1 -1"},  {"31.5 0 -32", "-1 1 -1"},
        {"-32 0 0", "-1 1 1"},     {"0 0 0", "1 1 1"},     {"31.5 0 0", "-1 1 1"},
        {"-32 0 31.5", "-1 1 -1"}, {"0 0 31.5", "1 1 -1"}, {"31.5 0 31.5", "-1 1 -1"},
    };
    std::vector<std::string> expected = {"translate 0 0 -50"};
    for (const auto& tile : tiles)
        expected.insert(expected.end(), {"push", std::string("translate ") + tile[0],
                                         std::string("scale ") + tile[1], "quads 0 260100", "pop"});
    ASSERT_GE(calls.size(), expected.size()) << ::testing::PrintToString(calls);
    // What follows the terrain (the toolkit's own drawing) is not the program's.
    calls.resize(expected.size());
    EXPECT_EQ(calls, expected);
}

TEST_F(WrenForm, LowerCaseIShowsTheBufferSizeAndOtherKeysNothing) {
    Start(WREN_BIN_DIR);
    for (char key : {'I', 'x', ' ', '\x1b'}) {
        char k = key;
        Form->FormKeyPress(k);
    }
    EXPECT_TRUE(Boxes.Boxes.empty());
    char key = 'i';
    Form->FormKeyPress(key);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "VBO-Size  = 5202000");
    EXPECT_EQ(Boxes.Boxes[0].Caption, "wren-Demo");
}

TEST_F(WrenForm, WheelMovesTheCameraWithoutBounds) {
    Start(WREN_BIN_DIR);
    bool handled = false;
    for (int i = 0; i < 500; ++i)
        Form->FormMouseWheelDown(0, {}, handled);
    EXPECT_NEAR(Form->Zoom, 100, 0.01);
    for (int i = 0; i < 1000; ++i)
        Form->FormMouseWheelUp(0, {}, handled);
    EXPECT_NEAR(Form->Zoom, 0, 0.01);
    Form->FormMouseWheelUp(0, {}, handled);
    EXPECT_LT(Form->Zoom, -0.09);
    Frames(1); // the camera inside the terrain draws as well
    EXPECT_TRUE(Application().Running());
}

TEST_F(WrenForm, PictureShowsTheTexturedTerrainUnderTheClearColour) {
    const TPNG png = Picture(WREN_BIN_DIR, 2);
    ASSERT_EQ(png.Width, 640);
    ASSERT_EQ(png.Height, 480);
    const auto isClear = [](const uint8_t* p) {
        return std::abs(p[0] - 0) <= 1 && std::abs(p[1] - 128) <= 1 && std::abs(p[2] - 204) <= 1;
    };
    // The middle is ground (meadow, earth or rock: green is not below red and blue by much),
    // the top corners are sky.
    const uint8_t* middle = png.At(320, 240);
    EXPECT_FALSE(isClear(middle));
    EXPECT_GT(middle[1], 40);
    EXPECT_TRUE(isClear(png.At(2, 2)));
    EXPECT_TRUE(isClear(png.At(637, 2)));
    int ground = 0;
    for (int y = 0; y < png.Height; y += 8)
        for (int x = 0; x < png.Width; x += 8)
            ground += !isClear(png.At(x, y));
    EXPECT_GT(ground, 80 * 60 / 2); // most of the view
}

TEST_F(WrenForm, MissingHeightmapIsReportedAndOnlyTheClearColourIsDrawn) {
    Folder = TextureOnlyFolder();
    const TPNG png = Picture(Folder.string(), 2);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Datei nicht gefunden!");
    EXPECT_EQ(GetClipboardText(), "0");
    ASSERT_EQ(png.Width, 640);
    for (int y = 0; y < png.Height; y += 16)
        for (int x = 0; x < png.Width; x += 16)
            ASSERT_TRUE(png.At(x, y)[0] <= 1 && std::abs(png.At(x, y)[1] - 128) <= 1 &&
                        std::abs(png.At(x, y)[2] - 204) <= 1)
                << x << "," << y;
}

// Runs a shell command; its wait status, and what it wrote in output.
int RunShell(const std::string& command, std::string& output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    return ::pclose(pipe);
}

// The driver is told to hide the extension; that is read once per process, so the program runs
// on its own.
TEST(WrenProgram, EndsWithAMessageWhenBufferObjectsAreMissing) {
    const std::string command = "MESA_EXTENSION_OVERRIDE=-GL_ARB_vertex_buffer_object " +
                                (fs::path(WREN_BIN_DIR) / "wren").string() +
                                " --offscreen --frames 50 2>&1";
    std::string output;
    const int status = RunShell(command, output);
    // The message and nothing from drawing (the driver may add a warning of its own).
    EXPECT_EQ(output.substr(0, output.find('\n') + 1),
              "Error: GL_ARB_VERTEX_BUFFER_OBJECT not supported!\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << output;
}

// A screenshot that does not fit under the file-size limit: the program says so and ends with 1
// (not killed by SIGXFSZ), and the file that was there stays as it was, with nothing beside it.
TEST(WrenProgram, ScreenshotPastTheFileSizeLimitKeepsTheOldFileAndEndsWithOne) {
    const fs::path dir =
        fs::temp_directory_path() / ("wren_limit_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path shot = dir / "shot.png";
    std::FILE* old = std::fopen(shot.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs("the old picture", old);
    std::fclose(old);
    // 16 blocks of 512 bytes; the driver's shader cache stays off, so that only the picture
    // meets the limit.
    const std::string command = "ulimit -f 16 && MESA_SHADER_CACHE_DISABLE=true " +
                                (fs::path(WREN_BIN_DIR) / "wren").string() +
                                " --offscreen --frames 2 --screenshot " + shot.string() + " 2>&1";
    std::string output;
    const int status = RunShell(command, output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << output;
    EXPECT_NE(output.find("wren: cannot write " + shot.string() + ": File too large\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(ReadFileText(shot.string()), "the old picture");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"shot.png"});
    fs::remove_all(dir);
}

} // namespace
