// Window-system events to the form's events: keys to virtual keys and characters, mouse buttons
// and wheel notches, and the choice between the form and the controls overlay.
#include "platform/FileBrowser.h"
#include "platform/Internal.h"
#include "platform/Overlay.h"
#include "platform/System.h"

#include <SDL.h>
#include <cstdlib>

namespace platform {

namespace {

uint16_t virtualKey(SDL_Keycode key) {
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
char controlCharacter(SDL_Keycode key, uint16_t mod) {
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
    if ((mod & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z)
        return static_cast<char>(key - SDLK_a + 1);
    return 0;
}

TShiftState shiftOf(uint16_t mod) {
    TShiftState shift = 0;
    if (mod & KMOD_SHIFT) shift |= ssShift;
    if (mod & KMOD_CTRL) shift |= ssCtrl;
    if (mod & KMOD_ALT) shift |= ssAlt;
    return shift;
}

bool mouseButton(uint8_t sdlButton, TMouseButton& button, unsigned& bit) {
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
std::vector<uint32_t> codePoints(const char* text) {
    std::vector<uint32_t> points;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        uint32_t c = *s;
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        ++s;
        if (extra < 0) continue;
        if (extra > 0) c &= 0x3Fu >> extra;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++s) {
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

void DispatchEvent(TForm& form, const SDL_Event& e) {
    TApplication::TState& state = TApplicationAccess::State();
    TOverlay* overlay = state.overlay.get();
    const bool modal = overlay && overlay->Modal();
    auto hitsControl = [&](TPoint p) { return overlay && overlay->Hit(form, p); };
    auto mouseAt = [&](int x, int y) {
        const TPoint p{x, y};
        state.mouseClient = p;
        state.cursor = ClientToScreen(form, p);
        if (overlay) overlay->MouseMoved(p);
        return p;
    };
    switch (e.type) {
    case SDL_QUIT:
        form.Close();
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            form.Close();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            form.SetClientSize(e.window.data1, e.window.data2);
            state.appliedBounds = {form.Left, form.Top, form.Width, form.Height};
            form.Realign();
            Guarded(form.OnResize);
            break;
        case SDL_WINDOWEVENT_MOVED:
            form.Left = e.window.data1 - FrameLeft;
            form.Top = e.window.data2 - FrameTop;
            state.appliedBounds = {form.Left, form.Top, form.Width, form.Height};
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (overlay) overlay->MouseLeft();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const TShiftState shift = shiftOf(e.key.keysym.mod);
        if (overlay) overlay->Key(e.key.keysym.scancode, down, shift);
        if (modal) {
            if (down && e.key.keysym.sym == SDLK_ESCAPE && overlay->Browser)
                overlay->Browser->Cancel(); // as the dialog's Cancel button
            break;
        }
        uint16_t key = virtualKey(e.key.keysym.sym);
        if (!down) {
            if (key && form.OnKeyUp) Guarded([&] { form.OnKeyUp(key, shift); });
            break;
        }
        if (key && form.OnKeyDown) Guarded([&] { form.OnKeyDown(key, shift); });
        char c = controlCharacter(e.key.keysym.sym, e.key.keysym.mod);
        if (c && form.OnKeyPress) Guarded([&] { form.OnKeyPress(c); });
        break;
    }
    case SDL_TEXTINPUT:
        if (modal) {
            if (overlay) overlay->Text(e.text.text);
            break;
        }
        for (uint32_t point : codePoints(e.text.text)) {
            if (point >= 256 || !form.OnKeyPress) continue;
            char c = static_cast<char>(point);
            Guarded([&] { form.OnKeyPress(c); });
        }
        break;
    case SDL_MOUSEMOTION: {
        const TPoint p = mouseAt(e.motion.x, e.motion.y);
        if (modal) break;
        if ((state.formButtons || !hitsControl(p)) && form.OnMouseMove)
            Guarded(
                [&] { form.OnMouseMove(shiftOf(SDL_GetModState()) | state.buttons, p.X, p.Y); });
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        TMouseButton button;
        unsigned bit;
        if (!mouseButton(e.button.button, button, bit)) break;
        const TPoint p = mouseAt(e.button.x, e.button.y);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (down)
            state.buttons |= bit;
        else
            state.buttons &= ~bit;
        const TShiftState shift = shiftOf(SDL_GetModState()) | state.buttons;
        if (down) {
            if (modal || hitsControl(p)) {
                overlay->MouseButton(button, true);
            } else {
                state.formButtons |= bit;
                if (form.OnMouseDown) Guarded([&] { form.OnMouseDown(button, shift, p.X, p.Y); });
            }
        } else {
            if (overlay) overlay->MouseButton(button, false);
            if (state.formButtons & bit) {
                state.formButtons &= ~bit;
                if (form.OnMouseUp) Guarded([&] { form.OnMouseUp(button, shift, p.X, p.Y); });
            }
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) break;
        if (modal || hitsControl(state.mouseClient)) {
            if (overlay) overlay->Wheel(notches);
            break;
        }
        const TShiftState shift = shiftOf(SDL_GetModState()) | state.buttons;
        const TPoint at = GetCursorPos();
        bool handled = false;
        if (form.OnMouseWheel)
            Guarded([&] { form.OnMouseWheel(shift, notches * WHEEL_DELTA, at, handled); });
        if (handled) break;
        for (int i = 0; i < std::abs(notches); ++i) {
            bool notchHandled = false;
            auto& handler = notches < 0 ? form.OnMouseWheelDown : form.OnMouseWheelUp;
            if (handler) Guarded([&] { handler(shift, at, notchHandled); });
        }
        break;
    }
    default:
        break;
    }
}

} // namespace platform
