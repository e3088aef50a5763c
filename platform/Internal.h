// The layer's own shared state, seen by its units only (not part of the programs' interface).
#pragma once

#include "platform/Application.h"
#include "platform/Forms.h"

#include <SDL.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class TOverlay;

// True when the video driver draws nowhere visible (off-screen or dummy): no real cursor or
// display exists.
inline bool OffscreenDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// Calls f for every component of type T owned by control or by its child containers.
template <class T> void forEach(TWinControl& control, const std::function<void(T&)>& f) {
    for (const auto& component : control.Components()) {
        if (auto* t = dynamic_cast<T*>(component.get())) f(*t);
        if (auto* child = dynamic_cast<TWinControl*>(component.get())) forEach<T>(*child, f);
    }
}

struct TApplication::TState {
    std::unique_ptr<TOverlay> overlay;
    // Clicks and menu choices seen while the overlay drew; delivered by the loop.
    std::vector<std::function<void()>> queued;
    // What the window shows now, to notice the program's changes.
    std::string appliedCaption;
    TRect appliedBounds;
    // Mouse buttons (ss* bits) pressed on the form itself; their moves and releases go to it.
    unsigned formButtons = 0;
    unsigned buttons = 0;
    // The virtual cursor, in screen coordinates, when there is no real one.
    TPoint cursor;
    TPoint mouseClient{-1, -1}; // last mouse position in the client area
    uint64_t lastOverlayTime = 0;
    std::string programName;
    uint64_t lastSwap = 0; // clock time of the last frame shown
    bool swappedOnce = false;
    bool idleDone = true;
    int modalDepth = 0;
    uint64_t benchStart = 0;
    // The last frame shown, kept for --screenshot (RGBA, top row first).
    std::vector<uint8_t> shot;
    int shotWidth = 0, shotHeight = 0;
    bool startedVideo = false;
    // An exception left the create event (reported by the default error report).
    bool startupFailed = false;
};

// Access to the private parts of the application, forms and timers for the layer's units.
class TApplicationAccess {
  public:
    static TApplication::TState& State() { return *Application().state; }
    static uint64_t& Frames(TApplication& app) { return app.frames; }
    static bool ClockReplaced(TApplication& app) { return app.clock != nullptr; }
    static TForm*& Form(TApplication& app) { return app.form; }
    static SDL_Window*& Window(TForm& form) { return form.window; }
    static bool& CloseRequested(TForm& form) { return form.closeRequested; }
    static bool& Armed(TTimer& t) { return t.armed; }
    static int& ArmedInterval(TTimer& t) { return t.armedInterval; }
    static uint64_t& Due(TTimer& t) { return t.due; }
};

// Calls f, showing any exception it raises with the default error report.
void Guarded(const std::function<void()>& f);

// The client point under the screen point, for the form's window.
TPoint ScreenToClient(const TForm& form, TPoint screen);
TPoint ClientToScreen(const TForm& form, TPoint client);

// Shows a frame on the form's window: the overlay over what the program drew (clear: over the
// form's colour, for frames the layer paints itself), the frame count, --frames, --screenshot.
void PresentFrame(TForm& form, bool clear);

// Dispatches one window-system event to the form or the overlay.
void DispatchEvent(TForm& form, const SDL_Event& event);

// Forgets a form that is destroyed while the application still shows it: its window goes, its
// destroy event does not run (the form's handlers are gone already).
void DetachForm(TForm& form);

// Waits (real clock only) until an event arrives or the next timer or paint is due.
void WaitForWork();

} // namespace platform
