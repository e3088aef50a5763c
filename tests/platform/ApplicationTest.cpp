// The main loop under a replaced clock, on SDL's off-screen driver: timers, idle processing,
// events, the controls overlay, frames, screenshots and error reports.
#include "PNGFile.h"
#include "platform/MainLoop.h"
#include "platform/OverlayRenderer.h"
#include "platform/Platform.h"
#include "render/GLContext.h"
#include "render/MessageBoxHook.h"
#include "render/OpenGL.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <imgui.h>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A parameterised case's test name: its Name with every character but letters and digits as _.
template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    // GoogleTest accepts only letters, digits and underscores in these names, and they must be
    // unique within a suite, so two cases may not differ in punctuation alone. "inside another"
    // becomes "inside_another".
    std::string name = param.param.Name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}
// A form that opens its context as the programs do and logs its events.
class TTestForm : public TForm {
  public:
    // The handlers are set in the constructor, so they are in place before the application starts
    // the form. A test may replace one afterwards; the replacement then does without the logging
    // and the draw switch of the original.
    TTestForm() {
        Caption = "test";
        SetClientSize(160, 120);
        Idle = Add<TApplicationEvents>();
        Idle->OnIdle = [this](bool& Done) {
            log.push_back("idle");
            // Without draw the call is logged but Done stays as it came and no buffers are
            // swapped, so the form counts as one that shows no frames.
            if (!draw) return;
            gl::Clear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(DC);
            Done = false;
        };
        OnCreate = [this] {
            DC = GetDC(Handle());
            HPALETTE palette = nullptr;
            RC = CreateGLContext(DC, DoubleBuffered, 32, 24, 0, 0, 0, 0, palette);
            ActivateGLContext(DC, RC);
            gl::ClearColor(1, 0, 0, 1);
            // Thrown last, when the context is already current and the clear colour set, so a form
            // whose start-up failed can still draw its frames.
            if (failCreate) throw std::runtime_error("Wrong 3DS Version");
        };
        OnDestroy = [this] {
            // Notes whether the window still exists when the handler runs. The tests expect plain
            // "destroy", because the context is released here and needs its window for that.
            log.push_back(HandleAllocated() ? "destroy" : "destroy without window");
            DeactivateGLContext();
            DestroyGLContext(RC);
        };
        OnKeyDown = [this](uint16_t& Key, TShiftState) {
            log.push_back("down " + std::to_string(Key));
        };
        OnKeyPress = [this](char& Key) { log.push_back("press " + std::to_string(int(Key))); };
        OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
            // Writes the button, whether the left button counts as held, and the position: a left
            // press at (100, 100) reads "mousedown 0 1 100,100".
            log.push_back("mousedown " + std::to_string(b) + " " +
                          std::to_string(s & ssLeft ? 1 : 0) + " " + std::to_string(x) + "," +
                          std::to_string(y));
        };
        OnMouseUp = [this](TMouseButton b, TShiftState, int x, int y) {
            log.push_back("mouseup " + std::to_string(b) + " " + std::to_string(x) + "," +
                          std::to_string(y));
        };
        OnMouseMove = [this](TShiftState, int x, int y) {
            log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        };
    }
    TApplicationEvents* Idle;
    HDC DC = nullptr;
    HGLRC RC = nullptr;
    bool draw = false, failCreate = false;
    std::vector<std::string> log;

    // Returns the entries that start with the prefix, without the idle calls, and then empties the
    // whole log, so entries that did not match are lost as well. The prefix "mouse" takes
    // "mousedown" and "mouseup" but not "move".
    std::vector<std::string> take(const std::string& prefix = "") {
        std::vector<std::string> taken;
        for (const std::string& entry : log)
            if (entry.compare(0, prefix.size(), prefix) == 0 && entry != "idle")
                taken.push_back(entry);
        log.clear();
        return taken;
    }
};

// Gives each test a form and a clock that moves only when told to. The application is one object
// shared by all tests in the process, so whatever a test sets on it, such as its title or bench
// figures, must be put back.
class LoopTest : public ::testing::Test {
  protected:
    void SetUp() override { Application().SetClock(&clock); }
    void TearDown() override {
        // Ends a run the test left open, for instance after a failed ASSERT. It has to happen
        // before the clock is taken away and before the fixture's form and clock are destroyed, as
        // the application still refers to both.
        if (Application().MainForm()) Application().Finish();
        Application().SetClock(nullptr);
        SetMessageBoxesOffscreen(false);
    }
    void start(TForm& f, TOptions options = {}) {
        // Set here whatever options a test passes, so that no test in this fixture needs a
        // display.
        options.Offscreen = true;
        Application().Start(f, options);
    }
    void step(int times = 1, int ms = 0) {
        for (int i = 0; i < times; ++i) {
            // The clock moves before the pass, so the handlers see the new time. With the default
            // of 0 ms the passes run while time stands still, and no timer becomes due.
            clock.Advance(ms);
            Application().Step();
        }
    }
    // Draws a frame and returns its pixels as read back (in a run that keeps a screenshot).
    std::vector<uint8_t> shownFrame() {
        step();
        // The pixels are read back only in a run with a screenshot file set, and so each test that
        // calls this sets options.Screenshot first.
        return Application().MainLoop()->LastFrame().Pixels;
    }
    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    void mouse(Uint32 type, int x, int y) {
        // SDL_Event is a union, so only the member that belongs to the type is filled in, and the
        // rest stays zero.
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    // Moves to (x, y) and clicks there, drawing frames between the events.
    void click(int x, int y) {
        // The controls work frame by frame: the pointer must be seen over a control before the
        // press, and press and release must fall in different frames. Pushing all three events at
        // once could lose the click.
        mouse(SDL_MOUSEMOTION, x, y);
        step(2);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        step(2);
        mouse(SDL_MOUSEBUTTONUP, x, y);
        step(3);
    }
    TManualClock clock;
    TTestForm form;
};

std::string tempFile(const std::string& name) {
    // The process id keeps test programs running side by side from writing to the same file.
    return (fs::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}
} // namespace

TEST_F(LoopTest, TimersAndIdleFireInOrderUnderTheReplacedClock) {
    auto* a = form.Add<TTimer>();
    a->Interval = 10;
    a->OnTimer = [&] { form.log.push_back("A"); };
    auto* b = form.Add<TTimer>();
    b->Interval = 25;
    b->OnTimer = [&] { form.log.push_back("B"); };
    start(form);
    // Removes what starting the form logged, so that the list below begins with the first pass.
    form.log.clear();
    step(); // arms the timers at 0
    step(10, 5);
    // Each pass fires the due timers in the order they were added and then calls idle. The clock
    // goes from 0 to 50 in steps of 5: A fires at 10, 20, 30, 40 and 50, B at 25 and 50, and at 50
    // A comes before B.
    EXPECT_EQ(form.log, (std::vector<std::string>{"idle", "idle", "A", "idle", "idle", "A", "idle",
                                                  "B", "idle", "A", "idle", "idle", "A", "idle",
                                                  "idle", "A", "B", "idle"}));
}

struct TTimerCase {
    const char* Name;
    int Interval;
    std::vector<int> Steps; // ms the clock moves before each pass; the first pass arms the timer
    std::vector<uint64_t> Fired; // the clock on each pass where the timer fires
    // GoogleTest prints the parameter of a failed case with this; without it the message would
    // show the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& out, const TTimerCase& c) {
        return out << c.Name;
    }
};

// LoopTest is already a test class, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second test base.
class TimerTicks : public LoopTest, public ::testing::WithParamInterface<TTimerCase> {};

TEST_P(TimerTicks, FireOnThePassWhereTheyAreDue) {
    std::vector<uint64_t> fired;
    auto* t = form.Add<TTimer>();
    t->Interval = GetParam().Interval;
    t->OnTimer = [&] { fired.push_back(clock.Time); };
    start(form);
    for (int ms : GetParam().Steps)
        step(1, ms);
    EXPECT_EQ(fired, GetParam().Fired);
}

