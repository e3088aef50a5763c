// The controls overlay: a Dear ImGui context drawn over the program's frame. It draws in the
// program's context when that is current on the form's window, with every piece of GL state its
// drawing touches saved before and put back after (bound programs, textures, lighting, matrices,
// viewport, buffers), so that a frame costs no switch between contexts; otherwise, and when the
// program's state cannot be saved, in a GL context of the layer's own on the window.
// Input reaches the overlay from the loop, which decides what the form gets and what the
// controls get.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/OverlayRenderer.h"

#include <SDL.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct ImGuiContext;

namespace platform {

class TFileBrowser;

class TOverlay {
  public:
    explicit TOverlay(SDL_Window* window);
    ~TOverlay();
    TOverlay(const TOverlay&) = delete;
    TOverlay& operator=(const TOverlay&) = delete;

    // False when no GL context could be made for it (nothing is drawn then).
    bool Usable() const { return Context != nullptr; }
    // The overlay is drawing in the program's context now.
    bool Borrowing() const { return Target == &Borrowed; }
    // The overlay that is drawing now, for the controls' Draw.
    static TOverlay* Current() { return Drawing; }

    // Input. Positions are client coordinates.
    void MouseMoved(TPoint client);
    void MouseLeft();
    void MouseButton(TMouseButton button, bool down);
    void Wheel(int notches);
    void Key(SDL_Scancode scancode, bool down, unsigned shift);
    void Text(const char* utf8);

    // A pop-up menu or a dialog is open: all input goes to the overlay.
    bool Modal() const;
    // The point lies on a control the overlay draws (a GL surface panel is not one).
    bool Hit(const TForm& form, TPoint client) const;
    // Something to draw: visible controls, an open menu or a dialog.
    bool HasContent(const TForm& form) const;

    // Chooses the context a frame of the overlay draws with: the program's when it is current on
    // the window (its state is set aside until EndFrame), else the overlay's own, made current
    // (the caller restores the previous one). False when there is none.
    bool BeginFrame();
    // Puts the program's state back after a frame drawn in its context.
    void EndFrame();
    // The time of the frame being shown (ms on the application's clock); returns the seconds
    // since the previous one, by which the controls' timing (hints, double clicks) advances.
    double Tick(uint64_t now);
    // Draws the controls over the back buffer, between BeginFrame and EndFrame; clear paints the
    // form's colour first.
    void Draw(TForm& form, double deltaSeconds, bool clear);

    // For controls while drawing: a click to deliver after the frame, and picture textures.
    void Queue(std::function<void()> action) { Queued.push_back(std::move(action)); }
    std::vector<std::function<void()>> TakeQueued();
    void* Texture(const void* owner, uint64_t version, const TPicture& picture);

    // The open-file dialog being shown, if any.
    TFileBrowser* Browser = nullptr;

  private:
    void DrawPopups(TWinControl& control);
    struct TResources;
    // Deletes the objects (their context current) / forgets them (their context may be gone).
    void Release(TResources& resources);
    void Forget(TResources& resources);
    SDL_Window* Window;
    SDL_GLContext Context = nullptr; // the overlay's own
    ImGuiContext* GuiContext = nullptr;
    struct TTexture {
        unsigned Name = 0;
        uint64_t Version = 0;
        bool Used = false;
    };
    // The GL objects the overlay keeps in one context.
    struct TResources {
        SDL_GLContext Context = nullptr;
        TOverlayContextInfo Info;
        unsigned FontTexture = 0;
        std::map<const void*, TTexture> Textures;
        TOverlayCache Cache;
    };
    // Those in the overlay's own context, and those in the program's context it last drew in.
    // The latter are forgotten, not deleted, when the overlay moves to another context: the one
    // they lie in may be gone, and they go with it.
    TResources Own, Borrowed;
    TResources* Target = nullptr; // those of the frame being drawn
    std::unique_ptr<TBorrowedState> ProgramState;
    // Changes whenever a texture the draw data may use is made or deleted, or the context drawn
    // in changes.
    uint64_t TextureGeneration = 0;
    // Controls that stay the same from frame to frame are shown from the cache: the second frame
    // whose draw data has the key of the last one is Checked, and its pixels Kept when they do
    // not depend on the program's frame below; later frames alike show the kept pixels.
    std::vector<uint8_t> FrameKey, LastKey; // FrameKey: storage for the frame's
    bool Checked = false, Kept = false;
    std::vector<TOverlayPiece> Outside; // drawn again, then the kept pixels over them
    std::vector<std::function<void()>> Queued;
    // Buttons pressed since the last frame: a press and release between two frames still counts.
    bool ButtonDown[3] = {}, ButtonPressed[3] = {};
    uint64_t LastTime = 0; // of the last frame shown
    static TOverlay* Drawing;
};

} // namespace platform
