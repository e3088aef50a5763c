// The application: opens the main form's window, runs its main loop (platform/MainLoop.h: events,
// timers, idle processing, frames) and reports errors; it holds the common options. A program is
// its form's event handlers:
//
//     int main(int argc, char** argv) {
//         return platform::RunProgram<TGLForm>(argc, argv); // the form sets sizes, caption,
//     }                                                     // controls and handlers
//
// The main loop, one pass (Step):
//   1. every pending window-system event is dispatched to the form or to its controls;
//      clicks on controls and menu items are delivered here, never from inside SwapBuffers;
//   2. every enabled timer whose time has come fires once (a late timer fires once, not once per
//      missed interval, and is then due Interval ms after now);
//   3. the idle handlers (TApplicationEvents::OnIdle) run with Done = true; if every handler
//      leaves Done true the loop waits for the next event or timer, otherwise the next pass
//      follows at once, so frames follow one another. When the program has shown no frame for
//      250 ms and is idle, the layer paints one itself (the form's Color and the controls), so
//      that controls and dialogs stay usable and --frames ends even if the program never draws.
// Times come from a TClock that tests replace; with a replaced clock Step never waits.
//
// Exceptions that escape a handler are shown by the default error report (a message box with the
// application's title as caption and the exception text, with a full stop appended when the text
// does not end in one) and the program goes on, as after an error in the create handler.
#pragma once

#include "platform/Options.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform {

class TForm;
class TMainLoop;

// Milliseconds from an arbitrary origin; never goes backwards.
class TClock {
  public:
    virtual ~TClock() = default;
    virtual uint64_t Now() = 0;
};

// A clock that moves only when told to; for tests.
class TManualClock : public TClock {
  public:
    uint64_t Now() override { return Time; }
    void Advance(uint64_t ms) { Time += ms; }
    uint64_t Time = 0;
};

class TApplication {
  public:
    // Caption of the default error report and of ShowMessage; the program's name unless the
    // program sets another before Run.
    std::string Title;

    // --bench: the application times the frames (from the form being shown until the last frame
    // is rasterised) and writes the line; the program only reports what it draws.
    // Figures added to the line as they stand, e.g. BenchFigures["terrain_faces"] = 32768.
    std::map<std::string, double> BenchFigures;
    // Work per frame: the line shows each multiplied by the frames per second, e.g.
    // BenchRates["mtris_per_s"] = millions of triangles per frame. Cleared by Start.
    std::map<std::string, double> BenchRates;
    // For a program that draws its scene in more than one way: the figure names of the ways, and
    // which of them (an index into names) the frame being shown was drawn in. Each way's frames
    // are timed apart, each from the end of the frame before, once rasterised; a frame drawn
    // just after a change of way is not counted. After every frame BenchFigures holds each way's
    // frames per second under its name. Start forgets the ways.
    void TimeBenchWays(std::vector<std::string> names, std::function<size_t()> current);

    const TOptions& Options() const { return RunOptions; }
    // The program's positional arguments.
    const std::vector<std::string>& Arguments() const { return RunOptions.Arguments; }

    // Ends the program after the handler that called it returns; the form's destroy event runs.
    void Terminate();
    bool Terminated() const { return TerminateRequested; }

    // Frames swapped through SwapBuffers since start.
    uint64_t FramesDrawn() const;

    // Replaces the clock (nullptr: the real clock). Set before Start.
    void SetClock(TClock* clock);
    uint64_t Now();

    // The default error report for the exception being handled (or e).
    void ShowException(const std::exception& e);
    void HandleException(std::exception_ptr e);

    // --- The loop, in pieces (Run does all of it; tests call the pieces) ---

    // Opens the form's window with the options and runs its create event. A failure of the
    // window system raises std::runtime_error with a one-line message; an exception from the
    // create event is reported and the form stays open.
    void Start(TForm& form, const TOptions& options);
    // One pass of the main loop (see above); never waits.
    void Step();
    // Runs passes until the form closes or the application terminates, waiting for events when
    // idle processing is done.
    void Loop();
    // True from Start until the form was closed, the application terminated or --frames reached.
    bool Running() const;
    // Runs the form's destroy event, writes the --screenshot, destroys the window, prints the
    // --bench line (stdout); returns 0, or 1 when the screenshot could not be written (or no
    // frame was ever shown), with one line on stderr, or off-screen when an exception left the
    // create event or a texture failed to load in it (a rendering-support message).
    int Finish();

    TForm* MainForm() const;
    // The loop of the form shown since the last Start (the layer's own type; null before the
    // first Start). It stays after Finish, without a form.
    TMainLoop* MainLoop() const { return CurrentLoop.get(); }

    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

  private:
    TOptions RunOptions;
    TClock* Clock = nullptr;
    bool TerminateRequested = false;
    // An exception left the create event (reported by the default error report).
    bool StartupFailed = false;
    uint64_t BenchStart = 0; // performance counter when the form was shown
    // The ways timed apart (TimeBenchWays).
    struct TBenchWay {
        std::string Name;
        uint64_t Frames = 0;
        uint64_t Ticks = 0;
    };
    std::vector<TBenchWay> BenchWays;
    std::function<size_t()> CurrentBenchWay;
    size_t LastBenchWay = 0;
    uint64_t LastFrameEnd = 0; // performance counter when the last timed frame was rasterised
    friend class TMainLoop;
    // A frame was shown: counts it for its way.
    void TimeBenchFrame();
    std::unique_ptr<TMainLoop> CurrentLoop;
};

// The one application object of the process.
TApplication& Application();

// Parses the options (the common ones and the form's ProgramOptions), opens the form and runs the
// loop until the form closes; returns the exit status: 0 after a normal close (also after
// --frames N, and after --help, which prints the help text and opens nothing), 1 when no display
// can be opened (one line on stderr naming --offscreen) or the window cannot be made or the
// screenshot not written, also 1 off-screen when an error left the create event (the program's
// start-up, or the model named on its command line, failed with a message), 2 for a malformed
// command line, and 128 + the signal after SIGTERM or SIGINT. A termination signal closes the form
// as the user would; a program that does not get back to its loop within a second (busy loading)
// ends at once. No exception leaves Run: one that escapes the loop is written to stderr, status 1.
int Run(int argc, const char* const* argv, TForm& form);
inline int Run(int argc, char** argv, TForm& form) {
    return Run(argc, const_cast<const char* const*>(argv), form);
}

// Writes "PROGRAM: TEXT" for an exception that would end the program; returns 1.
int ReportFatalError(int argc, const char* const* argv, std::exception_ptr error);

// A program's whole main(): constructs its main form and runs it, with title as the
// application's Title when given. Nothing escapes, not even an exception from the form's
// constructor.
template <class TMainForm> int RunProgram(int argc, char** argv, const char* title = nullptr) {
    const char* const* args = const_cast<const char* const*>(argv);
    try {
        if (title) Application().Title = title;
        TMainForm form;
        return Run(argc, args, form);
    } catch (...) {
        return ReportFatalError(argc, args, std::current_exception());
    }
}

// Shows the frame drawn on dc (the form's DC, also when drawn through a GL surface panel): draws
// the controls overlay over it without disturbing the program's GL state (the overlay has a GL
// context of its own on the same window), counts the frame for --frames, keeps the frame for
// --screenshot, then swaps. Call it with the program's context current. A window that is not the
// form's is just swapped.
void SwapBuffers(SDL_Window* dc);

} // namespace platform