// The next due time counts from the last due time and not from the pass that fired: with passes 3
// ms apart the timer due at 10 fires at 12, yet is due again at 20 and fires at 21. Only when
// whole intervals were missed does it start over: held up until 35 it fires once, and then at 45.
// Armed at 7, it is due at 17 and 27.
INSTANTIATE_TEST_SUITE_P(
    Loop, TimerTicks,
    ::testing::Values(
        TTimerCase{"PassEveryInterval", 33, {0, 33, 33, 33}, {33, 66, 99}},
        TTimerCase{"PassEveryHalfInterval", 10, {0, 5, 5, 5, 5, 5, 5}, {10, 20, 30}},
        // Due at 10, 20, 30, 40: each fires on the first pass at or after it.
        TTimerCase{"PassesBetweenDueTimes",
                   10,
                   {0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
                   {12, 21, 30, 42}},
        TTimerCase{"ArmedOnItsFirstPass", 10, {7, 9, 1, 9, 1}, {17, 27}},
        // Intervals missed while the loop was held up fire once; the next is due an interval on.
        TTimerCase{"LatePassFiresOnce", 10, {0, 35, 9, 1, 10}, {35, 45, 55}}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST_F(LoopTest, DisabledTimerStartsItsIntervalWhenEnabled) {
    int ticks = 0;
    auto* t = form.Add<TTimer>();
    t->Interval = 10;
    t->Enabled = false;
    t->OnTimer = [&] { ++ticks; };
    start(form);
    // Four passes take the clock to 20, two full intervals, which must not count while the timer
    // is disabled.
    step(4, 5);
    EXPECT_EQ(ticks, 0);
    t->Enabled = true;
    step(); // noticed at 20
    step(1, 9);
    EXPECT_EQ(ticks, 0);
    step(1, 1);
    EXPECT_EQ(ticks, 1);
    // Set at 30 and noticed on the next pass, at 40, so the timer is due at 70: the pass at 69 is
    // still silent. Under the old interval it would have fired at 40.
    t->Interval = 30; // a new interval starts over
    step(1, 10);
    step(1, 29);
    EXPECT_EQ(ticks, 1);
    step(1, 1);
    EXPECT_EQ(ticks, 2);
}

TEST_F(LoopTest, HandlerExceptionsAreReportedAndTheProgramGoesOn) {
    TMessageBoxCapture capture;
    Application().Title = "kestrel";
    form.failCreate = true;
    auto* t = form.Add<TTimer>();
    t->Interval = 10;
    t->OnTimer = [] { throw std::runtime_error("Not a valid MD2 file!"); };
    // The create handler throws in here, and start returns all the same: the exception has become
    // the first box. The next pass arms the timer, and the one 10 ms later makes the second box.
    start(form);
    step();
    step(1, 10);
    EXPECT_TRUE(Application().Running());
    ASSERT_EQ(capture.Boxes.size(), 2u);
    EXPECT_EQ(capture.Boxes[0].Caption, "kestrel");
    // The report ends the message with a full stop. The other text already ends in an exclamation
    // mark and is shown unchanged.
    EXPECT_EQ(capture.Boxes[0].Text, "Wrong 3DS Version.");
    EXPECT_EQ(capture.Boxes[1].Text, "Not a valid MD2 file!");
    // The title belongs to the shared application and would otherwise head the boxes of later
    // tests.
    Application().Title.clear();
}

TEST(MessageBoxes, OffscreenBoxIsOneLineOnStderrAndCapturesNest) {
    SetMessageBoxesOffscreen(true);
    testing::internal::CaptureStderr();
    MessageBox("VBO-Size  = 5202000", "wren-Demo");
    MessageBox("two\nlines", "Error");
    // The caption goes in front of the text, and the line break inside the second text becomes a
    // blank, so that one box is one line for a script that reads them.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "wren-Demo: VBO-Size  = 5202000\nError: two lines\n");
    {
        TMessageBoxCapture outer;
        {
            TMessageBoxCapture inner;
            // ShowMessage takes no caption, so its box gets the title set here.
            SetMessageBoxTitle("heron");
            ShowMessage("inner");
            ASSERT_EQ(inner.Boxes.size(), 1u);
            EXPECT_EQ(inner.Boxes[0].Caption, "heron");
        }
        MessageBox("outer", "c");
        // Exactly one box: the inner capture kept its own to itself, and once it was gone the
        // outer one received boxes again.
        ASSERT_EQ(outer.Boxes.size(), 1u);
        EXPECT_EQ(outer.Boxes[0].Text, "outer");
    }
    SetMessageBoxesOffscreen(false);
}

TEST_F(LoopTest, FramesCloseTheFormAndTheScreenshotHasTheClientSize) {
    form.draw = true;
    auto* panel = form.Add<TPanel>();
    panel->SetBounds(0, 0, 40, 120);
    TOptions options;
    options.Frames = 3;
    options.Screenshot = tempFile("shot.png");
    options.Bench = true;
    start(form, options);
    // The frame limit should end the loop after three frames. The bound of 10 turns a form that
    // never closes into a failed check and not a test that hangs.
    for (int i = 0; i < 10 && Application().Running(); ++i)
        step();
    EXPECT_FALSE(Application().Running());
    EXPECT_EQ(Application().FramesDrawn(), 3u);
    // Figures the program adds follow the application's own in the line, here as its last entry.
    // They are cleared after Finish because they outlive the run.
    Application().BenchFigures["mtris_per_s"] = 1.5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Application().Finish(), 0);
    const std::string bench = testing::internal::GetCapturedStdout();
    Application().BenchFigures.clear();
    // A search from the right that may start only at position 0 matches just at the beginning, so
    // this asks whether the line starts with the text.
    EXPECT_EQ(bench.rfind("{\"frames\":3,\"seconds\":", 0), 0u) << bench;
    EXPECT_NE(bench.find(",\"mtris_per_s\":1.5}\n"), std::string::npos) << bench;
    EXPECT_EQ(form.take("destroy"), (std::vector<std::string>{"destroy"}));

    const TPNG png = ReadPNG(options.Screenshot);
    fs::remove(options.Screenshot);
    ASSERT_EQ(png.Width, 160);
    ASSERT_EQ(png.Height, 120);
    // The point (10, 60) lies on the panel, which covers the left 40 pixels, and (100, 60) on the
    // program's own red. Both together show that the picture holds the frame with its controls
    // over it.
    const uint8_t* inPanel = png.At(10, 60);
    EXPECT_EQ(std::vector<int>(inPanel, inPanel + 3), (std::vector<int>{212, 208, 200}));
    const uint8_t* cleared = png.At(100, 60);
    EXPECT_EQ(std::vector<int>(cleared, cleared + 3), (std::vector<int>{255, 0, 0}));
}

// The value of "KEY": in a --bench line; NaN when it is missing.
double BenchValue(const std::string& line, const std::string& key) {
    // The quotes belong to the search, so "fps" does not match inside "fps_first". The added 3
    // skips both quotes and the colon: for fps that is 6 characters, and strtod reads on from
    // there to the comma.
    const size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return std::nan("");
    return std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

// The application assembles the --bench line from what the program reports: a rate per frame
// is multiplied by the frames per second, and ways of drawing are timed apart, the first frame
// after a change of way not counted.
TEST_F(LoopTest, BenchLineHoldsRatesAndWaysTimedApart) {
    struct Case {
        std::vector<size_t> Ways; // the way of each frame
        // A way counts when it has a frame that is neither the first of the run nor the first
        // after a change. In 0, 0, 0, 0, 0, 1 the only frame of way 1 follows a change, so just
        // the first way is timed; with ways that alternate neither is.
        bool FirstCounted, SecondCounted;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 1}, true, false},
        {{0, 1, 1, 1, 1, 1}, false, true},
        {{0, 0, 0, 1, 1, 1}, true, true},
        {{0, 1, 0, 1, 0, 1}, false, false},
    };
    for (const Case& c : cases) {
        const std::string ways = ::testing::PrintToString(c.Ways);
        TTestForm f;
        f.draw = true;
        TOptions options;
        options.Frames = static_cast<int>(c.Ways.size());
        options.Bench = true;
        start(f, options);
        size_t frame = 0;
        // Asks for the way of the current frame. After the last one the counter equals the number
        // of frames, and the limit keeps such a late question inside the list.
        Application().TimeBenchWays({"fps_first", "fps_second"},
                                    [&] { return c.Ways[std::min(frame, c.Ways.size() - 1)]; });
        Application().BenchRates["mwork_per_s"] = 2.5;
        f.Idle->OnIdle = [&](bool& Done) {
            gl::Clear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(f.DC);
            // Raised after the swap, so that a question asked during the swap still gets the way
            // of the frame being shown.
            ++frame;
            Done = false;
        };
        while (Application().Running())
            step();
        testing::internal::CaptureStdout();
        EXPECT_EQ(Application().Finish(), 0);
        const std::string line = testing::internal::GetCapturedStdout();
        Application().BenchFigures.clear();
        EXPECT_EQ(BenchValue(line, "frames"), static_cast<double>(c.Ways.size())) << line;
        const double fps = BenchValue(line, "fps");
        EXPECT_GT(fps, 0) << line;
        // The program reported 2.5 units of work for each frame, and the line must hold that
        // number times its own fps.
        EXPECT_EQ(BenchValue(line, "mwork_per_s"), 2.5 * fps) << line;
        EXPECT_EQ(BenchValue(line, "fps_first") > 0, c.FirstCounted) << ways << " " << line;
        EXPECT_EQ(BenchValue(line, "fps_second") > 0, c.SecondCounted) << ways << " " << line;
        // A missing key gives NaN, which is neither above 0 nor equal to it. This check therefore
        // demands that a way without counted frames is written as 0 and not left out, which the
        // check before it would let pass.
        EXPECT_EQ(BenchValue(line, "fps_second") == 0, !c.SecondCounted) << ways << " " << line;
    }
    // The next run reports nothing it did not report itself.
    TTestForm f;
    f.draw = true;
    TOptions options;
    options.Frames = 2;
    options.Bench = true;
    start(f, options);
    while (Application().Running())
        step();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Application().Finish(), 0);
    const std::string line = testing::internal::GetCapturedStdout();
    // The loop above cleared only BenchFigures. The rate and the two ways were left set, so the
    // application itself has to forget them between runs; "work" would match the rate's key.
    EXPECT_EQ(line.find("work"), std::string::npos) << line;
    EXPECT_EQ(line.find("fps_first"), std::string::npos) << line;
}

