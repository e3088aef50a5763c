// tern's window driven through the toolkit with a replaced clock, off-screen: the rotation and
// frame-rate timers, the texture the first pass leaves, the finished frame, the time format and
// the smallest client area.
#include "tern/MainForm.h"
#include "PNGFile.h"
#include "TextMask.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::Application;

// A time format of its own: "%X" as hours, minutes and seconds between dots, then "h".
struct DottedTime : std::time_put<char> {
    iter_type do_put(iter_type out, std::ios_base&, char, const std::tm* t, char format,
                     char) const override {
        char text[32];
        if (format == 'X')
            std::snprintf(text, sizeof text, "%02d.%02d.%02dh", t->tm_hour, t->tm_min, t->tm_sec);
        else
            std::snprintf(text, sizeof text, "?");
        for (const char* p = text; *p; ++p)
            *out++ = *p;
        return out;
    }
};
// A format whose text does not depend on the time: frames show the same clock.
struct FixedTime : std::time_put<char> {
    iter_type do_put(iter_type out, std::ios_base&, char, const std::tm*, char,
                     char) const override {
        for (const char* p = "12:34:56"; *p; ++p)
            *out++ = *p;
        return out;
    }
};

class TernForm : public ::testing::Test {
  protected:
    void SetUp() override { Application().SetClock(&Clock); }
    void Start(platform::TOptions options = {}) {
        options.Offscreen = true;
        Application().Start(Form, options);
        ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    }
    void TearDown() override {
        if (Application().MainForm()) Application().Finish();
        Application().SetClock(nullptr);
    }
    void Step(int times = 1, int ms = 0) {
        for (int i = 0; i < times; ++i) {
            Clock.Advance(ms);
            Application().Step();
        }
    }

    platform::TMessageBoxCapture Boxes;
    platform::TManualClock Clock;
    TForm1 Form;
};

TEST_F(TernForm, AngleStepsEveryTwentyFiveMillisecondsAndWrapsAfter360) {
    Start();
    Step(); // the timers start counting here
    Step(40, 25);
    EXPECT_EQ(Form.Angle, 40);
    Form.Angle = 358;
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        Step(1, 25);
        seen.push_back(Form.Angle);
    }
    EXPECT_EQ(seen, (std::vector<float>{359, 360, 0, 1}));
}

TEST_F(TernForm, FrameRateIsZeroDuringTheFirstSecondThenTheFramesOfIt) {
    Start();
    Step(5);
    EXPECT_EQ(Form.FramesPerSecond, 0);
    EXPECT_EQ(GLActivationDepth(), 0) << "the context is current only around a frame";
    Clock.Advance(1000);
    Step(1); // the timer fires before the pass draws its frame
    EXPECT_EQ(Form.FramesPerSecond, 5);
    EXPECT_EQ(Form.FrameCount, 1);
}

TEST_F(TernForm, TextureHoldsTheClockInWhiteOnBlack) {
    Form.TimeLocale = std::locale(std::locale::classic(), new FixedTime);
    Start();
    Step(2);
    ActivateGLContext(Form.DC, Form.RC);
    std::vector<uint8_t> texels(ClockTextureSize * ClockTextureSize * 3);
    gl::BindTexture(GL_TEXTURE_2D, Form.ClockTexture);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::GetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    DeactivateGLContext();
    for (uint8_t v : texels)
        ASSERT_TRUE(v == 0 || v == 255) << "only black and white";
    const uint8_t black[3] = {0, 0, 0};
    // (230, 240) of the 640 x 480 text space is pixel (46, 64) of the 128 x 128 corner.
    EXPECT_EQ(LitMask(texels, ClockTextureSize, ClockTextureSize, 3, false, black),
              TextMask(ArialBold11(), "12:34:56", 46, 64, ClockTextureSize, ClockTextureSize));
}

