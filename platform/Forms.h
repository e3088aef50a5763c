// Forms and the component tree. A program derives its main form from TForm, creates its
// components in the constructor with Add<T>() and assigns their events (std::function members
// named as the window toolkit names them). Nothing here touches the window system until
// TApplication::Start makes the window.
//
//     class TGLForm : public platform::TForm {
//       public:
//         TGLForm() {
//             Caption = "wren";
//             SetBounds(0, 0, 648, 514);          // the form's size, frame included
//             Position = TPosition::ScreenCenter;
//             FPSTimer = Add<TTimer>();
//             FPSTimer->OnTimer = [this] { FPSTimerTimer(); };
//             OnCreate = [this] { FormCreate(); };
//         }
//     };
#pragma once

#include "platform/Options.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

struct SDL_Window;

namespace platform {

class TForm;
class TWinControl;

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

// A rectangle: Left, Top and size, in pixels.
struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Contains(TPoint p) const {
        return p.X >= Left && p.Y >= Top && p.X < Left + Width && p.Y < Top + Height;
    }
    bool operator==(const TRect&) const = default;
};

// A GL viewport: origin at the bottom left of the form's client area.
struct TGLViewport {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TGLViewport&) const = default;
};

struct TColor {
    uint8_t R = 0, G = 0, B = 0;
};
inline constexpr TColor clBtnFace{212, 208, 200};
inline constexpr TColor clBlack{0, 0, 0};
inline constexpr TColor clWhite{255, 255, 255};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state: a set of these bits.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
};
using TShiftState = unsigned;

// Virtual key codes for OnKeyDown/OnKeyUp; letters and digits are their upper-case characters.
enum TVirtualKey : uint16_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_F1 = 112, // VK_F1 + n for F(n+1), up to F12
    VK_ADD = 107,
    VK_SUBTRACT = 109,
};

// A wheel notch is WheelDelta 120; positive is away from the user (up).
inline constexpr int WHEEL_DELTA = 120;

// The frame the toolkit draws around a form's client area: the form's Left/Top is the frame's
// corner and Width/Height include it (ClientWidth = Width - 8, ClientHeight = Height - 34).
inline constexpr int FrameLeft = 4, FrameTop = 30, FrameRight = 4, FrameBottom = 4;

class TComponent {
  public:
    virtual ~TComponent() = default;
    std::string Name;
    int Tag = 0;
};

// A timer: OnTimer fires every Interval ms while Enabled. Changing Enabled or Interval restarts
// the interval from the time the loop notices the change (at its next pass); the loop's timer
// queue (platform/TimerQueue.h) keeps the schedule.
class TTimer : public TComponent {
  public:
    int Interval = 1000;
    bool Enabled = true;
    std::function<void()> OnTimer;
};

// The application's idle event: runs whenever no event waits. Done starts true; a handler that
// sets it false asks for another idle call at once (continuous drawing).
class TApplicationEvents : public TComponent {
  public:
    std::function<void(bool& Done)> OnIdle;
};

enum class TAlign { None, Top, Bottom, Left, Right, Client };

// A visible control: its rectangle is relative to its parent's client area (origin top left).
class TControl : public TComponent {
  public:
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TAlign Align = TAlign::None; // applied by the parent when it is laid out
    bool Visible = true;
    bool Enabled = true;
    std::string Hint; // tooltip, shown while the mouse rests on the control
    bool ShowHint = true;

    void SetBounds(int left, int top, int width, int height);
    virtual int ClientWidth() const { return Width; }
    virtual int ClientHeight() const { return Height; }
    TWinControl* Parent() const { return ParentControl; }
    TForm* Form() const;
    // The control's rectangle in its form's client area (origin top left).
    TRect BoundsInForm() const;

  protected:
    friend class TWinControl;
    friend class TOverlay;
    // Draws the control with the overlay's toolkit at its place in the form.
    virtual void Draw() {}
    TWinControl* ParentControl = nullptr;
};

// A control that holds child controls and owns components.
class TWinControl : public TControl {
  public:
    ~TWinControl() override;