TEST_F(LoopTest, ScreenshotWithoutAnyFrameFails) {
    TOptions options;
    options.Screenshot = tempFile("none.png");
    start(form, options);
    testing::internal::CaptureStderr();
    // Closed before the first pass, so there is no picture to write. Finish reports this as an
    // error and as status 1, and leaves no file.
    form.Close();
    EXPECT_EQ(Application().Finish(), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no frame was drawn"), std::string::npos);
    EXPECT_FALSE(fs::exists(options.Screenshot));
}

TEST_F(LoopTest, FormWithoutFramesIsPaintedByTheLayer) {
    start(form);
    step();
    EXPECT_EQ(Application().FramesDrawn(), 0u);
    // The form's idle handler shows no frame of its own. After 250 ms without one the layer paints
    // the window itself, and that counts as a frame; on the pass before, no time had gone by.
    step(1, 250);
    EXPECT_EQ(Application().FramesDrawn(), 1u);
}

TEST_F(LoopTest, ControlsShownAgainAreThoseDrawnOverTheFrameBelow) {
    form.draw = true;
    auto* panel = form.Add<TPanel>();
    panel->SetBounds(0, 0, 80, 120);
    auto* button = panel->Add<TButton>();
    button->SetBounds(8, 8, 60, 24);
    button->Caption = "Open";
    auto* label = form.Add<TLabel>(); // on the program's frame, not on a panel
    label->SetBounds(100, 50, 0, 0);
    label->Caption = "fps";
    TOptions options;
    options.Screenshot = tempFile("kept.png"); // every frame is kept
    start(form, options);
    // The frame is 160 pixels wide with four bytes to a pixel, so (150, 110) starts at (110 * 160
    // + 150) * 4 = 71000. The fourth byte is left out of the comparison.
    auto pixel = [](const std::vector<uint8_t>& pixels, int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * 160 + x) * 4];
        return std::vector<int>(p, p + 3);
    };
    // Drawn, drawn and kept, then shown from what was kept.
    const std::vector<uint8_t> drawn = shownFrame();
    // Makes sure that a picture was read back at all; the comparisons below would also hold
    // between empty lists.
    ASSERT_EQ(drawn.size(), 160u * 120 * 4);
    shownFrame();
    EXPECT_EQ(shownFrame(), drawn);
    EXPECT_EQ(shownFrame(), drawn);

    // A new frame below: the panel stays, the label is drawn over the new colour.
    gl::ClearColor(0, 0, 1, 1);
    const std::vector<uint8_t> blue = shownFrame();
    EXPECT_EQ(pixel(blue, 150, 110), (std::vector<int>{0, 0, 255}));
    // The panel covers what is below it, so each of its pixels must be the same over blue as it
    // was over red.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(pixel(blue, x, y), pixel(drawn, x, y)) << x << "," << y;
    // Counts the pixels of the label's area that are not the new blue. The exact shape depends on
    // the font, so a handful is enough to show that the text was drawn over the new frame.
    int text = 0;
    for (int y = 50; y < 64; ++y)
        for (int x = 100; x < 124; ++x)
            if (pixel(blue, x, y) != std::vector<int>{0, 0, 255}) ++text;
    EXPECT_GT(text, 10);

    // Changed controls are drawn anew, and kept anew.
    button->Caption = "Close";
    const std::vector<uint8_t> changed = shownFrame();
    // Only the button's own rectangle is compared with the first frame, where it read "Open". Had
    // the kept picture been shown again, there would be no difference at all.
    int newCaption = 0;
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 68; ++x)
            if (pixel(changed, x, y) != pixel(drawn, x, y)) ++newCaption;
    EXPECT_GT(newCaption, 10);
    shownFrame();
    EXPECT_EQ(shownFrame(), changed);
    // Finish writes the screenshot, so the file can only be removed after it.
    Application().Finish();
    fs::remove(options.Screenshot);
}

TEST_F(LoopTest, KeptControlsMatchControlsDrawnWhole) {
    // A panel clear of the window's edges: its raised edges are drawn half over the frame below
    // on either side of it; one label lies on the frame, another half on the panel.
    form.draw = true;
    auto* panel = form.Add<TPanel>();
    // The panel ends at x = 110. The label that starts at 103 therefore has its first 7 pixels on
    // the panel and the rest on the frame below, so its text crosses the edge.
    panel->SetBounds(40, 10, 70, 90);
    auto* left = form.Add<TLabel>();
    left->SetBounds(4, 50, 0, 0);
    left->Caption = "ab";
    auto* right = form.Add<TLabel>();
    right->SetBounds(103, 50, 0, 0);
    right->Caption = "WWWW";
    TOptions options;
    options.Screenshot = tempFile("whole.png"); // every frame is kept
    start(form, options);
    // Drawn whole, drawn and kept, then shown from what was kept.
    const std::vector<uint8_t> whole = shownFrame();
    shownFrame();
    EXPECT_EQ(shownFrame(), whole);

    // Over a new frame below, against the same controls drawn whole over it.
    gl::ClearColor(0, 0, 1, 1);
    const std::vector<uint8_t> kept = shownFrame();
    // Changing the text and changing it back makes the controls differ from the frame before both
    // times, so the last frame is drawn whole over blue. It must equal the frame that was put
    // together from what was kept.
    right->Caption = "WWWV";
    shownFrame();
    right->Caption = "WWWW";
    EXPECT_EQ(shownFrame(), kept);
    Application().Finish();
    fs::remove(options.Screenshot);
}

TEST_F(LoopTest, OverlayLeavesTheProgramsGLStateAlone) {
    auto* button = form.Add<TButton>();
    button->SetBounds(10, 10, 60, 24);
    button->Caption = "Open";
    start(form);
    // From here to the swap the state is set to values that are not the defaults, so that an
    // overlay which merely resets everything to the defaults would be noticed.
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::Viewport(10, 20, 30, 40);
    gl::Enable(GL_LIGHTING);
    gl::Disable(GL_BLEND);
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::Scalef(2, 3, 4);
    gl::EnableClientState(GL_NORMAL_ARRAY);

    // Called directly and not from an idle handler: the overlay is drawn inside this call, and the
    // checks see the state just as the program would on its return.
    SwapBuffers(form.DC);

    EXPECT_EQ(SDL_GL_GetCurrentContext(), form.RC);
    GLint value[4] = {};
    gl::GetIntegerv(GL_TEXTURE_BINDING_2D, value);
    EXPECT_EQ(static_cast<GLuint>(value[0]), texture);
    gl::GetIntegerv(GL_VIEWPORT, value);
    EXPECT_EQ(std::vector<GLint>(value, value + 4), (std::vector<GLint>{10, 20, 30, 40}));
    EXPECT_TRUE(gl::IsEnabled(GL_LIGHTING));
    EXPECT_FALSE(gl::IsEnabled(GL_BLEND));
    EXPECT_FALSE(gl::IsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(gl::IsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(gl::IsEnabled(GL_VERTEX_ARRAY));
    gl::GetIntegerv(GL_POLYGON_MODE, value);
    EXPECT_EQ(value[0], GL_LINE);
    gl::GetIntegerv(GL_MATRIX_MODE, value);
    EXPECT_EQ(value[0], GL_PROJECTION);
    GLfloat matrix[16];
    gl::GetFloatv(GL_PROJECTION_MATRIX, matrix);
    // Matrices are stored by columns, so element 5 is the second diagonal entry, the 3 of the
    // scale by (2, 3, 4).
    EXPECT_EQ(matrix[5], 3.0f);
    // The create handler's activation is the only one open. A higher number would mean that the
    // overlay activated a context without giving it back.
    EXPECT_EQ(GLActivationDepth(), 1);
}

TEST_F(LoopTest, KeptControlsAreShownWhateverScissorTheProgramLeaves) {
    // The program clears the whole window, then leaves a scissor box beside the panel.
    form.Idle->OnIdle = [this](bool& done) {
        // The box is still switched on from the frame before and limits Clear as well, so it has
        // to go first or only its part of the window would be cleared.
        gl::Disable(GL_SCISSOR_TEST);
        gl::Clear(GL_COLOR_BUFFER_BIT);
        // The box covers x from 100 to 160 and the panel ends at 80, so controls drawn or copied
        // under it would lose all their pixels.
        gl::Scissor(100, 0, 60, 120);
        gl::Enable(GL_SCISSOR_TEST);
        SwapBuffers(form.DC);
        done = false;
    };
    auto* panel = form.Add<TPanel>();
    panel->SetBounds(0, 0, 80, 120);
    auto* button = panel->Add<TButton>();
    button->SetBounds(8, 8, 60, 24);
    button->Caption = "Open";
    TOptions options;
    options.Screenshot = tempFile("scissor.png"); // every frame is kept
    start(form, options);
    auto panelPixels = [&] {
        step();
        const TPicture& shot = Application().MainLoop()->LastFrame();
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 120; ++y) {
            const uint8_t* row = &shot.Pixels[static_cast<size_t>(y) * 160 * 4];
            // Takes the first 80 of the 160 pixels in each row, the panel's part; the program's
            // own part of the frame is not compared.
            pixels.insert(pixels.end(), row, row + 80 * 4);
        }
        return pixels;
    };
    // Drawn, drawn and kept, then shown from what was kept.
    const std::vector<uint8_t> drawn = panelPixels();
    ASSERT_EQ(drawn.size(), 80u * 120 * 4);
    EXPECT_EQ(panelPixels(), drawn);
    EXPECT_EQ(panelPixels(), drawn);
    EXPECT_EQ(panelPixels(), drawn);
    // The overlay must do without the box while it draws and yet hand it back as it was, switched
    // on and with the same bounds.
    EXPECT_TRUE(gl::IsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {};
    gl::GetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{100, 0, 60, 120}));
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
    Application().Finish();
    fs::remove(options.Screenshot);
}

