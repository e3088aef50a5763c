// The application object and its main loop. Floating-point exceptions stay masked, as they are by
// default on x86-64 (SSE): divisions by zero yield infinities, nothing traps.
#include "platform/Application.h"

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Internal.h"
#include "platform/MessageBox.h"
#include "platform/Overlay.h"
#include "platform/OverlayRenderer.h"
#include "platform/Screenshot.h"
#include "platform/System.h"
#include "render/GLContext.h"
#include "render/MessageBoxHook.h"
#include "render/OpenGL.h"

#include <SDL.h>
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {
// The display is missing (exit status 1 with a hint naming --offscreen).
class ENoDisplay : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TRealClock : public TClock {
  public:
    uint64_t Now() override { return SDL_GetTicks64(); }
};
TRealClock realClock;

constexpr uint64_t PaintInterval = 250; // ms without a program frame before the layer paints

// SIGTERM and SIGINT. The first one asks the loop to close the form, as the user would; the loop
// sees it within one pass. When the program is busy elsewhere (loading a model in its create
// handler, a modal box) and the loop has not taken the request within a second, or when a
// second signal comes, the process ends at once. Either way the exit status is 128 + signal.
volatile std::sig_atomic_t pendingSignal = 0;

extern "C" void onTerminateSignal(int signal) {
    if (pendingSignal != 0) _exit(128 + pendingSignal);
    pendingSignal = signal;
    alarm(1);
}

extern "C" void onSignalTimeout(int) {
    _exit(128 + pendingSignal);
}

void installSignalHandlers() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    pendingSignal = 0;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = onTerminateSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = onSignalTimeout;
    sigaction(SIGALRM, &action, nullptr);
}

// True once, when a termination signal has arrived that the loop has not yet acted on.
bool takeSignal() {
    if (pendingSignal == 0) return false;
    alarm(0); // the loop has it: no forced end
    return true;
}

// Brings up SDL's video. Without --offscreen a real display is required: SDL would otherwise
// fall back to its off-screen driver silently.
void initVideo(bool offscreen, TApplication::TState& state) {
    const char* hint = "no display can be opened; run with --offscreen to render without one";
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!offscreen && OffscreenDriver()) throw ENoDisplay(hint);
        return;
    }
    if (offscreen) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else {
        // Only the drivers of a display that is named in the environment are tried.
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        if (!chosen || !*chosen || std::strstr(chosen, "offscreen") ||
            std::strstr(chosen, "dummy")) {
            auto named = [](const char* variable) {
                const char* value = std::getenv(variable);
                return value && *value;
            };
            std::string drivers;
            if (named("DISPLAY")) drivers = "x11";
            if (named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
            if (drivers.empty()) throw ENoDisplay(hint);
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (offscreen)
            throw std::runtime_error(std::string("the off-screen driver cannot start: ") +
                                     SDL_GetError());
        throw ENoDisplay(hint);
    }
    state.startedVideo = true;
    if (!offscreen && OffscreenDriver()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        state.startedVideo = false;
        throw ENoDisplay(hint);
    }
}

std::string number(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

// Waits until the current context, if any, has rasterised everything it was given.
void FinishRendering() {
    if (gl::Finish && SDL_GL_GetCurrentContext()) gl::Finish();
}
} // namespace

TApplication& Application() {
    static TApplication* application = new TApplication; // lives until the process ends
    return *application;
}

TApplication::TApplication() : state(new TState) {}
TApplication::~TApplication() {
    delete state;
}

void TApplication::Terminate() {
    terminated = true;
}

void TApplication::SetClock(TClock* c) {
    clock = c;
}

uint64_t TApplication::Now() {
    return (clock ? clock : &realClock)->Now();
}

void TApplication::ShowException(const std::exception& e) {
    std::string message = e.what();
    if (!message.empty() && message.back() > '.') message += '.';
    MessageBox(message, Title);
}

void TApplication::HandleException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        MessageBox("Unknown exception.", Title);
    }
}

