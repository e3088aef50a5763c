// The application object: starts the main form with the common options, hands the passes to its
// main loop, ends the run (destroy event, --screenshot, --bench line) and shows the default error
// report. Floating-point exceptions stay masked, as they are by default on x86-64 (SSE):
// divisions by zero yield infinities, nothing traps.
#include "platform/Application.h"

#include "platform/Forms.h"
#include "platform/Internal.h"
#include "platform/MainLoop.h"
#include "platform/MessageBox.h"
#include "platform/Screenshot.h"
#include "platform/Signals.h"
#include "platform/System.h"
#include "platform/Video.h"
#include "render/MessageBoxHook.h"

#include <SDL.h>
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>

namespace platform {

namespace {
class TRealClock : public TClock {
  public:
    uint64_t Now() override { return SDL_GetTicks64(); }
};
TRealClock RealClock;
// The form's create event is running (see Start).
bool CreateEventRunning = false;

std::string NumberText(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}
} // namespace

TApplication& Application() {
    static TApplication* application = new TApplication; // lives until the process ends
    return *application;
}

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

void TApplication::Terminate() {
    TerminateRequested = true;
}

uint64_t TApplication::FramesDrawn() const {
    return CurrentLoop ? CurrentLoop->FramesDrawn() : 0;
}

TForm* TApplication::MainForm() const {
    return CurrentLoop ? CurrentLoop->Form() : nullptr;
}

void TApplication::SetClock(TClock* c) {
    Clock = c;
}

uint64_t TApplication::Now() {
    return (Clock ? Clock : &RealClock)->Now();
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

void TApplication::TimeBenchWays(std::vector<std::string> names, std::function<size_t()> current) {
    BenchWays.clear();
    for (std::string& name : names)
        BenchWays.push_back({std::move(name)});
    CurrentBenchWay = std::move(current);
    LastFrameEnd = 0;
}

void TApplication::TimeBenchFrame() {
    if (!RunOptions.Bench || BenchWays.empty() || !CurrentBenchWay) return;
    // The frame's time ends once it is rasterised.
    FinishRendering();
    const uint64_t now = PerformanceCounter();
    const size_t way = std::min(CurrentBenchWay(), BenchWays.size() - 1);
    if (LastFrameEnd != 0 && way == LastBenchWay) {
        ++BenchWays[way].Frames;
        BenchWays[way].Ticks += now - LastFrameEnd;
    }
    LastFrameEnd = now;
    LastBenchWay = way;
    const double frequency = static_cast<double>(PerformanceFrequency());
    for (const TBenchWay& w : BenchWays)
        BenchFigures[w.Name] =
            w.Ticks ? static_cast<double>(w.Frames) * frequency / static_cast<double>(w.Ticks)
                    : 0.0;
}

void TApplication::Start(TForm& f, const TOptions& o) {
    RunOptions = o;
    BenchRates.clear();
    TimeBenchWays({}, nullptr);
    TerminateRequested = false;
    StartupFailed = false;
    CurrentLoop.reset();
    if (Title.empty()) Title = o.Program.empty() ? "Application" : o.Program;
    SetMessageBoxTitle(Title);
    SetMessageBoxesOffscreen(o.Offscreen);
    // Rendering support (texture loading) shows its messages through these boxes too. A texture
    // that fails to load during the create event makes the start-up a failed one, as an
    // exception does.
    SetMessageBoxHandler([this](const std::string& text, const std::string& caption) {
        if (CreateEventRunning) StartupFailed = true;
        MessageBox(text, caption);
    });

    InitVideo(o.Offscreen);
    f.CreateHandle();
    CurrentLoop = std::make_unique<TMainLoop>(*this, f, Clock == nullptr);
    f.Realign();

    if (f.OnCreate) {
        CreateEventRunning = true;
        try {
            f.OnCreate();
        } catch (...) {
            StartupFailed = true;
            HandleException(std::current_exception());
        }
        CreateEventRunning = false;
    }
    Guarded(f.OnResize); // the form is shown
    BenchStart = PerformanceCounter();
}

bool TApplication::Running() const {
    return CurrentLoop && CurrentLoop->FormOpen() && !TerminateRequested;
}

void TApplication::Step() {
    if (CurrentLoop) CurrentLoop->Step();
}

void TApplication::Loop() {
    while (Running()) {
        Step();
        if (Running() && CurrentLoop->IdleDone()) CurrentLoop->WaitForWork();
    }
}

int TApplication::Finish() {
    TForm* f = MainForm();
    if (!f) return 0;
    int status = 0;
    const std::string name = RunOptions.Program.empty() ? Title : RunOptions.Program;
    // Frames count once rasterised: the timing ends after the current context's work is done.
    if (RunOptions.Bench) FinishRendering();
    const double seconds = static_cast<double>(PerformanceCounter() - BenchStart) /
                           static_cast<double>(PerformanceFrequency());
    if (f->HandleAllocated()) {
        Guarded(f->OnDestroy);
        const TPicture& shot = CurrentLoop->LastFrame();
        if (!RunOptions.Screenshot.empty()) {
            std::string error;
            if (shot.Pixels.empty()) {
                // With --frames only the last frame is kept: a run closed before it has none.
                const uint64_t frames = FramesDrawn();
                std::string what = "no frame was drawn";
                if (frames > 0) {
                    const int signal = ReceivedSignal();
                    what = std::string("closed") +
                           (signal == SIGTERM  ? " by SIGTERM"
                            : signal == SIGINT ? " by SIGINT"
                                               : "") +
                           " after " + std::to_string(frames) +
                           (RunOptions.Frames > 0 ? " of " + std::to_string(RunOptions.Frames)
                                                  : std::string()) +
                           " frames";
                }
                std::fprintf(stderr, "%s: %s; %s not written\n", name.c_str(), what.c_str(),
                             RunOptions.Screenshot.c_str());
                status = 1;
            } else if (!WritePNG(RunOptions.Screenshot, shot.Width, shot.Height, shot.Pixels,
                                 error)) {
                std::fprintf(stderr, "%s: cannot write %s: %s\n", name.c_str(),
                             RunOptions.Screenshot.c_str(), error.c_str());
                status = 1;
            }
        }
        // Off-screen nobody saw the report but the script that started the program.
        if (RunOptions.Offscreen && StartupFailed) status = 1;
    }
    CurrentLoop->End(); // the overlay goes before the window
    f->DestroyHandle();
    if (RunOptions.Bench) {
        const uint64_t frames = FramesDrawn();
        const double fps = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
        std::string line = "{\"frames\":" + std::to_string(frames) +
                           ",\"seconds\":" + NumberText(seconds) + ",\"fps\":" + NumberText(fps);
        std::map<std::string, double> figures = BenchFigures;
        for (const auto& [key, perFrame] : BenchRates)
            figures[key] = perFrame * fps;
        for (const auto& [key, value] : figures)
            line += "," + JsonString(key) + ":" + NumberText(value);
        std::printf("%s}\n", line.c_str());
        std::fflush(stdout);
    }
    TimeBenchWays({}, nullptr); // the ways' function belongs to the form
    return status;
}

} // namespace platform