    // Creates a component owned by this control; a control becomes a child drawn on this one
    // (in creation order, later ones on top).
    template <class T, class... Args> T* Add(Args&&... args) {
        static_assert(std::is_base_of_v<TComponent, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* component = owned.get();
        Adopt(std::move(owned));
        return component;
    }

    const std::vector<TControl*>& Controls() const { return ChildControls; }
    const std::vector<std::unique_ptr<TComponent>>& Components() const { return OwnedComponents; }

    // Places the children whose Align is not None, as the toolkit does: in creation order, top
    // and bottom ones take the full width of what is left, then left and right ones the full
    // height of what is left, then client ones the rest; then lays out child containers.
    virtual void Realign();

  protected:
    void Draw() override;

  private:
    void Adopt(std::unique_ptr<TComponent> component);
    std::vector<std::unique_ptr<TComponent>> OwnedComponents;
    std::vector<TControl*> ChildControls;
};

enum class TPosition { Designed, ScreenCenter };

// The smallest size a form can be given, by the user or by the program, frame included as in
// Width and Height; 0 leaves that side free.
struct TSizeConstraints {
    int MinWidth = 0, MinHeight = 0;
};

// The device context of a window: here the SDL window itself, which render/'s context calls take.
inline SDL_Window* GetDC(SDL_Window* handle) {
    return handle;
}
// Releases a device context from GetDC; nothing to do here.
inline void ReleaseDC(SDL_Window* /*handle*/, SDL_Window* /*dc*/) {}

// The main form: an SDL window whose client area is the form's client area. Its settings are
// read when the window is made; Caption, Left/Top and the size are kept in step with the window
// afterwards (the loop applies changes at its next pass and stores the user's moves and resizes).
// A form destroyed while the application shows it takes its window with it; its destroy event
// does not run then (the program's handlers are gone already).
class TForm : public TWinControl {
  public:
    TForm();
    ~TForm() override;

    std::string Caption;
    TPosition Position = TPosition::Designed;
    bool Sizeable = true;
    // Applied when the window is made and whenever the loop applies a change of size; a smaller
    // Width or Height is raised to the limit.
    TSizeConstraints Constraints;
    // Pixel attributes of the window's surface: double buffered, 8-8-8-8 colour, this many depth
    // bits (32 falls back to 24 where the driver has no 32).
    int DepthBits = 24;
    // Background of frames the toolkit paints itself (before the program draws its first frame,
    // while a modal dialog waits on a program that does not draw) and of panels.
    TColor Color = clBtnFace;

    // Client size; Width = ClientWidth + 8, Height = ClientHeight + 34.
    int ClientWidth() const override { return Width - FrameLeft - FrameRight; }
    int ClientHeight() const override { return Height - FrameTop - FrameBottom; }
    void SetClientSize(int clientWidth, int clientHeight);

    // The form's window; null before it exists and after it is destroyed. Its device context
    // for CreateGLContext/ActivateGLContext/SwapBuffers is GetDC(Handle()).
    SDL_Window* Handle() const { return Window; }
    bool HandleAllocated() const { return Window != nullptr; }

    // Makes the form's window from its settings, as the application does at start (SDL's video
    // must be up): the size is raised to the constraints, Left/Top become where the window was
    // placed, and a close asked for earlier is forgotten. Raises std::runtime_error with the
    // window system's message when no window can be made.
    void CreateHandle();
    // Destroys the form's window, as the application does at the end; nothing without one.
    void DestroyHandle();

    // Closes the form as the user's close button does: the loop ends, the destroy event runs and
    // the program exits with status 0.
    void Close();
    // Close was called (or the user closed the window) since the window was made.
    bool CloseRequested() const { return Closing; }

    // The program's own command-line options, declared in the constructor ("--glsl"): the
    // command line is parsed once with them, the usage text and --help list them, and each one
    // given hands its value to the form before the window is made.
    std::vector<TProgramOption> ProgramOptions;

    std::function<void()> OnCreate;  // the window exists; the program opens its context here
    std::function<void()> OnDestroy; // the window still exists; the program releases its context
    std::function<void()> OnResize;  // after the client size changed (and once when shown)
    // Keys always reach the form (as with key preview on), except while a dialog or pop-up menu
    // is open. OnKeyDown, then OnKeyPress for the character it gives.
    std::function<void(char& Key)> OnKeyPress; // a character (Escape is 27, Enter 13)
    std::function<void(uint16_t& Key, TShiftState Shift)> OnKeyDown;
    std::function<void(uint16_t& Key, TShiftState Shift)> OnKeyUp;
    // X, Y in client coordinates. Buttons pressed on controls go to the controls instead (a GL
    // surface panel passes them on to the form); a button pressed on the form sends its moves and
    // its release to the form wherever the mouse goes.
    std::function<void(TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseDown;
    std::function<void(TShiftState Shift, int X, int Y)> OnMouseMove;
    std::function<void(TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseUp;
    // The wheel: OnMouseWheel first (MousePos in screen coordinates); unless it sets Handled,
    // OnMouseWheelDown (towards the user) or OnMouseWheelUp once per notch.
    std::function<void(TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>
        OnMouseWheel;
    std::function<void(TShiftState Shift, TPoint MousePos, bool& Handled)> OnMouseWheelDown;
    std::function<void(TShiftState Shift, TPoint MousePos, bool& Handled)> OnMouseWheelUp;

  private:
    SDL_Window* Window = nullptr;
    bool Closing = false;
};

} // namespace platform
