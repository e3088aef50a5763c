// Window-system events to the form's events: keys to virtual keys and characters, mouse buttons
// and wheel notches, and the choice between the form and the controls overlay.
#include "platform/Events.h"

#include "platform/FileBrowser.h"
#include "platform/Internal.h"
#include "platform/Overlay.h"
#include "platform/System.h"
#include "platform/WindowSync.h"

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Turns SDL events into calls of the form's handlers or of the overlay. Dispatch picks a method by
// event type, and the helpers ahead of it translate keys, modifiers, buttons and UTF-8 text. A
// modal overlay keeps keys, text, motion, presses and the wheel from the form, while a button
// pressed on the form still brings its release there. Motion and button events go through MouseAt
// first, because the wheel code relies on the position it stores. Buttons and FormButtons carry
// the pressed state from one event to the next.
uint16_t VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint16_t>(key - SDLK_a + 'A');
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint16_t>(key);
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint16_t>(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    default:
        return 0;
    }
}

// The character a key gives that produces no text event: control characters.
char ControlCharacter(SDL_Keycode key, uint16_t mod) {
    switch (key) {
    case SDLK_ESCAPE:
        return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    default:
        break;
    }
    // Ctrl with a letter gives its place in the alphabet: Ctrl+C is 'c' - 'a' + 1 = 3.
    if ((mod & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z)
        return static_cast<char>(key - SDLK_a + 1);
    return 0;
}

// Holds keyboard modifiers only; mouse handlers OR in Buttons, whose ss* bits do not overlap
// these.
TShiftState ShiftOf(uint16_t mod) {
    TShiftState shift = 0;
    if (mod & KMOD_SHIFT) shift |= ssShift;
    if (mod & KMOD_CTRL) shift |= ssCtrl;
    if (mod & KMOD_ALT) shift |= ssAlt;
    return shift;
}

// On false, button and bit are left unset, so the caller must return without reading them.
bool ButtonOf(uint8_t sdlButton, TMouseButton& button, unsigned& bit) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        button = mbLeft, bit = ssLeft;
        return true;
    case SDL_BUTTON_RIGHT:
        button = mbRight, bit = ssRight;
        return true;
    case SDL_BUTTON_MIDDLE:
        button = mbMiddle, bit = ssMiddle;
        return true;
    default:
        return false;
    }
}

// Code points of UTF-8 text; malformed bytes are skipped.
std::vector<uint32_t> CodePoints(const char* text) {
    std::vector<uint32_t> points;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        uint32_t c = *s;
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a character, such as a stray continuation byte.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        ++s;
        if (extra < 0) continue;
        // Strips the length bits from the lead byte. For C3 A9, extra is 1 and the mask 1F,
        // leaving 3; the loop then makes (3 << 6) | 29 hex = E9 hex, which is 233.
        if (extra > 0) c &= 0x3Fu >> extra;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++s) {
            // A bad byte is not consumed, so the outer loop tries it again as a lead byte. The
            // terminating zero fails this test too, which keeps a cut-off sequence from running
            // past the end of the text.
            if ((*s & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (*s & 0x3F);
        }
        if (ok) points.push_back(c);
    }
    return points;
}

} // namespace

void TEventRouter::Dispatch(TForm& form, TOverlay* overlay, TWindowSync& sync,
                            const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        form.Close();
        break;
    case SDL_WINDOWEVENT:
        Window(form, overlay, sync, event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Key(form, overlay, event.key);
        break;
    case SDL_TEXTINPUT:
        Text(form, overlay, event.text);
        break;
    case SDL_MOUSEMOTION:
        MouseMotion(form, overlay, event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        MouseButton(form, overlay, event.button);
        break;
    case SDL_MOUSEWHEEL:
        MouseWheel(form, overlay, event.wheel);
        break;
    default:
        break;
    }
}

// Moves the virtual cursor and the overlay's mouse together, and returns the client point. It runs
// even while the overlay is modal, since the dialog needs the mouse as well.
TPoint TEventRouter::MouseAt(const TForm& form, TOverlay* overlay, int x, int y) {
    const TPoint p{x, y};
    MouseClient = p;
    VirtualCursor = ClientToScreen(form, p);
    if (overlay) overlay->MouseMoved(p);
    return p;
}

void TEventRouter::Window(TForm& form, TOverlay* overlay, TWindowSync& sync,
                          const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        form.Close();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The new size is stored before sync is told of it, and the children are laid out before
        // OnResize, so the handler sees final sizes.
        form.SetClientSize(e.data1, e.data2);
        sync.Took(form);
        form.Realign();
        Guarded(form.OnResize);
        break;
    case SDL_WINDOWEVENT_MOVED:
        // SDL reports the client area's corner, while Left and Top are the frame's: a window moved
        // to 100, 100 gives Left 96 and Top 70.
        form.Left = e.data1 - FrameLeft;
        form.Top = e.data2 - FrameTop;
        sync.Took(form);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        if (overlay) overlay->MouseLeft();
        break;
    default:
        break;
    }
}