struct TDisjointCase {
    const char* Name;
    std::vector<TOverlayRect> Rects;
    // An upper limit and not the exact number, so the way of splitting may change as long as it
    // gives no more parts than this.
    size_t MostParts;
};

class DisjointRectsTest : public ::testing::TestWithParam<TDisjointCase> {};

TEST_P(DisjointRectsTest, CoverTheSamePixelsOnce) {
    const TDisjointCase& c = GetParam();
    const std::vector<TOverlayRect> parts = DisjointRects(c.Rects);
    // Both lists are spread out into single pixels. Right and Bottom are not part of a rectangle,
    // so {0, 0, 3, 3} holds 9 pixels and rectangles that touch share none.
    std::set<std::pair<int, int>> wanted, covered;
    for (const TOverlayRect& r : c.Rects)
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                wanted.insert({x, y});
    for (const TOverlayRect& r : parts) {
        EXPECT_TRUE(r.Left < r.Right && r.Top < r.Bottom) << "an empty part";
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                EXPECT_TRUE(covered.insert({x, y}).second) << "twice: " << x << "," << y;
    }
    EXPECT_EQ(covered, wanted);
    EXPECT_LE(parts.size(), c.MostParts);
}

// The cross splits into three bands: its stem above, the full bar from 0 to 20, and the stem
// below. Two overlapping corners also need three, while neighbours of equal height join into one.
// The rectangle from 8 to 8 has no width and must give no part, not an empty one.
INSTANTIATE_TEST_SUITE_P(
    Overlay, DisjointRectsTest,
    ::testing::Values(TDisjointCase{"one", {{2, 3, 9, 7}}, 1},
                      TDisjointCase{"inside another", {{0, 0, 20, 20}, {5, 5, 10, 10}}, 1},
                      TDisjointCase{"the same twice", {{1, 1, 4, 4}, {1, 1, 4, 4}}, 1},
                      TDisjointCase{"overlapping corners", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 3},
                      TDisjointCase{"side by side", {{0, 0, 10, 4}, {10, 0, 16, 4}}, 1},
                      TDisjointCase{"a cross", {{0, 5, 20, 10}, {7, 0, 12, 20}}, 3},
                      TDisjointCase{
                          "apart and empty", {{0, 0, 3, 3}, {8, 8, 8, 12}, {5, 0, 7, 3}}, 2}),
    CaseName<TDisjointCase>);

TEST(OverlayKey, WrittenOverAnEarlierKeyAndChangedByAnyVertex) {
    // The list is put together by hand and needs no ImGui context: the key is made from the draw
    // data alone.
    ImDrawList list(nullptr);
    for (int i = 0; i < 4; ++i)
        list.VtxBuffer.push_back({ImVec2(static_cast<float>(i), 2), ImVec2(0, 0), 0xFF00FF00});
    for (ImDrawIdx i : {0, 1, 2, 0, 2, 3})
        list.IdxBuffer.push_back(i);
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(0, 0, 100, 100);
    cmd.ElemCount = 6;
    list.CmdBuffer.push_back(cmd);
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.DisplaySize = ImVec2(100, 100);
    data.FramebufferScale = ImVec2(1, 1);

    // The reused buffer starts longer than needed and full of sevens, so a key that failed to
    // shorten it or to overwrite some byte would differ from the fresh one.
    std::vector<uint8_t> fresh, reused(1000, 7);
    DrawDataKey(data, 1, fresh);
    DrawDataKey(data, 1, reused);
    EXPECT_EQ(reused, fresh);
    // A difference of one in one colour byte of the last vertex must already change the key, or
    // the overlay would go on showing the old picture.
    list.VtxBuffer[3].col = 0xFF00FF01;
    DrawDataKey(data, 1, reused);
    EXPECT_NE(reused, fresh);
    // Put back first, so that the second argument is the only thing that differs in the next
    // comparison.
    list.VtxBuffer[3].col = 0xFF00FF00;
    DrawDataKey(data, 2, reused); // a texture changed
    EXPECT_NE(reused, fresh);
}

// A piece of GL state a program may leave set when it shows its frame, which would change the
// controls' pixels, or the program's frame, were the overlay to draw under it or leave it
// changed. Set changes it from the default with the program's context current; Holds checks that
// it is still so.
struct TProgramStateCase {
    const char* Name;
    std::function<void()> Set;
    std::function<bool()> Holds;
    // The two functions have no useful printed form, so a failed case is shown by its name.
    friend std::ostream& operator<<(std::ostream& out, const TProgramStateCase& c) {
        return out << c.Name;
    }
};

GLint Integer(GLenum name) {
    // Has room for one number only: a state with several values, such as the viewport, must not be
    // asked for through it. The 0 stays when GL rejects the name.
    GLint value = 0;
    gl::GetIntegerv(name, &value);
    return value;
}

GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = gl::CreateShader(kind);
    gl::ShaderSource(shader, 1, &source, nullptr);
    gl::CompileShader(shader);
    return shader;
}

