// The controls a form can hold, drawn over the program's frame by the toolkit (Dear ImGui) each
// time the program swaps buffers. They are retained objects: the program creates them once with
// Add<T>() and changes their fields at any time; the next frame shows the change. Click events
// are delivered by the main loop after the frame that saw the click, never inside SwapBuffers.
#pragma once

#include "platform/Forms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// An RGBA picture, top row first, 4 bytes per pixel.
struct TPicture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// A rectangle of the form. An ordinary panel paints its Color and holds child controls. A GL
// surface panel (GLSurface = true) paints nothing: the program draws into its rectangle through
// GetDC(Handle()) (the form's window) with GLViewport() as the viewport; mouse events over it
// go to the form.
class TPanel : public TWinControl {
  public:
    std::string Caption; // drawn centred, as a panel's caption is
    TColor Color = clBtnFace;
    bool GLSurface = false;

    // The window the panel lies on (the form's).
    SDL_Window* Handle() const;
    // The panel's rectangle as a GL viewport of the form's window (origin bottom left).
    TGLViewport GLViewport() const;

  protected:
    void Draw() override;
};

class TButton : public TControl {
  public:
    std::string Caption;
    std::function<void()> OnClick;

  protected:
    void Draw() override;
};

// A line of text; with AutoSize the control takes the text's size when drawn.
class TLabel : public TControl {
  public:
    std::string Caption;
    bool AutoSize = true;
    TColor FontColor = clBlack;

  protected:
    void Draw() override;
};

// A list of lines; a click selects a line (ItemIndex, -1 for none) and then fires OnClick.
class TListBox : public TControl {
  public:
    std::vector<std::string> Items;
    int ItemIndex = -1;
    std::function<void()> OnClick;

  protected:
    void Draw() override;
};

// A picture; with AutoSize the control takes the picture's size.
class TImage : public TControl {
  public:
    bool AutoSize = false;
    bool Stretch = false;
    const TPicture& Picture() const { return Shown; }
    void SetPicture(TPicture picture);
    uint64_t PictureVersion() const { return Version; }

  protected:
    void Draw() override;

  private:
    TPicture Shown;
    uint64_t Version = 0;
};

class TMenuItem {
  public:
    std::string Caption;
    int Tag = 0;
    bool Enabled = true;
    bool Checked = false;
    std::function<void()> OnClick;
};

// A pop-up menu; a tool button with Style DropDown shows it below itself.
class TPopupMenu : public TComponent {
  public:
    std::vector<std::unique_ptr<TMenuItem>> Items;
    TMenuItem* Add(std::string caption, std::function<void()> onClick = {});
    void Clear() { Items.clear(); }
    // Opens the menu at a point of the form's client area at the next frame.
    void Popup(int x, int y);
    // For the overlay that opens the menu: true once per Popup call; the point last asked for.
    bool TakePopupRequest();
    TPoint PopupPoint() const { return PopupAt; }

  private:
    bool PopupRequested = false;
    TPoint PopupAt;
};

enum class TToolButtonStyle { Button, Separator, DropDown };

// A button of a toolbar: a Glyph picture (or its Caption when it has none), a Hint shown as a
// tooltip, and for Style DropDown an arrow that opens DropdownMenu (a click on the button itself
// fires OnClick when it has one and opens the menu otherwise).
class TToolButton : public TControl {
  public:
    std::string Caption;
    TToolButtonStyle Style = TToolButtonStyle::Button;
    TPopupMenu* DropdownMenu = nullptr;
    std::function<void()> OnClick;
    const TPicture& Glyph() const { return GlyphPicture; }
    void SetGlyph(TPicture picture);
    uint64_t GlyphVersion() const { return Version; }

  protected:
    void Draw() override;

  private:
    TPicture GlyphPicture;
    uint64_t Version = 0;
};

// A row of tool buttons along the top of its parent (Align Top by default), laid out left to
// right: ButtonWidth x ButtonHeight each, separators 8 wide.
class TToolBar : public TWinControl {
  public:
    TToolBar();
    int ButtonWidth = 23, ButtonHeight = 22;
    bool Flat = true;
    TColor Color = clBtnFace;

    // Places the buttons from the left in creation order; a drop-down button is wider by its
    // arrow. Done with the form's layout, so buttons can be clicked before the first frame.
    void Realign() override;

  protected:
    void Draw() override;
};

} // namespace platform
