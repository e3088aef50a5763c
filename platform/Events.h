// Routes the window system's events to the form's events or to the controls overlay: keys to
// virtual keys and characters, mouse buttons and wheel notches. Keeps the mouse state between
// events and the virtual cursor that stands in for the real one off-screen.
#pragma once

#include "platform/Forms.h"

#include <SDL.h>

namespace platform {

class TOverlay;
class TWindowSync;

class TEventRouter {
  public:
    // The virtual cursor starts at cursor (screen coordinates).
    explicit TEventRouter(TPoint cursor) : VirtualCursor(cursor) {}

    // Delivers one event to the form or the overlay (null: the form gets everything); the user's
    // moves and resizes of the window reach sync.
    void Dispatch(TForm& form, TOverlay* overlay, TWindowSync& sync, const SDL_Event& event);

    // The virtual cursor, in screen coordinates: it follows the mouse events and SetCursorPos.
    TPoint Cursor() const { return VirtualCursor; }
    void MoveCursor(TPoint screen) { VirtualCursor = screen; }

  private:
    void Window(TForm& form, TOverlay* overlay, TWindowSync& sync, const SDL_WindowEvent& event);
    void Key(TForm& form, TOverlay* overlay, const SDL_KeyboardEvent& event);
    void Text(TForm& form, TOverlay* overlay, const SDL_TextInputEvent& event);
    void MouseMotion(TForm& form, TOverlay* overlay, const SDL_MouseMotionEvent& event);
    void MouseButton(TForm& form, TOverlay* overlay, const SDL_MouseButtonEvent& event);
    void MouseWheel(TForm& form, TOverlay* overlay, const SDL_MouseWheelEvent& event);
    // The mouse is at a client point: the cursor and the overlay follow it.
    TPoint MouseAt(const TForm& form, TOverlay* overlay, int x, int y);

    // Mouse buttons (ss* bits) pressed on the form itself; their moves and releases go to it.
    unsigned FormButtons = 0;
    unsigned Buttons = 0;
    TPoint VirtualCursor;
    TPoint MouseClient{-1, -1}; // last mouse position in the client area
};

} // namespace platform