// Leaves the new texture bound on the active unit, and the callers rely on that. Green because any
// control drawn with this texture by mistake changes colour visibly.
GLuint GreenTexture(GLenum target) {
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(target, texture);
    const uint8_t green[4] = {0, 255, 0, 255};
    gl::TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    if (target != GL_TEXTURE_CUBE_MAP) {
        gl::TexImage2D(target, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
        return texture;
    }
    // The six face constants follow one another, and GL treats a cube map as usable only when all
    // faces have an image of the same size.
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
         ++face)
        gl::TexImage2D(face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    return texture;
}

// The list is built on first use, so it is ready when the suite is registered. The case called
// "nothing" must stay first, because the test takes entry 0 as its reference.
const std::vector<TProgramStateCase>& ProgramStateCases() {
    static GLuint name = 0; // the object a case made, for its check
    static const std::vector<TProgramStateCase> cases = {
        {"nothing", [] {}, [] { return true; }},
        {"fog",
         [] {
             const GLfloat green[4] = {0, 1, 0, 1};
             gl::Fogfv(GL_FOG_COLOR, green);
             gl::Fogi(GL_FOG_MODE, GL_LINEAR);
             // With linear fog the share of the fragment's own colour is (end - distance) / (end -
             // start). At distance 0 that is (-9 - 0) / 1 = -9, limited to 0, so whatever is drawn
             // under this fog comes out plain green.
             gl::Fogf(GL_FOG_START, -10);
             gl::Fogf(GL_FOG_END, -9);
             gl::Enable(GL_FOG);
         },
         [] { return gl::IsEnabled(GL_FOG) == GL_TRUE; }},
        {"alpha test",
         [] {
             // No fragment passes this test, so controls drawn under it would be missing
             // altogether.
             gl::AlphaFunc(GL_NEVER, 0);
             gl::Enable(GL_ALPHA_TEST);
         },
         [] { return gl::IsEnabled(GL_ALPHA_TEST) == GL_TRUE; }},
        {"colour mask",
         [] {
             // What the window held before goes: the red the mask keeps is none.
             gl::Clear(GL_COLOR_BUFFER_BIT);
             gl::ColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
         },
         [] {
             GLboolean mask[4] = {};
             gl::GetBooleanv(GL_COLOR_WRITEMASK, mask);
             return mask[0] == GL_FALSE && mask[1] == GL_TRUE;
         }},
        {"logic op",
         [] {
             // This operation writes zero bits whatever is drawn, so the controls would come out
             // black.
             gl::LogicOp(GL_CLEAR);
             gl::Enable(GL_COLOR_LOGIC_OP);
         },
         [] { return gl::IsEnabled(GL_COLOR_LOGIC_OP) == GL_TRUE; }},
        {"blend equation",
         [] {
             auto equation =
                 reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glBlendEquation"));
             // Takes the source away from what is already there instead of adding the two, which
             // would spoil blended edges and text.
             equation(GL_FUNC_REVERSE_SUBTRACT);
         },
         [] { return Integer(GL_BLEND_EQUATION) == GL_FUNC_REVERSE_SUBTRACT; }},
        {"clip plane",
         [] {
             // A point is kept when its product with the plane is not negative. Here that is -1
             // for every point, so the plane cuts away everything.
             const GLdouble everything[4] = {0, 0, 0, -1};
             gl::ClipPlane(GL_CLIP_PLANE0, everything);
             gl::Enable(GL_CLIP_PLANE0);
         },
         [] { return gl::IsEnabled(GL_CLIP_PLANE0) == GL_TRUE; }},
        {"second texture unit",
         [] {
             // Texture calls act on the active unit, and array calls on the client's active unit,
             // which is a separate setting. Both are left on the second unit, so an overlay that
             // assumes the first would change the wrong one.
             gl::ActiveTextureARB(GL_TEXTURE1_ARB);
             name = GreenTexture(GL_TEXTURE_2D);
             gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
             gl::Enable(GL_TEXTURE_2D);
             gl::ClientActiveTextureARB(GL_TEXTURE1_ARB);
         },
         [] {
             return Integer(GL_ACTIVE_TEXTURE_ARB) == GL_TEXTURE1_ARB &&
                    Integer(GL_CLIENT_ACTIVE_TEXTURE_ARB) == GL_TEXTURE1_ARB &&
                    gl::IsEnabled(GL_TEXTURE_2D) == GL_TRUE &&
                    Integer(GL_TEXTURE_BINDING_2D) == static_cast<GLint>(name);
         }},
        {"cube map texture",
         [] {
             name = GreenTexture(GL_TEXTURE_CUBE_MAP);
             gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
             // On one unit an enabled cube map wins over a 2D texture, so binding the font texture
             // is not enough: the controls would still be drawn green.
             gl::Enable(GL_TEXTURE_CUBE_MAP);
         },
         [] {
             return gl::IsEnabled(GL_TEXTURE_CUBE_MAP) == GL_TRUE &&
                    Integer(GL_TEXTURE_BINDING_CUBE_MAP) == static_cast<GLint>(name);
         }},
        {"texture matrix",
         [] {
             gl::MatrixMode(GL_TEXTURE);
             // Scaling by zero sends each texture coordinate to the same texel, and the shift by
             // 1000 below moves the drawing out of the window. Element 12 in the check is the x
             // shift of the modelview matrix.
             gl::Scalef(0, 0, 1);
             gl::MatrixMode(GL_MODELVIEW);
             gl::Translatef(1000, 0, 0);
         },
         [] {
             GLfloat texture[16], modelview[16];
             gl::GetFloatv(GL_TEXTURE_MATRIX, texture);
             gl::GetFloatv(GL_MODELVIEW_MATRIX, modelview);
             return texture[0] == 0 && modelview[12] == 1000;
         }},
        {"texture coordinates generated",
         [] {
             for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}) {
                 // The coordinates are then computed from the vertex position, and the ones the
                 // controls supply are ignored.
                 gl::TexGeni(gen == GL_TEXTURE_GEN_S ? GL_S : GL_T, GL_TEXTURE_GEN_MODE,
                             GL_OBJECT_LINEAR);
                 gl::Enable(gen);
             }
         },
         [] { return gl::IsEnabled(GL_TEXTURE_GEN_S) == GL_TRUE; }},
        {"vertex program",
         [] {
             // Puts all vertices at (2, 2), outside the visible range of -1 to 1, so nothing drawn
             // through this program would appear.
             const std::string text = "!!ARBvp1.0\nMOV result.position, {2, 2, 0, 1};\n"
                                      "MOV result.color, {0, 1, 0, 1};\nEND\n";
             gl::GenProgramsARB(1, &name);
             gl::BindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
             gl::ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                                  static_cast<GLsizei>(text.size()), text.data());
             gl::Enable(GL_VERTEX_PROGRAM_ARB);
         },
         [] {
             // The bound program is asked for by target and not by a plain state name, so Integer
             // cannot be used here.
             GLint bound = 0;
             gl::GetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
             return gl::IsEnabled(GL_VERTEX_PROGRAM_ARB) == GL_TRUE &&
                    bound == static_cast<GLint>(name);
         }},
        {"shader program",
         [] {
             name = gl::CreateProgram();
             // The same position outside the view as in the vertex program, now through the GLSL
             // path, which is switched by UseProgram and not by an enable flag.
             gl::AttachShader(name, Compile(GL_VERTEX_SHADER,
                                            "void main() { gl_Position = vec4(2.0, 2.0, 0.0, "
                                            "1.0); }"));
             gl::AttachShader(name, Compile(GL_FRAGMENT_SHADER,
                                            "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, "
                                            "1.0); }"));
             gl::LinkProgram(name);
             gl::UseProgram(name);
         },
         [] { return Integer(GL_CURRENT_PROGRAM) == static_cast<GLint>(name); }},
        {"vertex buffers bound",
         [] {
             gl::GenBuffersARB(1, &name);
             // With a buffer bound, array pointers are taken as offsets into it, so an overlay
             // that draws from its own memory would read from the wrong place.
             gl::BindBufferARB(GL_ARRAY_BUFFER_ARB, name);
             gl::BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, name);
             const std::vector<uint8_t> zeros(1 << 16);
             gl::BufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptr>(zeros.size()),
                               zeros.data(), GL_STATIC_DRAW_ARB);
         },
         [] {
             return Integer(GL_ARRAY_BUFFER_BINDING_ARB) == static_cast<GLint>(name) &&
                    Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB) == static_cast<GLint>(name);
         }},
        {"pixel buffers bound",
         [] {
             gl::GenBuffersARB(1, &name);
             // Bound pixel buffers redirect transfers in the same way: a texture upload would read
             // from this buffer, and the read-back for the screenshot would write into the other
             // and not into the program's memory.
             gl::BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, name);
             gl::BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, name);
             gl::BufferDataARB(GL_PIXEL_PACK_BUFFER_ARB, 1 << 20, nullptr, GL_STREAM_READ_ARB);
         },
         [] {
             return Integer(GL_PIXEL_UNPACK_BUFFER_BINDING_ARB) == static_cast<GLint>(name) &&
                    Integer(GL_PIXEL_PACK_BUFFER_BINDING_ARB) == static_cast<GLint>(name);
         }},
        {"pixel transfer and store",
         [] {
             // Under these settings any transferred pixel has no red and full green. The row
             // length, skipped rows and alignment would shift uploads and read-backs as well, so
             // both directions are covered.
             gl::PixelTransferf(GL_RED_SCALE, 0);
             gl::PixelTransferf(GL_GREEN_BIAS, 1);
             gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 3);
             gl::PixelStorei(GL_PACK_SKIP_ROWS, 5);
             gl::PixelStorei(GL_PACK_ALIGNMENT, 8);
         },
         [] {
             GLfloat scale = 1;
             gl::GetFloatv(GL_RED_SCALE, &scale);
             return scale == 0 && Integer(GL_UNPACK_ROW_LENGTH) == 3 &&
                    Integer(GL_PACK_SKIP_ROWS) == 5 && Integer(GL_PACK_ALIGNMENT) == 8;
         }},
        {"framebuffer object bound",
         [] {
             // The framebuffer draws into a texture of one pixel, so controls drawn while it is
             // bound would never reach the window. Here name is the framebuffer and not the
             // texture.
             const GLuint texture = GreenTexture(GL_TEXTURE_2D);
             gl::GenFramebuffersEXT(1, &name);
             gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
             gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                         GL_TEXTURE_2D, texture, 0);
         },
         [] { return Integer(GL_FRAMEBUFFER_BINDING_EXT) == static_cast<GLint>(name); }},
        {"front buffers",
         [] {
             // Drawing and reading are turned to the front buffer, while the overlay has to add
             // the controls to the back buffer that is about to be shown.
             gl::DrawBuffer(GL_FRONT);
             gl::ReadBuffer(GL_FRONT);
         },
         [] { return Integer(GL_DRAW_BUFFER) == GL_FRONT && Integer(GL_READ_BUFFER) == GL_FRONT; }},
        {"depth and stencil tests",
         [] {
             gl::DepthFunc(GL_NEVER);
             gl::Enable(GL_DEPTH_TEST);
             // Neither test lets a fragment through, so leaving just one of them on would hide the
             // controls.
             gl::StencilFunc(GL_NEVER, 0, 0);
             gl::Enable(GL_STENCIL_TEST);
             gl::DepthMask(GL_FALSE);
         },
         [] {
             GLboolean depthMask = GL_TRUE;
             gl::GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
             return gl::IsEnabled(GL_DEPTH_TEST) == GL_TRUE && depthMask == GL_FALSE &&
                    Integer(GL_DEPTH_FUNC) == GL_NEVER;
         }},
        {"attribute stack full",
         [] {
             // Fills the stack to its limit, where one more push fails with an overflow error. The
             // overlay cannot count on saving its state there, and it must not pop entries that
             // belong to the program.
             for (GLint depth = Integer(GL_ATTRIB_STACK_DEPTH);
                  depth < Integer(GL_MAX_ATTRIB_STACK_DEPTH); ++depth)
                 gl::PushAttrib(GL_CURRENT_BIT);
             gl::Enable(GL_FOG);
         },
         [] {
             return Integer(GL_ATTRIB_STACK_DEPTH) == Integer(GL_MAX_ATTRIB_STACK_DEPTH) &&
                    gl::IsEnabled(GL_FOG) == GL_TRUE;
         }},
        {"projection stack full",
         [] {
             gl::MatrixMode(GL_PROJECTION);
             // The same for the projection matrices, whose stack may be as small as two entries.
             // Only the top one is scaled, so a stray pop would bring the unscaled matrix to
             // light.
             for (GLint depth = Integer(GL_PROJECTION_STACK_DEPTH);
                  depth < Integer(GL_MAX_PROJECTION_STACK_DEPTH); ++depth)
                 gl::PushMatrix();
             gl::Scalef(2, 3, 4);
         },
         [] {
             GLfloat projection[16];
             gl::GetFloatv(GL_PROJECTION_MATRIX, projection);
             return Integer(GL_PROJECTION_STACK_DEPTH) == Integer(GL_MAX_PROJECTION_STACK_DEPTH) &&
                    projection[5] == 3 && Integer(GL_MATRIX_MODE) == GL_PROJECTION;
         }},
    };
    return cases;
}

