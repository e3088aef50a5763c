// The passes of the main loop and the frames it shows.
#include "platform/MainLoop.h"

#include "platform/Application.h"
#include "platform/Internal.h"
#include "platform/Overlay.h"
#include "platform/OverlayRenderer.h"
#include "platform/Signals.h"
#include "platform/Video.h"

#include <SDL.h>
#include <algorithm>
#include <vector>

namespace platform {

namespace {
constexpr uint64_t PaintInterval = 250; // ms without a program frame before the loop paints

TPoint ClientCentre(const TForm& form) {
    return ClientToScreen(form, {form.ClientWidth() / 2, form.ClientHeight() / 2});
}
} // namespace

TMainLoop::TMainLoop(TApplication& app, TForm& form, bool realTime)
    : App(app), MainForm(&form), RealTime(realTime), Router(ClientCentre(form)), Sync(form) {
    ControlsOverlay = std::make_unique<TOverlay>(form.Handle());
    // Starting from now rather than 0 gives the program a full PaintInterval to show a frame of
    // its own before the loop paints one.
    LastSwap = App.Now();
    ControlsOverlay->Tick(LastSwap); // the controls' clock starts with the loop
}

// Defined here because the unique_ptr can delete a TOverlay only where the type is complete; the
// header merely declares it.
TMainLoop::~TMainLoop() = default;

bool TMainLoop::FormOpen() const {
    return MainForm && MainForm->HandleAllocated() && !MainForm->CloseRequested();
}

// Present uses MainForm unchecked, so it must not be called after this; SwapBuffers tests Form()
// for null first.
void TMainLoop::End() {
    ControlsOverlay.reset();
    MainForm = nullptr;
}

// A handler may stop the application, so Running is tested again between the stages before the
// form is used further.
void TMainLoop::Step() {
    if (!App.Running()) return;
    TForm& form = *MainForm;
    if (TakeSignal()) {
        form.Close();
        return;
    }
    IdleFinished = true;
    SDL_Event event;
    while (App.Running() && SDL_PollEvent(&event))
        Router.Dispatch(form, ControlsOverlay.get(), Sync, event);
    // Actions queued while the overlay drew run here, outside its ImGui frame. TakeQueued empties
    // the queue first, so an action queued by one of these waits for the next pass.
    if (ControlsOverlay)
        for (auto& action : ControlsOverlay->TakeQueued()) {
            if (!App.Running()) break;
            Guarded(action);
        }
    if (!App.Running()) return;
    Sync.Apply(form);

    Timers.Tick(form, App.Now(), [this](TTimer& timer) {
        Guarded(timer.OnTimer);
        return App.Running();
    });
    if (!App.Running()) return;

    // Gathered before a handler runs: one that adds or removes a component would otherwise change
    // the list ForEach is walking.
    std::vector<TApplicationEvents*> idlers;
    ForEach<TApplicationEvents>(form, [&idlers](TApplicationEvents& e) { idlers.push_back(&e); });
    bool done = true;
    for (TApplicationEvents* idler : idlers) {
        if (!idler->OnIdle || !App.Running()) continue;
        // Stays true if the handler throws before setting it. One false makes the whole pass
        // unfinished: true, false, true gives false.
        bool handlerDone = true;
        Guarded([&] { idler->OnIdle(handlerDone); });
        done = done && handlerDone;
    }
    IdleFinished = done;
    if (done && App.Running() && App.Now() - LastSwap >= PaintInterval) Present(true);
    if (App.Running()) Sync.Apply(form);
}

void TMainLoop::WaitForWork() {
    if (!MainForm || !App.Running() || !RealTime) return;
    const uint64_t now = App.Now();
    // With LastSwap 1000, now 1040 and a timer due at 1090 the wait is 50 ms. Without a timer the
    // 210 ms left are cut to 100, so Step soon polls TakeSignal again.
    uint64_t wake = LastSwap + PaintInterval;
    if (const auto due = Timers.NextDue(*MainForm)) wake = std::min(wake, *due);
    const uint64_t wait = wake > now ? std::min<uint64_t>(wake - now, 100) : 0;
    // The null pointer leaves the event in SDL's queue for the next Step to poll.
    if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
}

void TMainLoop::Present(bool clear) {
    TForm& form = *MainForm;
    const TOptions& options = App.Options();
    SDL_Window* window = form.Handle();
    // FrameCount does not include this frame yet: with --frames 3 the third call finds 2, and 2 +
    // 1 >= 3.
    const bool last = options.Frames > 0 && FrameCount + 1 >= static_cast<uint64_t>(options.Frames);
    const bool shoot = !options.Screenshot.empty() && (last || options.Frames == 0);
    TOverlay* overlay = ControlsOverlay.get();
    const uint64_t now = App.Now();
    const bool drawControls = overlay && overlay->Usable() && (clear || overlay->HasContent(form));
    if ((drawControls || shoot) && overlay && overlay->Usable()) {
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
        if (overlay->BeginFrame()) {
            const double seconds = overlay->Tick(now);
            if (drawControls) overlay->Draw(form, seconds, clear);
            // Read after the controls are drawn and before the swap, which leaves the back
            // buffer's content undefined.
            if (shoot) {
                Shot.Width = form.ClientWidth();
                Shot.Height = form.ClientHeight();
                Shot.Pixels = ReadBackBuffer(Shot.Width, Shot.Height);
            }
            overlay->EndFrame();
        }
        SDL_GL_SwapWindow(window);
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    } else {
        SDL_GL_SwapWindow(window);
    }
    // The last frame of a --bench run counts once rasterised (the context may not be current
    // any more when the run ends); so does each frame when the program's ways are timed apart.
    if (options.Bench && last) FinishRendering();
    App.TimeBenchFrame();
    ++FrameCount;
    LastSwap = now;
    if (last) form.Close();
}

void SwapBuffers(SDL_Window* dc) {
    if (!dc) return;
    TMainLoop* loop = Application().MainLoop();
    TForm* form = loop ? loop->Form() : nullptr;
    if (!form || form->Handle() != dc) {
        SDL_GL_SwapWindow(dc);
        return;
    }
    loop->Present(false);
}

} // namespace platform
