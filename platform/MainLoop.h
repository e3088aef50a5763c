// The main loop of the form the application shows; its passes are described in Application.h.
// It owns what it keeps between passes: the mouse state and the virtual cursor, what the window
// shows, the timers' schedule, the idle state, the frame count and the last frame kept for
// --screenshot. It holds the controls overlay, which keeps its own state.
#pragma once

#include "platform/Controls.h"
#include "platform/Events.h"
#include "platform/Forms.h"
#include "platform/TimerQueue.h"
#include "platform/WindowSync.h"

#include <cstdint>
#include <memory>

namespace platform {

class TApplication;
class TOverlay;

class TMainLoop {
  public:
    // Runs form, whose window exists, for app; realTime: the clock is the real one, so the loop
    // may wait for events.
    TMainLoop(TApplication& app, TForm& form, bool realTime);
    ~TMainLoop();
    TMainLoop(const TMainLoop&) = delete;
    TMainLoop& operator=(const TMainLoop&) = delete;

    // The form shown; null once the loop has ended.
    TForm* Form() const { return MainForm; }
    // The form is shown and nobody asked to close it.
    bool FormOpen() const;
    // The controls overlay; null once the loop has ended.
    TOverlay* Overlay() const { return ControlsOverlay.get(); }

    // One pass; never waits.
    void Step();
    // Every idle handler of the last pass left Done true.
    bool IdleDone() const { return IdleFinished; }
    // Waits (real clock only) until an event arrives or the next timer or paint is due.
    void WaitForWork();

    // Shows a frame on the form's window: the overlay over what the program drew (clear: over
    // the form's colour, for frames the loop paints itself), the frame count, --frames and
    // --screenshot.
    void Present(bool clear);
    // Frames shown since the loop began.
    uint64_t FramesDrawn() const { return FrameCount; }
    // The last frame kept for --screenshot; empty when none was.
    const TPicture& LastFrame() const { return Shot; }

    // The mouse state and the virtual cursor.
    TEventRouter& Events() { return Router; }
    const TEventRouter& Events() const { return Router; }

    // Ends the loop: the overlay goes (before the form's window does) and the form is forgotten.
    void End();

  private:
    TApplication& App;
    TForm* MainForm;
    bool RealTime;
    std::unique_ptr<TOverlay> ControlsOverlay;
    TEventRouter Router;
    TWindowSync Sync;
    TTimerQueue Timers;
    bool IdleFinished = true;
    uint64_t FrameCount = 0;
    uint64_t LastSwap = 0; // clock time of the last frame shown
    TPicture Shot;         // RGBA, top row first
};

} // namespace platform