class ProgramStateTest : public LoopTest, public ::testing::WithParamInterface<TProgramStateCase> {
  protected:
    // The button's pixels in the first frames (drawn, drawn and kept, shown from what was kept)
    // with the state the case leaves in the program's context; that state still holds after
    // them, and the overlay raised no GL error there.
    static std::vector<std::vector<uint8_t>> ButtonFrames(const TProgramStateCase& c) {
        // Has a form of its own and not the fixture's, because one test calls this twice, once for
        // the reference and once for its case.
        TTestForm program;
        program.draw = true;
        auto* button = program.Add<TButton>();
        button->SetBounds(10, 10, 60, 24);
        button->Caption = "Open";
        TOptions options;
        options.Offscreen = true;
        options.Screenshot = tempFile("state.png"); // every frame is kept
        Application().Start(program, options);
        c.Set();
        // Shows that the case itself raised no error, so that an error found after the frames
        // comes from them.
        EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<std::vector<uint8_t>> frames;
        for (int i = 0; i < 4; ++i) {
            Application().Step();
            const TPicture& shot = Application().MainLoop()->LastFrame();
            std::vector<uint8_t> pixels;
            // The loops cover exactly the button, 60 by 24 pixels with three colour bytes each,
            // which makes 4320 bytes a frame.
            for (int y = 10; y < 34; ++y)
                for (int x = 10; x < 70; ++x) {
                    const uint8_t* p = &shot.Pixels[(static_cast<size_t>(y) * 160 + x) * 4];
                    pixels.insert(pixels.end(), p, p + 3);
                }
            frames.push_back(std::move(pixels));
        }
        EXPECT_EQ(SDL_GL_GetCurrentContext(), program.RC);
        // Asked before Finish, while the program's context still exists and is current.
        EXPECT_TRUE(c.Holds());
        EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
        Application().Finish();
        fs::remove(options.Screenshot);
        return frames;
    }
};

TEST_P(ProgramStateTest, ControlsLookTheSameAndTheStateStays) {
    // Computed once, by whichever case runs first, and then shared by the others in the process.
    static const std::vector<std::vector<uint8_t>> plain = ButtonFrames(ProgramStateCases()[0]);
    ASSERT_EQ(plain.size(), 4u);
    ASSERT_EQ(plain[0].size(), 60u * 24 * 3);
    // A read-back that gave only zeros would make all cases equal, so the reference must contain
    // something.
    EXPECT_NE(plain[0], std::vector<uint8_t>(plain[0].size(), 0));
    const std::vector<std::vector<uint8_t>> frames = ButtonFrames(GetParam());
    // Frames are compared by position because they take different paths, drawn or shown from what
    // was kept, and a state could disturb just one of these.
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(frames[i] == plain[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Overlay, ProgramStateTest, ::testing::ValuesIn(ProgramStateCases()),
                         CaseName<TProgramStateCase>);

TEST_F(LoopTest, ClicksGoToControlsAndTheFormGetsTheRest) {
    form.draw = true;
    auto* button = form.Add<TButton>();
    button->SetBounds(10, 10, 60, 24);
    int clicks = 0;
    button->OnClick = [&] {
        ++clicks;
        button->Caption = "clicked";
    };
    start(form);
    click(20, 20);
    EXPECT_EQ(clicks, 1);
    // A click on a control belongs to that control alone, and the form hears neither press nor
    // release.
    EXPECT_EQ(form.take("mouse"), std::vector<std::string>{});
    click(100, 100);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form.take("mouse"),
              (std::vector<std::string>{"mousedown 0 1 100,100", "mouseup 0 100,100"}));
}

TEST_F(LoopTest, ListBoxClickSelectsTheLineUnderTheMouse) {
    form.draw = true;
    auto* list = form.Add<TListBox>();
    list->SetBounds(0, 0, 100, 100);
    list->Items = {"stand", "run", "attack"};
    std::vector<int> picked;
    list->OnClick = [&] { picked.push_back(list->ItemIndex); };
    start(form);
    click(30, 6);
    // The lines are 17 pixels high: y = 6 falls in the first and y = 23 in the second.
    click(30, 6 + 17);
    EXPECT_EQ(picked, (std::vector<int>{0, 1}));
}

TEST_F(LoopTest, DropDownToolButtonOpensItsMenuAndItemsClick) {
    form.draw = true;
    auto* bar = form.Add<TToolBar>();
    auto* menu = form.Add<TPopupMenu>();
    std::vector<int> chosen;
    // Each handler needs its own copy of k, since the loop variable is gone by the time an item is
    // clicked.
    for (int k = 0; k < 3; ++k)
        menu->Add("sequence " + std::to_string(k), [&, k] { chosen.push_back(k); });
    auto* openButton = bar->Add<TToolButton>();
    openButton->Caption = "O";
    auto* sequences = bar->Add<TToolButton>();
    sequences->Style = TToolButtonStyle::DropDown;
    sequences->DropdownMenu = menu;
    sequences->Hint = "Select Animationsequence";
    start(form);
    step(2);
    // The bar places its buttons itself, so the position is known only after some passes. The
    // clicks below are counted from it.
    EXPECT_EQ(sequences->Left, 23);
    click(sequences->Left + 8, 10);
    // The menu opens below the button; its second item lies one line below the first.
    click(sequences->Left + 30, 2 + 22 + 8 + 6 + 17);
    EXPECT_EQ(chosen, (std::vector<int>{1}));
}

TEST_F(LoopTest, KeysAndWheelReachTheForm) {
    std::vector<std::string> wheel;
    bool handle = false;
    form.OnMouseWheel = [&](TShiftState, int delta, TPoint, bool& handled) {
        wheel.push_back("wheel " + std::to_string(delta));
        handled = handle;
    };
    form.OnMouseWheelDown = [&](TShiftState, TPoint, bool&) { wheel.push_back("down"); };
    form.OnMouseWheelUp = [&](TShiftState, TPoint, bool&) { wheel.push_back("up"); };
    start(form);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    push(e);
    e = {};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "iI");
    push(e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    push(e);
    step();
    // Escape gives both a key and a character, 27. Typed text gives characters only, one call for
    // each: 105 for i and 73 for I.
    EXPECT_EQ(form.take(),
              (std::vector<std::string>{"down 27", "press 27", "press 105", "press 73"}));
    // One notch is 120, so two notches towards the user arrive as a single call with -240,
    // followed by one call of the down handler for each notch.
    EXPECT_EQ(wheel, (std::vector<std::string>{"wheel -240", "down", "down"}));
    wheel.clear();
    // Once the general handler says that it dealt with the wheel, the handlers for up and down are
    // not called.
    handle = true;
    e.wheel.y = 1;
    push(e);
    step();
    EXPECT_EQ(wheel, (std::vector<std::string>{"wheel 120"}));
}

TEST_F(LoopTest, VirtualCursorMovesAndTheFormHearsIt) {
    form.SetBounds(192, 110, form.Width, form.Height);
    start(form);
    form.log.clear();
    // Cursor positions are on the screen, while the form hears them inside its client area. Adding
    // the form's corner and its frame makes this the client point (50, 60).
    SetCursorPos(form.Left + FrameLeft + 50, form.Top + FrameTop + 60);
    EXPECT_EQ(GetCursorPos(), (TPoint{form.Left + FrameLeft + 50, form.Top + FrameTop + 60}));
    step();
    EXPECT_EQ(form.take("move"), (std::vector<std::string>{"move 50,60"}));
}

TEST_F(LoopTest, ClipboardKeepsTheText) {
    start(form);
    SetClipboardText("1170450");
    EXPECT_EQ(GetClipboardText(), "1170450");
}

TEST_F(LoopTest, CloseAndTerminateEndTheLoopAndDestroyRunsOnce) {
    // Either way ends the loop at once, without another pass. The destroy handler then runs in
    // Finish, one time only, and the same application can start the next form.
    for (bool terminate : {false, true}) {
        TTestForm other;
        start(other);
        step();
        if (terminate)
            Application().Terminate();
        else
            other.Close();
        EXPECT_FALSE(Application().Running());
        EXPECT_EQ(Application().Finish(), 0);
        EXPECT_EQ(other.take("destroy"), (std::vector<std::string>{"destroy"}));
        EXPECT_FALSE(other.HandleAllocated());
    }
}

TEST_F(LoopTest, CaptionChangesReachTheWindow) {
    start(form);
    form.Caption = "kestrel [60fps]";
    // The window takes the new caption on the next pass, not at the assignment.
    step();
    EXPECT_STREQ(SDL_GetWindowTitle(form.Handle()), "kestrel [60fps]");
}

TEST_F(LoopTest, SizeConstraintsHoldAtStartAndWhenTheProgramShrinksTheForm) {
    // The limits hold for the whole form with its frame, so the frame is added to get a client
    // area of at least 128 by 100.
    form.Constraints.MinWidth = 128 + FrameLeft + FrameRight;
    form.Constraints.MinHeight = 100 + FrameTop + FrameBottom;
    form.SetClientSize(100, 50);
    start(form);
    // The SDL window is as large as the client area; the form's frame exists only in its own
    // figures and is not part of this size.
    auto windowSize = [&] {
        int w = 0, h = 0;
        SDL_GetWindowSize(form.Handle(), &w, &h);
        return TPoint{w, h};
    };
    EXPECT_EQ((TPoint{form.ClientWidth(), form.ClientHeight()}), (TPoint{128, 100}));
    EXPECT_EQ(windowSize(), (TPoint{128, 100}));
    form.SetClientSize(300, 20); // the width is free above the limit
    step();
    EXPECT_EQ((TPoint{form.ClientWidth(), form.ClientHeight()}), (TPoint{300, 100}));
    EXPECT_EQ(windowSize(), (TPoint{300, 100}));
    SDL_SetWindowSize(form.Handle(), 10, 10); // as a user's resize would ask
    // The pass finds the window below the limit and puts it back to 128 by 100. The form's own
    // size follows, so the 300 set before is gone.
    step();
    EXPECT_EQ(windowSize(), (TPoint{128, 100}));
    EXPECT_EQ((TPoint{form.ClientWidth(), form.ClientHeight()}), (TPoint{128, 100}));
}

TEST(Run, MalformedCommandLineExitsWithTwo) {
    TTestForm form;
    const char* argv[] = {"plover", "--frames", "x"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::Run(3, argv, form), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("plover: --frames", 0), 0u);
    // The command line is checked before a window is made, so a mistake in it costs nothing and
    // needs no display.
    EXPECT_FALSE(form.HandleAllocated());
}

TEST(Run, NoDisplayWithoutOffscreenExitsWithOneAndNamesTheOption) {
    // With both variables gone there is no display to open. They stay unset for the rest of the
    // process, which the off-screen runs do not notice.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    TTestForm form;
    const char* argv[] = {"wren"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::Run(1, argv, form), 1);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error.rfind("wren: ", 0), 0u) << error;
    EXPECT_NE(error.find("--offscreen"), std::string::npos);
    // The first line break is also the last character, so the whole message is a single line.
    EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line";
}

