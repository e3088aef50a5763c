// The controls overlay: a Dear ImGui context and a GL context of the layer's own on the form's
// window. The controls are drawn over the program's frame with this context, so the program's GL
// state (bound programs, textures, lighting, matrices, viewport, buffers) is never touched.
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

    // Makes the overlay's context current on the window (the caller restores the previous one).
    bool MakeCurrent();
    // The time of the frame being shown (ms on the application's clock); returns the seconds
    // since the previous one, by which the controls' timing (hints, double clicks) advances.
    double Tick(uint64_t now);
    // Draws the controls over the back buffer, with the overlay's context current; clear paints
    // the form's colour first.
    void Draw(TForm& form, double deltaSeconds, bool clear);

    // For controls while drawing: a click to deliver after the frame, and picture textures.
    void Queue(std::function<void()> action) { Queued.push_back(std::move(action)); }
    std::vector<std::function<void()>> TakeQueued();
    void* Texture(const void* owner, uint64_t version, const TPicture& picture);

    // The open-file dialog being shown, if any.
    TFileBrowser* Browser = nullptr;

  private:
    void DrawPopups(TWinControl& control);
    SDL_Window* Window;
    SDL_GLContext Context = nullptr;
    ImGuiContext* GuiContext = nullptr;
    unsigned FontTexture = 0;
    struct TTexture {
        unsigned Name = 0;
        uint64_t Version = 0;
        bool Used = false;
    };
    std::map<const void*, TTexture> Textures;
    uint64_t TextureGeneration = 0; // changes whenever a picture texture is made or deleted
    // Controls that stay the same from frame to frame are shown from the cache: the second frame
    // whose draw data has the key of the last one is Checked, and its pixels Kept when they do
    // not depend on the program's frame below; later frames alike show the kept pixels.
    std::vector<uint8_t> LastKey;
    bool Checked = false, Kept = false;
    TOverlayCache Cache;
    std::vector<TOverlayPiece> Outside; // drawn again over the kept pixels
    std::vector<std::function<void()>> Queued;
    // Buttons pressed since the last frame: a press and release between two frames still counts.
    bool ButtonDown[3] = {}, ButtonPressed[3] = {};
    uint64_t LastTime = 0; // of the last frame shown
    static TOverlay* Drawing;
};

} // namespace platform