TEST_F(TernForm, FrameShowsTheTurnedSquareOnBlueWithTheFrameRateAtTheTopLeft) {
    const std::string shot =
        (fs::temp_directory_path() / ("tern-frame-" + std::to_string(::getpid()) + ".png"))
            .string();
    platform::TOptions options;
    options.Screenshot = shot;
    options.Frames = 3;
    Form.Angle = 45;
    Start(options);
    Form.RotTimer->Enabled = false;
    Step(3);
    ASSERT_EQ(Application().Finish(), 0);
    const TPNG png = ReadPNG(shot);
    fs::remove(shot);
    ASSERT_EQ(png.Width, 640);
    ASSERT_EQ(png.Height, 480);
    auto colour = [&](int x, int yFromBottom) {
        const uint8_t* p = png.At(x, png.Height - 1 - yFromBottom);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> blue{0, 0, 255}, black{0, 0, 0};
    // The square reaches 145 pixels from the centre along its sides; turned by 45 degrees its
    // corners lie on the axes and its sides cut the diagonals nearer the centre. The clock
    // text runs through the middle.
    EXPECT_EQ(colour(320 + 54, 240 - 54), black); // below the clock text, on the texture
    EXPECT_EQ(colour(320 + 190, 240), black);
    EXPECT_EQ(colour(320, 240 - 190), black);
    EXPECT_EQ(colour(320 + 130, 240 + 130), blue);
    EXPECT_EQ(colour(5, 5), blue);
    // "0FPS" with its origin at (10, 15) from the top left, white on blue.
    const int bandHeight = 30;
    std::vector<uint8_t> band(png.Rgb.begin(), png.Rgb.begin() + 640 * bandHeight * 3);
    const uint8_t blueBytes[3] = {0, 0, 255};
    EXPECT_EQ(LitMask(band, 640, bandHeight, 3, true, blueBytes),
              TextMask(ArialBold11(), "0FPS", 10, bandHeight - 15, 640, bandHeight));
}

TEST(TimeOfDayText, FollowsTheLocalesTimeFormat) {
    const std::time_t time = 1700000000 + 13 * 3600 + 5 * 60 + 7;
    std::tm local{};
    localtime_r(&time, &local);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    EXPECT_EQ(TimeOfDayText(time, std::locale::classic()), expected);
    std::snprintf(expected, sizeof expected, "%02d.%02d.%02dh", local.tm_hour, local.tm_min,
                  local.tm_sec);
    EXPECT_EQ(TimeOfDayText(time, std::locale(std::locale::classic(), new DottedTime)), expected);
}

// The user's locale comes from the environment; one that is not installed leaves the classic
// format instead of stopping the program. Each case runs in a child process of its own, which
// keeps the environment and the C library's locale cache away from the other tests.
TEST(UserLocale, TakesTheTimeFormatFromTheEnvironment) {
    const std::time_t time = 1700000000;
    std::tm local{};
    localtime_r(&time, &local);
    auto printedIn = [&](const std::string& locale, const std::string& locpath) {
        if (!locpath.empty()) ::setenv("LOCPATH", locpath.c_str(), 1);
        ::setenv("LC_ALL", locale.c_str(), 1);
        std::fprintf(stderr, "time=%s;", TimeOfDayText(time, UserLocale()).c_str());
        std::_Exit(0);
    };
    char expected[32];
    std::strftime(expected, sizeof expected, "time=%H:%M:%S;", &local);
    EXPECT_EXIT(printedIn("xx_NOWHERE.UTF-8", ""), ::testing::ExitedWithCode(0), expected);

    // A twelve-hour locale, compiled for the test where the tools are present.
    const fs::path dir = fs::temp_directory_path() / ("tern-locale-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string command =
        "localedef -i en_US -f UTF-8 '" + (dir / "en_US.UTF-8").string() + "' >/dev/null 2>&1";
    const bool compiled = std::system(command.c_str()) == 0;
    if (compiled) {
        std::strftime(expected, sizeof expected, "time=%I:%M:%S ", &local);
        EXPECT_EXIT(printedIn("en_US.UTF-8", dir.string()), ::testing::ExitedWithCode(0),
                    std::string(expected) + (local.tm_hour < 12 ? "AM;" : "PM;"));
    }
    fs::remove_all(dir);
    if (!compiled) GTEST_SKIP() << "no en_US locale could be compiled";
}

// The formats strftime expands into one another: a chain that comes back to a format being
// expanded would recurse until the stack overflows.
TEST(TimeFormatRecurses, FindsAFormatThatNamesItselfThroughAnyChain) {
    const auto formats = [](std::string time, std::string ampm = "%I:%M:%S %p",
                            std::string dateTime = "%a %d %b %Y %r %Z",
                            std::string date = "%m/%d/%Y") {
        return TTimeFormats{time, ampm, dateTime, date, "", "", ""};
    };
    const auto era = [&formats](std::string eraTime) {
        TTimeFormats f = formats("%EX");
        f.EraTime = eraTime;
        return f;
    };
    const struct {
        const char* Name;
        TTimeFormats Formats;
        bool Recurses;
    } cases[] = {
        {"C", formats("%H:%M:%S"), false},
        {"en_US: %X is %r", formats("%r"), false},
        {"%X is %X", formats("%X"), true},
        {"with flags and width", formats("%H %-10X"), true},
        {"%X is %r, which is %X", formats("%r", "%I:%M %X"), true},
        {"through %c", formats("%c", "%I", "%a %X"), true},
        {"through %c and %x, no way back", formats("%c", "%I", "%a %x", "%d.%m"), false},
        {"%x, %r, %c, %X", formats("%x", "%c", "%X", "%r"), true},
        {"a literal per cent", formats("%%X %H"), false},
        {"%OX prints as it stands", formats("%OX"), false},
        {"%Or is %r", formats("%Or", "%X"), true},
        {"%EX without an era format is %X", era(""), true},
        {"%EX with one", era("%H"), false},
        {"%Ec without one is %c", formats("%Ec", "", "%X"), true},
        {"a lone per cent at the end", formats("%H%"), false},
        {"empty", formats(""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeFormatRecurses(c.Formats), c.Recurses) << c.Name;
}

// Compiles into dir a locale xx_LOOP.UTF-8 whose time format is "%X" itself (the other
// categories stay missing, which localedef reports and -c accepts).
void CompileLoopLocale(const fs::path& dir) {
    std::ofstream(dir / "source")
        << "LC_TIME\n"
           "abday \"Sun\";\"Mon\";\"Tue\";\"Wed\";\"Thu\";\"Fri\";\"Sat\"\n"
           "day \"Sunday\";\"Monday\";\"Tuesday\";\"Wednesday\";"
           "\"Thursday\";\"Friday\";\"Saturday\"\n"
           "abmon \"Jan\";\"Feb\";\"Mar\";\"Apr\";\"May\";\"Jun\";"
           "\"Jul\";\"Aug\";\"Sep\";\"Oct\";\"Nov\";\"Dec\"\n"
           "mon \"January\";\"February\";\"March\";\"April\";\"May\";"
           "\"June\";\"July\";\"August\";\"September\";\"October\";"
           "\"November\";\"December\"\n"
           "am_pm \"AM\";\"PM\"\n"
           "d_t_fmt \"%a %d %b %Y %X\"\n"
           "d_fmt \"%m/%d/%y\"\n"
           "t_fmt \"%X\"\n"
           "t_fmt_ampm \"%I:%M:%S %p\"\n"
           "END LC_TIME\n";
    const std::string command = "localedef -c -i '" + (dir / "source").string() + "' -f UTF-8 '" +
                                (dir / "xx_LOOP.UTF-8").string() + "' >/dev/null 2>&1";
    std::system(command.c_str()); // -c: the other categories are missing, which is reported
}

// A locale whose time format is "%X" itself: the user's locale falls back to "%H:%M:%S" instead
// of overflowing the stack. Compiled for the test where the tools are present.
TEST(UserLocale, TimeFormatThatNamesItselfFallsBackToHoursMinutesSeconds) {
    // The child runs this test afresh in a process of its own: it finds the locale compiled
    // here through the environment it inherits.
    const char* inherited = std::getenv("TERN_LOOP_LOCALE");
    const fs::path dir =
        inherited ? fs::path(inherited)
                  : fs::temp_directory_path() / ("tern-locale-loop-" + std::to_string(::getpid()));
    if (!inherited) {
        fs::create_directories(dir);
        CompileLoopLocale(dir);
        ::setenv("TERN_LOOP_LOCALE", dir.c_str(), 1);
    }
    const bool compiled = fs::exists(dir / "xx_LOOP.UTF-8" / "LC_TIME");
    if (compiled) {
        const std::time_t time = 1700000000;
        std::tm local{};
        localtime_r(&time, &local);
        char expected[32];
        std::strftime(expected, sizeof expected, "time=%H:%M:%S;", &local);
        const auto printed = [&] {
            ::setenv("LOCPATH", dir.c_str(), 1);
            ::unsetenv("LC_ALL");
            ::setenv("LC_TIME", "xx_LOOP.UTF-8", 1);
            std::fprintf(stderr, "time=%s;", TimeOfDayText(time, UserLocale()).c_str());
            std::_Exit(0);
        };
        EXPECT_EXIT(printed(), ::testing::ExitedWithCode(0), expected);
    }
    fs::remove_all(dir);
    ::unsetenv("TERN_LOOP_LOCALE");
    if (!compiled) GTEST_SKIP() << "no locale could be compiled (localedef is missing)";
}

TEST_F(TernForm, ClientAreaKeepsRoomForTheTextureCorner) {
    Form.SetClientSize(60, 300);
    Start();
    EXPECT_EQ(Form.ClientWidth(), ClockTextureSize);
    Form.SetClientSize(300, 20);
    Step(2);
    EXPECT_EQ(Form.ClientWidth(), 300);
    EXPECT_EQ(Form.ClientHeight(), ClockTextureSize);
    int w = 0, h = 0;
    SDL_GetWindowSize(Form.Handle(), &w, &h);
    EXPECT_EQ(h, ClockTextureSize);
    EXPECT_EQ(GLActivationDepth(), 0) << "the context is current only around a resize";
}

} // namespace