// Off-screen, nobody sees the report of a failed start-up but the script that ran the program:
// the exit status tells it, after the frames it asked for. Errors after start-up do not count.
TEST_F(LoopTest, OffscreenStartupFailureEndsWithOne) {
    for (const bool failCreate : {false, true}) {
        TMessageBoxCapture capture;
        TTestForm f;
        f.draw = true;
        f.failCreate = failCreate;
        auto* t = f.Add<TTimer>();
        t->Interval = 10;
        // This error occurs in both runs, after start-up, and must leave the status at 0 when the
        // create handler did not fail.
        t->OnTimer = [] { throw std::runtime_error("Not a valid MD2 file!"); };
        TOptions options;
        options.Frames = 3;
        start(f, options);
        for (int i = 0; i < 20 && Application().Running(); ++i)
            step(1, 10);
        EXPECT_FALSE(Application().Running());
        EXPECT_EQ(Application().FramesDrawn(), 3u);
        EXPECT_EQ(Application().Finish(), failCreate ? 1 : 0);
    }
}

// A form whose handlers can raise a signal, as a user's kill or Ctrl-C arrives.
class TSignalForm : public TTestForm {
  public:
    // The base constructor has run already, so this replaces its idle and destroy handlers but
    // keeps its create handler, which sets DC and RC. Frames are drawn whatever draw says, and
    // nothing is logged for them.
    TSignalForm() {
        Idle->OnIdle = [this](bool& Done) {
            gl::Clear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(DC);
            Done = false;
            // The signal is raised in the middle of a pass, after the third frame was shown. A
            // handler that returns lets this pass finish, and a fourth frame would mean that the
            // loop looked for the signal too late.
            if (++frames == 3) std::raise(signal);
        };
        OnDestroy = [this] {
            destroyed = true;
            DeactivateGLContext();
            DestroyGLContext(RC);
        };
    }
    int signal = SIGTERM;
    int frames = 0;
    bool destroyed = false;
};

