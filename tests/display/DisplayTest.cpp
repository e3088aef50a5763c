// The programs on a real X display: a virtual X server (Xvfb) of this test process, the built
// programs started on it, synthetic input through xdotool (the XTest extension), and the window's
// pixels read back from the server. What the off-screen tests cannot show: that windows open at
// their form's size, that clicks and keys reach the program through the window system, and that
// the picture answers them.
#include "ChildProcess.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// After the others: Xlib's macros (None, Bool, Status) would clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Generous: the machine may be shared, and the sanitizer build is slow.
constexpr auto Patience = 90s;

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= paths.size()) {
        const size_t end = std::min(paths.find(':', start), paths.size());
        const fs::path candidate = fs::path(paths.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

std::string Program(const std::string& name) {
    return std::string(BIRDS_BIN_DIR) + "/" + name;
}

struct TRect {
    int X, Y, Width, Height;
};

using TPixels = std::vector<unsigned long>;

// Xvfb on a display number it chooses itself, for the life of the object.
class TXServer {
  public:
    TXServer() {
        const std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty()) {
            Error = "Xvfb is not installed (scripts/setup.sh installs it)";
            return;
        }
        int ready[2];
        if (::pipe(ready) != 0) return;
        Server = std::make_unique<TChildProcess>(
            xvfb, std::vector<std::string>{"-displayfd", std::to_string(ready[1]), "-screen", "0",
                                           "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        ::close(ready[1]);
        // Xvfb writes its display number and a line end once it accepts clients.
        std::string number;
        char c;
        pollfd fd{ready[0], POLLIN, 0};
        while (::poll(&fd, 1, 60000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (number.empty()) {
            Error = "Xvfb did not start";
            return;
        }
        Name = ":" + number;
        // Windows come and go while they are looked at; a request about one that is gone
        // fails, and is then simply not a match.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Dpy = XOpenDisplay(Name.c_str());
        if (!Dpy) Error = "cannot connect to Xvfb on " + Name;
    }
    ~TXServer() {
        if (Dpy) XCloseDisplay(Dpy);
        if (Server) {
            Server->Signal(SIGTERM);
            Server->Wait(10s);
        }
    }

    std::string Name, Error;
    Display* Dpy = nullptr;

  private:
    std::unique_ptr<TChildProcess> Server;
};

class DisplayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { X = new TXServer; }
    static void TearDownTestSuite() {
        delete X;
        X = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(X->Error.empty()) << X->Error;
        Xdotool = FindOnPath("xdotool");
        ASSERT_FALSE(Xdotool.empty()) << "xdotool is not installed (scripts/setup.sh installs it)";
    }

    // Starts a built program on the display.
    std::unique_ptr<TChildProcess> Start(const std::string& name,
                                         const std::vector<std::string>& arguments = {}) {
        std::map<std::string, std::string> environment{
            {"DISPLAY", X->Name}, {"SDL_VIDEODRIVER", ""}, {"WAYLAND_DISPLAY", ""}};
        // In the sanitizer build: the X libraries that SDL loads for mouse and keyboard input
        // leave allocations behind when it unloads them at exit, which the leak check can no
        // longer attribute (nor suppress). The programs' own leaks are checked off-screen.
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            environment["ASAN_OPTIONS"] = std::string(asan) + ":detect_leaks=0";
        return std::make_unique<TChildProcess>(Program(name), arguments, environment);
    }

    // The program's viewable top-level window (SDL marks it with the process id).
    Window FindWindow(TChildProcess& program) {
        Window found = 0;
        const Atom pidAtom = XInternAtom(X->Dpy, "_NET_WM_PID", False);
        program.WaitFor(
            [&] {
                Window root, parent, *children = nullptr;
                unsigned count = 0;
                if (!XQueryTree(X->Dpy, DefaultRootWindow(X->Dpy), &root, &parent, &children,
                                &count))
                    return false;
                for (unsigned i = 0; i < count && !found; ++i) {
                    Atom type;
                    int format;
                    unsigned long items, after;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(X->Dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL,
                                           &type, &format, &items, &after, &data) == Success &&
                        data && items == 1 &&
                        static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) ==
                            program.Pid) {
                        XWindowAttributes a;
                        if (XGetWindowAttributes(X->Dpy, children[i], &a) &&
                            a.map_state == IsViewable)
                            found = children[i];
                    }
                    if (data) XFree(data);
                }
                if (children) XFree(children);
                return found != 0;
            },
            Patience);
        return found;
    }

    TRect Size(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(X->Dpy, w, &a);
        return {0, 0, a.width, a.height};
    }

    TPixels Capture(Window w, TRect r) {
        TPixels pixels;
        XImage* image = XGetImage(X->Dpy, w, r.X, r.Y, static_cast<unsigned>(r.Width),
                                  static_cast<unsigned>(r.Height), AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (int y = 0; y < r.Height; ++y)
            for (int x = 0; x < r.Width; ++x)
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    // Waits until the region shows the same picture twice, half a second apart, and that
    // picture passes `accept`; returns it (empty after the deadline).
    TPixels Steady(TChildProcess& program, Window w, TRect r,
                   const std::function<bool(const TPixels&)>& accept = nullptr) {
        TPixels last = Capture(w, r), steady;
        program.WaitFor(
            [&] {
                std::this_thread::sleep_for(500ms);
                TPixels now = Capture(w, r);
                const bool same = now == last && !now.empty() && (!accept || accept(now));
                last = std::move(now);
                if (same) steady = last;
                return same;
            },
            Patience);
        return steady;
    }

    // Waits until the region differs from `before`.
    bool Changes(TChildProcess& program, Window w, TRect r, const TPixels& before) {
        return program.WaitFor(
            [&] {
                std::this_thread::sleep_for(100ms);
                return Capture(w, r) != before;
            },
            Patience);
    }

    // Synthetic input, as from the user's mouse and keyboard.
    void Input(const std::vector<std::string>& arguments) {
        TChildProcess xdotool(Xdotool, arguments, {{"DISPLAY", X->Name}});
        const auto status = xdotool.Wait(30s);
        ASSERT_TRUE(status && TChildProcess::ExitCode(*status) == 0)
            << "xdotool failed: " << xdotool.Err;
    }
    void MoveTo(Window w, int x, int y) {
        Input({"mousemove", "--sync", "--window", std::to_string(w), std::to_string(x),
               std::to_string(y)});
    }
    void Click(Window w, int x, int y) {
        MoveTo(w, x, y);
        Input({"click", "1"});
    }

    static TXServer* X;
    std::string Xdotool;
};

TXServer* DisplayTest::X = nullptr;

struct TWindowCase {
    const char* Program;
    int Width, Height; // the form's client size
};

class ProgramWindow : public DisplayTest, public ::testing::WithParamInterface<TWindowCase> {};

// Each program opens its window at its form's client size, and a termination signal closes it
// as the user would.
TEST_P(ProgramWindow, OpensAtTheFormsSizeAndClosesOnTerm) {
    const TWindowCase& c = GetParam();
    auto program = Start(c.Program);
    const Window w = FindWindow(*program);
    ASSERT_NE(w, 0u) << c.Program << " opened no window: " << program->Err;
    const TRect size = Size(w);
    EXPECT_EQ(size.Width, c.Width);
    EXPECT_EQ(size.Height, c.Height);
    program->Signal(SIGTERM);
    const auto status = program->Wait(Patience);
    ASSERT_TRUE(status) << c.Program << " still runs after SIGTERM";
    EXPECT_EQ(TChildProcess::ExitCode(*status), 128 + SIGTERM) << program->Err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramWindow,
    ::testing::Values(TWindowCase{"kestrel", 800, 600}, TWindowCase{"heron", 641, 509},
                      TWindowCase{"plover", 781, 521}, TWindowCase{"wren", 640, 480},
                      TWindowCase{"egret", 640, 480}, TWindowCase{"tern", 640, 480}),
    [](const auto& c) { return std::string(c.param.Program); });

// heron's toolbar, in client coordinates: open, a separator, the draw mode, the sequences.
constexpr int DrawModeX = 31 + 11, SequencesX = 54 + 17, ButtonY = 13;
// The menu's second item, below the sequence button.
constexpr int SecondItemX = 54 + 30, SecondItemY = 2 + 22 + 8 + 6 + 17;
// The middle of the GL panel, clear of the toolbar, its hints and the menu.
constexpr TRect HeronPicture{250, 40, 391, 469};

// The generated heron with its own script: the first sequence holds one frame, so the picture
// stands still until the user picks the second, which walks.
fs::path WriteStillHeron(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path models = fs::path(Program("models"));
    for (const char* part : {"_d.3d", "_a.3d", ".jpg"})
        fs::create_symlink(fs::absolute(models / (std::string("Heron") + part)),
                           folder / (std::string("Still") + part));
    std::ofstream(folder / "Still.uc")
        << "#exec MESH SEQUENCE MESH=Still SEQ=Stand STARTFRAME=0 NUMFRAMES=1\n"
           "#exec MESH SEQUENCE MESH=Still SEQ=Walk STARTFRAME=0 NUMFRAMES=8 RATE=30\n";
    return folder / "Still.uc";
}

bool HasModel(const TPixels& pixels) {
    // The background is grey (0.5); the bird is not.
    for (unsigned long p : pixels)
        if (p != 0x808080 && p != 0x7F7F7F) return true;
    return false;
}

TEST_F(DisplayTest, HeronAnswersItsToolbar) {
    const fs::path folder = fs::temp_directory_path() / ("display-" + std::to_string(::getpid()));
    const fs::path script = WriteStillHeron(folder);
    auto heron = Start("heron", {script.string()});
    const Window w = FindWindow(*heron);
    ASSERT_NE(w, 0u) << heron->Err;

    const TPixels standing = Steady(*heron, w, HeronPicture, HasModel);
    ASSERT_FALSE(standing.empty()) << "the model never stood still in the picture";

    // The draw-mode button: lit and textured becomes unlit.
    Click(w, DrawModeX, ButtonY);
    EXPECT_TRUE(Changes(*heron, w, HeronPicture, standing)) << "the draw mode did not change";

    // The sequence button opens its menu below it; its second item starts the walk.
    MoveTo(w, SequencesX, ButtonY);
    const TRect menu{54, 30, 150, 60};
    const TPixels closed = Steady(*heron, w, menu);
    ASSERT_FALSE(closed.empty());
    Input({"click", "1"});
    EXPECT_TRUE(Changes(*heron, w, menu, closed)) << "the sequence menu did not open";
    const TPixels unlit = Steady(*heron, w, HeronPicture);
    ASSERT_FALSE(unlit.empty()) << "the unlit model did not stand still";
    Click(w, SecondItemX, SecondItemY);
    EXPECT_TRUE(Changes(*heron, w, HeronPicture, unlit));
    TPixels frame = Capture(w, HeronPicture);
    EXPECT_TRUE(Changes(*heron, w, HeronPicture, frame)) << "the picked sequence does not play";

    heron->Signal(SIGTERM);
    heron->Wait(Patience);
    fs::remove_all(folder);
}

TEST_F(DisplayTest, KestrelFliesWhileAButtonIsHeldAndEscapeQuits) {
    auto kestrel = Start("kestrel");
    const Window w = FindWindow(*kestrel);
    ASSERT_NE(w, 0u) << kestrel->Err;
    const TRect all = Size(w);

    MoveTo(w, all.Width / 2, all.Height / 2); // looks around a little, then rests
    const TPixels resting = Steady(*kestrel, w, all);
    ASSERT_FALSE(resting.empty()) << "the view never came to rest";

    Input({"mousedown", "1"});
    EXPECT_TRUE(Changes(*kestrel, w, all, resting)) << "holding the button did not fly";
    Input({"mouseup", "1"});
    EXPECT_FALSE(Steady(*kestrel, w, all).empty()) << "releasing the button did not stop";

    Input({"key", "Escape"});
    const auto status = kestrel->Wait(Patience);
    ASSERT_TRUE(status) << "Escape did not end kestrel";
    EXPECT_EQ(TChildProcess::ExitCode(*status), 0) << kestrel->Err;
}

} // namespace