void TEventRouter::Key(TForm& form, TOverlay* overlay, const SDL_KeyboardEvent& e) {
    // Read before the overlay gets the key, so that if handling it changes the modal state, this
    // event still goes where it was headed.
    const bool modal = overlay && overlay->Modal();
    const bool down = e.type == SDL_KEYDOWN;
    const TShiftState shift = ShiftOf(e.keysym.mod);
    if (overlay) overlay->Key(e.keysym.scancode, down, shift);
    if (modal) {
        if (down && e.keysym.sym == SDLK_ESCAPE && overlay->Browser)
            overlay->Browser->Cancel(); // as the dialog's Cancel button
        return;
    }
    uint16_t key = VirtualKey(e.keysym.sym);
    if (!down) {
        // A key without a virtual code gives 0 and raises neither OnKeyDown nor OnKeyUp, though it
        // may still produce text.
        if (key && form.OnKeyUp) Guarded([&] { form.OnKeyUp(key, shift); });
        return;
    }
    if (key && form.OnKeyDown) Guarded([&] { form.OnKeyDown(key, shift); });
    // Taken from the event rather than from key, so an OnKeyDown handler that changes key does not
    // change the character.
    char c = ControlCharacter(e.keysym.sym, e.keysym.mod);
    if (c && form.OnKeyPress) Guarded([&] { form.OnKeyPress(c); });
}

void TEventRouter::Text(TForm& form, TOverlay* overlay, const SDL_TextInputEvent& e) {
    if (overlay && overlay->Modal()) {
        overlay->Text(e.text);
        return;
    }
    for (uint32_t point : CodePoints(e.text)) {
        // OnKeyPress takes a single char, so code points from 256 up are dropped. The handler is
        // tested on each pass because an earlier call may have cleared it.
        if (point >= 256 || !form.OnKeyPress) continue;
        char c = static_cast<char>(point);
        Guarded([&] { form.OnKeyPress(c); });
    }
}

void TEventRouter::MouseMotion(TForm& form, TOverlay* overlay, const SDL_MouseMotionEvent& e) {
    const bool modal = overlay && overlay->Modal();
    const TPoint p = MouseAt(form, overlay, e.x, e.y);
    if (modal) return;
    // While a button pressed on the form is held, FormButtons is nonzero and moves reach the form
    // even over a control, so a drag is not broken off. SDL's motion event has no modifiers, hence
    // the separate query.
    if ((FormButtons || !(overlay && overlay->Hit(form, p))) && form.OnMouseMove)
        Guarded([&] { form.OnMouseMove(ShiftOf(SDL_GetModState()) | Buttons, p.X, p.Y); });
}

void TEventRouter::MouseButton(TForm& form, TOverlay* overlay, const SDL_MouseButtonEvent& e) {
    const bool modal = overlay && overlay->Modal();
    TMouseButton button;
    unsigned bit;
    if (!ButtonOf(e.button, button, bit)) return;
    const TPoint p = MouseAt(form, overlay, e.x, e.y);
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    // Updated before shift is built: a press includes its own button and a release does not. Ctrl
    // with the left button gives 4 | 8 = 12 on the press and 4 on the release.
    if (down)
        Buttons |= bit;
    else
        Buttons &= ~bit;
    const TShiftState shift = ShiftOf(SDL_GetModState()) | Buttons;
    if (down) {
        // A modal state implies a non-null overlay, so the call below needs no further test.
        if (modal || (overlay && overlay->Hit(form, p))) {
            overlay->MouseButton(button, true);
        } else {
            FormButtons |= bit;
            if (form.OnMouseDown) Guarded([&] { form.OnMouseDown(button, shift, p.X, p.Y); });
        }
    } else {
        // The overlay hears of every release, wherever the press went, so it cannot be left
        // holding a button down.
        if (overlay) overlay->MouseButton(button, false);
        // Only a press the form received is matched by OnMouseUp, even if a dialog has opened or
        // the mouse has moved onto a control since.
        if (FormButtons & bit) {
            FormButtons &= ~bit;
            if (form.OnMouseUp) Guarded([&] { form.OnMouseUp(button, shift, p.X, p.Y); });
        }
    }
}

void TEventRouter::MouseWheel(TForm& form, TOverlay* overlay, const SDL_MouseWheelEvent& e) {
    int notches = e.y;
    // A flipped direction means SDL's sign is reversed; negating it restores positive as up.
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches == 0) return;
    // The hit test uses the position MouseAt stored last, as no position is taken from the wheel
    // event.
    if (overlay && (overlay->Modal() || overlay->Hit(form, MouseClient))) {
        overlay->Wheel(notches);
        return;
    }
    const TShiftState shift = ShiftOf(SDL_GetModState()) | Buttons;
    const TPoint at = GetCursorPos();
    bool handled = false;
    if (form.OnMouseWheel)
        Guarded([&] { form.OnMouseWheel(shift, notches * WHEEL_DELTA, at, handled); });
    if (handled) return;
    // One call per notch: with notches at -2, OnMouseWheel gets -240, and if it leaves handled
    // false, OnMouseWheelDown runs twice.
    for (int i = 0; i < std::abs(notches); ++i) {
        bool notchHandled = false;
        auto& handler = notches < 0 ? form.OnMouseWheelDown : form.OnMouseWheelUp;
        if (handler) Guarded([&] { handler(shift, at, notchHandled); });
    }
}

} // namespace platform