void Guarded(const std::function<void()>& f) {
    if (!f) return;
    try {
        f();
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
}

TPoint ClientToScreen(const TForm& form, TPoint client) {
    return {form.Left + FrameLeft + client.X, form.Top + FrameTop + client.Y};
}

TPoint ScreenToClient(const TForm& form, TPoint screen) {
    return {screen.X - form.Left - FrameLeft, screen.Y - form.Top - FrameTop};
}

namespace {
// Raises the form's size to its constraints.
void constrainSize(TForm& form) {
    form.Width = std::max(form.Width, form.Constraints.MinWidth);
    form.Height = std::max(form.Height, form.Constraints.MinHeight);
}
} // namespace

void TApplication::Start(TForm& f, const TOptions& o) {
    options = o;
    form = &f;
    terminated = false;
    frames = 0;
    const std::string programName = state->programName;
    delete state;
    state = new TState;
    state->programName = programName;
    if (Title.empty()) Title = programName.empty() ? "Application" : programName;
    SetMessageBoxTitle(Title);
    SetMessageBoxesOffscreen(options.Offscreen);
    // Rendering support (texture loading) shows its messages through these boxes too.
    SetMessageBoxHandler(
        [](const std::string& text, const std::string& caption) { MessageBox(text, caption); });
    f.closeRequested = false;

    try {
        initVideo(options.Offscreen, *state);
        constrainSize(f);
        int x = f.Left + FrameLeft, y = f.Top + FrameTop;
        if (f.Position == TPosition::ScreenCenter) x = y = SDL_WINDOWPOS_CENTERED;
        const unsigned flags = SDL_WINDOW_SHOWN | (f.Sizeable ? SDL_WINDOW_RESIZABLE : 0);
        f.window =
            CreateGLWindow(f.Caption.c_str(), x, y, std::max(f.ClientWidth(), 1),
                           std::max(f.ClientHeight(), 1), flags, DoubleBuffered, 32, f.DepthBits);
        // The user's resizes keep to the constraints too.
        if (f.Constraints.MinWidth > 0 || f.Constraints.MinHeight > 0)
            SDL_SetWindowMinimumSize(f.window,
                                     std::max(f.Constraints.MinWidth - FrameLeft - FrameRight, 1),
                                     std::max(f.Constraints.MinHeight - FrameTop - FrameBottom, 1));
    } catch (...) {
        form = nullptr;
        throw;
    }
    SDL_GetWindowPosition(f.window, &f.Left, &f.Top);
    f.Left -= FrameLeft;
    f.Top -= FrameTop;
    state->appliedCaption = f.Caption;
    state->appliedBounds = {f.Left, f.Top, f.Width, f.Height};
    state->cursor = ClientToScreen(f, {f.ClientWidth() / 2, f.ClientHeight() / 2});
    state->overlay = std::make_unique<TOverlay>(f.window);
    state->lastSwap = state->lastOverlayTime = Now();
    f.Realign();

    if (f.OnCreate) {
        try {
            f.OnCreate();
        } catch (...) {
            state->startupFailed = true;
            HandleException(std::current_exception());
        }
    }
    Guarded(f.OnResize); // the form is shown
    state->benchStart = PerformanceCounter();
}

bool TApplication::Running() const {
    return form && form->window && !form->closeRequested && !terminated;
}

namespace {
// Keeps the window in step with the form's caption and bounds.
void syncWindow(TForm& form, TApplication::TState& state) {
    SDL_Window* window = form.Handle();
    if (form.Caption != state.appliedCaption) {
        SDL_SetWindowTitle(window, form.Caption.c_str());
        state.appliedCaption = form.Caption;
    }
    constrainSize(form);
    const TRect bounds{form.Left, form.Top, form.Width, form.Height};
    if (bounds == state.appliedBounds) return;
    const bool resized =
        bounds.Width != state.appliedBounds.Width || bounds.Height != state.appliedBounds.Height;
    if (resized)
        SDL_SetWindowSize(window, std::max(form.ClientWidth(), 1),
                          std::max(form.ClientHeight(), 1));
    if (bounds.Left != state.appliedBounds.Left || bounds.Top != state.appliedBounds.Top)
        SDL_SetWindowPosition(window, form.Left + FrameLeft, form.Top + FrameTop);
    state.appliedBounds = bounds;
    if (resized) {
        form.Realign();
        Guarded(form.OnResize);
    }
}
} // namespace

void TApplication::Step() {
    if (!Running()) return;
    TForm& f = *form;
    if (takeSignal()) {
        f.Close();
        return;
    }
    state->idleDone = true;
    SDL_Event event;
    while (Running() && SDL_PollEvent(&event))
        DispatchEvent(f, event);
    if (state->overlay)
        for (auto& action : state->overlay->TakeQueued()) {
            if (!Running()) break;
            Guarded(action);
        }
    if (!Running()) return;
    syncWindow(f, *state);

    const uint64_t now = Now();
    std::vector<TTimer*> timers;
    forEach<TTimer>(f, [&timers](TTimer& t) { timers.push_back(&t); });
    for (TTimer* t : timers) {
        if (!t->Enabled || t->Interval <= 0) {
            t->armed = false;
            continue;
        }
        if (!t->armed || t->armedInterval != t->Interval) {
            t->armed = true;
            t->armedInterval = t->Interval;
            t->due = now + static_cast<uint64_t>(t->Interval);
            continue;
        }
        if (now < t->due) continue;
        t->due += static_cast<uint64_t>(t->Interval);
        if (t->due <= now) t->due = now + static_cast<uint64_t>(t->Interval);
        Guarded(t->OnTimer);
        if (!Running()) return;
    }

    std::vector<TApplicationEvents*> idlers;
    forEach<TApplicationEvents>(f, [&idlers](TApplicationEvents& e) { idlers.push_back(&e); });
    bool done = true;
    for (TApplicationEvents* idler : idlers) {
        if (!idler->OnIdle || !Running()) continue;
        bool handlerDone = true;
        Guarded([&] { idler->OnIdle(handlerDone); });
        done = done && handlerDone;
    }
    state->idleDone = done;
    if (done && Running() && Now() - state->lastSwap >= PaintInterval) PresentFrame(f, true);
    if (Running()) syncWindow(f, *state);
}

void WaitForWork() {
    TApplication& app = Application();
    TApplication::TState& state = TApplicationAccess::State();
    TForm* form = app.MainForm();
    if (!form || !app.Running() || TApplicationAccess::ClockReplaced(app)) return;
    const uint64_t now = app.Now();
    uint64_t wake = state.lastSwap + PaintInterval;
    forEach<TTimer>(*form, [&wake](TTimer& t) {
        if (t.Enabled && t.Interval > 0 && TApplicationAccess::Armed(t))
            wake = std::min(wake, TApplicationAccess::Due(t));
    });
    const uint64_t wait = wake > now ? std::min<uint64_t>(wake - now, 100) : 0;
    if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
}

void TApplication::Loop() {
    while (Running()) {
        Step();
        if (Running() && state->idleDone) WaitForWork();
    }
}

int TApplication::Finish() {
    if (!form) return 0;
    TForm& f = *form;
    int status = 0;
    const std::string name = state->programName.empty() ? Title : state->programName;
    // Frames count once rasterised: the timing ends after the current context's work is done.
    if (options.Bench) FinishRendering();
    const double seconds = static_cast<double>(PerformanceCounter() - state->benchStart) /
                           static_cast<double>(PerformanceFrequency());
    if (f.window) {
        Guarded(f.OnDestroy);
        if (!options.Screenshot.empty()) {
            std::string error;
            if (state->shot.empty()) {
                std::fprintf(stderr, "%s: no frame was drawn; %s not written\n", name.c_str(),
                             options.Screenshot.c_str());
                status = 1;
            } else if (!WritePNG(options.Screenshot, state->shotWidth, state->shotHeight,
                                 state->shot, error)) {
                std::fprintf(stderr, "%s: cannot write %s: %s\n", name.c_str(),
                             options.Screenshot.c_str(), error.c_str());
                status = 1;
            }
        }
        // Off-screen nobody saw the report but the script that started the program.
        if (options.Offscreen && state->startupFailed) status = 1;
        state->overlay.reset();
        SDL_DestroyWindow(f.window);
        f.window = nullptr;
    }
    if (options.Bench) {
        std::string line =
            "{\"frames\":" + std::to_string(frames) + ",\"seconds\":" + number(seconds) +
            ",\"fps\":" + number(seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
        for (const auto& [key, value] : BenchFigures)
            line += "," + jsonString(key) + ":" + number(value);
        std::printf("%s}\n", line.c_str());
        std::fflush(stdout);
    }
    form = nullptr;
    return status;
}

void DetachForm(TForm& form) {
    TApplication& app = Application();
    TApplication::TState& state = TApplicationAccess::State();
    if (app.MainForm() == &form) {
        state.overlay.reset();
        TApplicationAccess::Form(app) = nullptr;
    }
    SDL_DestroyWindow(TApplicationAccess::Window(form));
    TApplicationAccess::Window(form) = nullptr;
}

void PresentFrame(TForm& form, bool clear) {
    TApplication& app = Application();
    TApplication::TState& state = TApplicationAccess::State();
    const TOptions& options = app.Options();
    SDL_Window* window = form.Handle();
    const bool last =
        options.Frames > 0 && app.FramesDrawn() + 1 >= static_cast<uint64_t>(options.Frames);
    const bool shoot = !options.Screenshot.empty() && (last || options.Frames == 0);
    TOverlay* overlay = state.overlay.get();
    const uint64_t now = app.Now();
    const bool drawControls = overlay && overlay->Usable() && (clear || overlay->HasContent(form));
    if ((drawControls || shoot) && overlay && overlay->Usable()) {
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
        if (overlay->MakeCurrent()) {
            if (drawControls)
                overlay->Draw(form, static_cast<double>(now - state.lastOverlayTime) / 1000.0,
                              clear);
            state.lastOverlayTime = now;
            if (shoot) {
                state.shotWidth = form.ClientWidth();
                state.shotHeight = form.ClientHeight();
                state.shot = ReadBackBuffer(state.shotWidth, state.shotHeight);
            }
        }
        SDL_GL_SwapWindow(window);
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    } else {
        SDL_GL_SwapWindow(window);
    }
    // The last frame of a --bench run counts once rasterised (the context may not be current
    // any more when the run ends).
    if (options.Bench && last) FinishRendering();
    TApplicationAccess::Frames(app)++;
    state.lastSwap = now;
    if (last) form.Close();
}

void SwapBuffers(SDL_Window* dc) {
    if (!dc) return;
    TForm* form = Application().MainForm();
    if (!form || form->Handle() != dc) {
        SDL_GL_SwapWindow(dc);
        return;
    }
    PresentFrame(*form, false);
}

namespace {
std::string programName(int argc, const char* const* argv) {
    std::string name = argc > 0 && argv && argv[0] ? argv[0] : "program";
    return name.substr(name.find_last_of('/') + 1);
}

int runForm(int argc, const char* const* argv, TForm& form) {
    TApplication& app = Application();
    const std::string name = programName(argc, argv);
    TApplicationAccess::State().programName = name;
    TOptions options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const EOptionError& e) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        std::fprintf(stderr,
                     "usage: %s [--frames N] [--screenshot FILE.png] [--offscreen] [--bench] "
                     "[ARGUMENTS...]\n",
                     name.c_str());
        return 2;
    }
    installSignalHandlers();
    try {
        app.Start(form, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        return 1;
    }
    app.Loop();
    int status = app.Finish();
    if (TApplicationAccess::State().startedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (pendingSignal != 0) status = 128 + pendingSignal;
    return status;
}
} // namespace

int ReportFatalError(int argc, const char* const* argv, std::exception_ptr error) {
    std::string text = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "%s: %s\n", programName(argc, argv).c_str(), text.c_str());
    std::fflush(stderr);
    return 1;
}

int Run(int argc, const char* const* argv, TForm& form) {
    try {
        return runForm(argc, argv, form);
    } catch (...) {
        return ReportFatalError(argc, argv, std::current_exception());
    }
}

} // namespace platform