TEST(Run, TerminationSignalClosesTheFormAsTheUserWould) {
    for (const int signal : {SIGTERM, SIGINT}) {
        TSignalForm form;
        form.signal = signal;
        const char* argv[] = {"egret", "--offscreen", "--bench"};
        testing::internal::CaptureStdout();
        // The status follows the shell's convention of 128 plus the signal's number: 143 for
        // SIGTERM, which is 15, and 130 for SIGINT, which is 2.
        EXPECT_EQ(platform::Run(3, argv, form), 128 + signal);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(form.destroyed);
        EXPECT_EQ(form.frames, 3) << "the loop takes the signal before the next frame";
        EXPECT_EQ(out.rfind("{\"frames\":3,", 0), 0u) << out; // the end ran as after a close
    }
    // Puts back the system's own handling, so that a signal sent to the tests afterwards ends them
    // as usual.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

// A run of --frames closed early has no last frame to write: the message says what happened
// instead of claiming that nothing was drawn.
TEST(Run, SignalBeforeTheLastFrameSaysWhyNoScreenshotWasWritten) {
    TSignalForm form;
    const std::string shot = tempFile("early.png");
    const char* argv[] = {"egret", "--offscreen", "--frames", "100", "--screenshot", shot.c_str()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::Run(6, argv, form), 128 + SIGTERM);
    // The signal gives the status even though the screenshot is missing too, and the message holds
    // the number of frames drawn and the number asked for.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "egret: closed by SIGTERM after 3 of 100 frames; " + shot + " not written\n");
    EXPECT_FALSE(fs::exists(shot));
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

// A program busy loading in its create handler never reaches the loop that would take the
// signal: it is ended by force about a second after the first signal, at once by a second one,
// and the status is always that of the first. The end must come within a few seconds although
// the load would take half a minute.
TEST(RunDeathTest, SignalEndsAProgramThatIsBusyLoading) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test afresh in a process of its own: it learns the file from the
    // environment it inherits.
    const char* inherited = std::getenv("BIRDS_SIGNAL_STAMP");
    // The child has another process id, so tempFile would give it a different name than its
    // parent. The value is copied before setenv, which may invalidate the pointer; after that the
    // pointer only tells the child from the parent.
    const std::string stamp = inherited ? inherited : tempFile("signal-sent");
    setenv("BIRDS_SIGNAL_STAMP", stamp.c_str(), 1);
    const auto busyStartup = [&stamp](std::vector<int> signals) {
        TTestForm form;
        form.OnCreate = [&] {
            // This clock is the same for all processes of the machine, so the parent can subtract
            // the time written here from its own. It is stored before the signal is raised, so
            // that the forced end cannot come first.
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::FILE* file = std::fopen(stamp.c_str(), "w");
            std::fprintf(file, "%lld %ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            std::fclose(file);
            for (const int signal : signals)
                std::raise(signal);
            for (int i = 0; i < 300; ++i) // a load that takes half a minute
                usleep(100000);
        };
        const char* argv[] = {"heron", "--offscreen"};
        // Reached in the child only when the load is allowed to finish. A forced end leaves the
        // process earlier, from within Run, with the same kind of status.
        std::exit(platform::Run(2, argv, form));
    };
    const struct {
        std::vector<int> Signals;
        int Status;
    } cases[] = {
        {{SIGTERM}, 128 + SIGTERM},
        {{SIGINT}, 128 + SIGINT},
        {{SIGTERM, SIGINT}, 128 + SIGTERM},
        {{SIGINT, SIGTERM}, 128 + SIGINT},
    };
    for (const auto& c : cases) {
        const std::string signals = c.Signals.size() == 1 ? strsignal(c.Signals[0])
                                                          : std::string(strsignal(c.Signals[0])) +
                                                                ", " + strsignal(c.Signals[1]);
        // A stamp from the case before would give a time that is too early, or hide that this
        // child never wrote one.
        fs::remove(stamp);
        EXPECT_EXIT(busyStartup(c.Signals), ::testing::ExitedWithCode(c.Status), "") << signals;
        if (inherited) continue; // the child passes the cases before its own
        timespec ended{};
        clock_gettime(CLOCK_MONOTONIC, &ended);
        long long sentSeconds = 0;
        long sentNanoseconds = 0;
        std::FILE* file = std::fopen(stamp.c_str(), "r");
        ASSERT_NE(file, nullptr) << signals;
        ASSERT_EQ(std::fscanf(file, "%lld %ld", &sentSeconds, &sentNanoseconds), 2);
        std::fclose(file);
        // The nanoseconds may come out negative, and the sum is still right: from 10.9 to 12.1 is
        // 2 seconds less 0.8, which gives 1.2.
        const double seconds = static_cast<double>(ended.tv_sec - sentSeconds) +
                               static_cast<double>(ended.tv_nsec - sentNanoseconds) / 1e9;
        EXPECT_LT(seconds, 5) << signals << ": the forced end takes about a second";
    }
    fs::remove(stamp);
    // Leaves no trace in the environment: a repeated run of this test would otherwise take itself
    // for the child and skip the timing.
    unsetenv("BIRDS_SIGNAL_STAMP");
}

// The arguments as a command line shows them.
std::string Joined(const std::vector<const char*>& args) {
    std::string line;
    for (const char* a : args)
        line += std::string(line.empty() ? "" : " ") + a;
    return line;
}

// A program's own options reach its form through Run; a command line they refuse ends with
// status 2 and the usage line that lists them; --help prints them and opens nothing.
TEST(Run, DeclaredOptionsReachTheFormOrEndWithTheUsage) {
    const std::string usage = "usage: tern [--frames N] [--screenshot FILE.png] [--offscreen] "
                              "[--bench] [--glsl] [--level N] [ARGUMENTS...]\n";
    struct Case {
        std::vector<const char*> Args;
        int Status;
        // Glsl and Level are what the program's variables hold after Run, also when the command
        // line was refused. In "--glsl --vulkan" the first option has already been applied when
        // the second is found to be unknown, so it stays true.
        bool Glsl;
        int Level;
        std::string Err;
        bool Shown; // the form's window was made
    };
    const Case cases[] = {
        {{"--offscreen", "--frames", "1", "--glsl", "--level", "3"}, 0, true, 3, "", true},
        {{"--offscreen", "--frames", "1"}, 0, false, -1, "", true},
        {{"--level", "9"},
         2,
         false,
         -1,
         "tern: --level needs a whole number from 0 to 7, not \"9\"\n" + usage,
         false},
        {{"--glsl", "--vulkan"}, 2, true, -1, "tern: unknown option --vulkan\n" + usage, false},
        {{"--help", "--offscreen"}, 0, false, -1, "", false},
    };
    for (const Case& c : cases) {
        TTestForm form;
        form.draw = true;
        bool glsl = false;
        int level = -1;
        // The options write straight into these variables, so they must live until Run returns.
        // The starting level -1 lies outside the allowed 0 to 7 and so shows that no level was
        // given.
        form.ProgramOptions = {FlagOption("--glsl", "draw with shaders", glsl),
                               NumberOption("--level", "N", "start at level N", 0, 7, level)};
        std::vector<const char*> argv = {"tern"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        const std::string line = Joined(c.Args);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::Run(static_cast<int>(argv.size()), argv.data(), form), c.Status)
            << line;
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(glsl, c.Glsl) << line;
        EXPECT_EQ(level, c.Level) << line;
        EXPECT_EQ(err, c.Err) << line;
        // The form logs "destroy" only if it was really started, so an empty result means that no
        // window was made.
        EXPECT_EQ(!form.take("destroy").empty(), c.Shown) << line;
        // Compared as a string, since two char pointers would compare addresses and not text.
        const bool help = c.Args[0] == std::string("--help");
        EXPECT_EQ(out, help ? HelpText("tern", form.ProgramOptions) : "") << line;
        if (help) {
            EXPECT_NE(out.find("\n  --level N "), std::string::npos) << out;
        }
    }
}

// The form is built inside the guard too: nothing leaves main().
class TFailingForm : public TForm {
  public:
    // Fails before there is a form at all, so RunProgram has to construct it itself, inside its
    // own guard; Run, which takes a finished form, could not catch this.
    TFailingForm() { throw std::bad_alloc(); }
};

TEST(Run, NoExceptionLeavesTheProgram) {
    char name[] = "tern";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::RunProgram<TFailingForm>(1, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tern: std::bad_alloc\n");
}

TEST_F(LoopTest, OpenDialogKeepsTheLoopRunningUntilCancelled) {
    form.draw = true;
    auto* dialog = form.Add<TOpenDialog>();
    dialog->Filter = "UnrealScript (*.uc)|*.uc";
    auto* button = form.Add<TButton>();
    button->SetBounds(10, 10, 60, 24);
    std::vector<std::string> results;
    button->OnClick = [&] {
        const uint64_t before = Application().FramesDrawn();
        SDL_Event escape{};
        escape.type = SDL_KEYDOWN;
        escape.key.keysym.sym = SDLK_ESCAPE;
        escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        int idles = 0;
        form.Idle->OnIdle = [&](bool& Done) { // the program goes on drawing under the dialog
            if (++idles == 5) SDL_PushEvent(&escape);
            gl::Clear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(form.DC);
            Done = false;
        };
        results.push_back(dialog->Execute() ? "chosen" : "cancelled");
        // Execute returns only when the dialog closes, and until then it runs the loop from within
        // this click. Escape is pushed on the fifth idle call, before that call draws, so four
        // frames have been shown by then.
        results.push_back(Application().FramesDrawn() - before >= 4 ? "drawn" : "not drawn");
    };
    start(form);
    click(20, 20);
    EXPECT_EQ(results, (std::vector<std::string>{"cancelled", "drawn"}));
    EXPECT_TRUE(Application().Running());
    EXPECT_EQ(form.take("press"), std::vector<std::string>{}); // Escape went to the dialog
}

TEST_F(LoopTest, OpenDialogEndsWhenTheProgramCloses) {
    form.draw = true;
    auto* dialog = form.Add<TOpenDialog>();
    auto* button = form.Add<TButton>();
    button->SetBounds(10, 10, 60, 24);
    int answers = 0;
    bool chosen = true;
    button->OnClick = [&] {
        chosen = dialog->Execute();
        ++answers;
    };
    TOptions options;
    // The click needs four passes before the button is released, so the dialog opens well below
    // this limit and the 30th frame falls while it is open. Execute must then return by itself, or
    // click would never come back.
    options.Frames = 30;
    start(form, options);
    click(20, 20);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(Application().Running());
}

TEST_F(LoopTest, ImagesShowTheirPictures) {
    form.draw = true;
    auto* image = form.Add<TImage>();
    image->SetBounds(0, 0, 40, 40);
    // Two by two pixels fill an area of 40 by 40, so the middle of it shows whether the picture
    // was stretched or just drawn in its corner.
    image->Stretch = true;
    TPicture picture;
    picture.Width = picture.Height = 2;
    for (int i = 0; i < 4; ++i)
        picture.Pixels.insert(picture.Pixels.end(), {0, 0, 255, 255});
    image->SetPicture(picture);
    auto* logo = form.Add<TImage>();
    logo->SetBounds(100, 0, 0, 0);
    // The control was given no size and takes that of its picture, 4 by 1, as soon as the picture
    // is set and before any window exists.
    logo->AutoSize = true;
    // The same object is filled again for the second image. The first must have kept its own copy,
    // since it is still expected to be blue.
    picture.Width = 4;
    picture.Height = 1;
    picture.Pixels.assign(16, 255); // white
    logo->SetPicture(picture);
    EXPECT_EQ((TRect{logo->Left, logo->Top, logo->Width, logo->Height}), (TRect{100, 0, 4, 1}));
    TOptions options;
    options.Frames = 2;
    options.Screenshot = tempFile("image.png");
    start(form, options);
    for (int i = 0; i < 5 && Application().Running(); ++i)
        step();
    EXPECT_EQ(Application().Finish(), 0);
    const TPNG png = ReadPNG(options.Screenshot);
    fs::remove(options.Screenshot);
    ASSERT_EQ(png.Width, 160);
    const uint8_t* blue = png.At(20, 20);
    EXPECT_EQ(std::vector<int>(blue, blue + 3), (std::vector<int>{0, 0, 255}));
    const uint8_t* white = png.At(101, 0);
    EXPECT_EQ(std::vector<int>(white, white + 3), (std::vector<int>{255, 255, 255}));
    // One pixel below the logo's single row the frame's red must show, so the picture was not
    // drawn taller than it is.
    const uint8_t* below = png.At(101, 2);
    EXPECT_EQ(std::vector<int>(below, below + 3), (std::vector<int>{255, 0, 0}));
}

TEST_F(LoopTest, RenderingSupportMessagesBecomeMessageBoxes) {
    TMessageBoxCapture capture;
    start(form);
    // The text comes first here and the caption second. Rendering code reports through this call,
    // and its boxes must reach the same place as the program's own.
    ShowRenderMessageBox("Couldn't find texture: terrain.jpg", "ERROR");
    ASSERT_EQ(capture.Boxes.size(), 1u);
    EXPECT_EQ(capture.Boxes[0].Caption, "ERROR");
    EXPECT_EQ(capture.Boxes[0].Text, "Couldn't find texture: terrain.jpg");
}

TEST_F(LoopTest, WheelOverAGLSurfacePanelReachesTheFormButNotOverAControl) {
    form.draw = true;
    auto* panel = form.Add<TPanel>();
    panel->Align = TAlign::Client;
    panel->GLSurface = true;
    auto* list = form.Add<TListBox>();
    list->SetBounds(0, 0, 50, 50);
    int notches = 0;
    form.OnMouseWheelUp = [&](TShiftState, TPoint, bool&) { ++notches; };
    start(form);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    // The first point is over the panel alone, which stands for the program's drawing area, so the
    // form gets that notch. At the second the list box lies on top and takes it, which leaves the
    // count at 1.
    for (TPoint at : {TPoint{100, 100}, TPoint{10, 10}}) {
        mouse(SDL_MOUSEMOTION, at.X, at.Y);
        push(wheel);
        step(2);
    }
    EXPECT_EQ(notches, 1);
}
