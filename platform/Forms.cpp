// Forms and the component tree: ownership, placing aligned children, the form's client size and
// geometry on screen.
#include "platform/Forms.h"

#include "platform/Internal.h"

#include <algorithm>

namespace platform {

// Keeps the component tree and computes its geometry. Adopt links a new component into its owner,
// Realign divides the client area among the aligned children and sets their bounds here, and Draw
// walks the visible ones. Child positions are relative to the parent, while a form's are screen
// coordinates of its frame, so the conversions at the end add or remove the frame's offsets.
void TControl::SetBounds(int left, int top, int width, int height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

// Climbs to the control without a parent; the result is null when that root is not a form.
TForm* TControl::Form() const {
    const TControl* control = this;
    while (control->ParentControl)
        control = control->ParentControl;
    return dynamic_cast<TForm*>(const_cast<TControl*>(control));
}

TRect TControl::BoundsInForm() const {
    TRect rect{0, 0, Width, Height};
    // Stops before adding the root's own Left and Top, which are not offsets inside it. A button
    // at 5, 6 in a panel at 10, 20 on the form gives 15, 26.
    for (const TControl* control = this; control->ParentControl; control = control->ParentControl) {
        rect.Left += control->Left;
        rect.Top += control->Top;
    }
    return rect;
}

TWinControl::~TWinControl() {
    // These are plain pointers to components owned below, so they go before the objects they point
    // to.
    ChildControls.clear();
    while (!OwnedComponents.empty())
        OwnedComponents.pop_back(); // the last created goes first
}

void TWinControl::Adopt(std::unique_ptr<TComponent> component) {
    // Components that are not controls, such as timers, are only owned: they get no parent and
    // take no part in layout or drawing.
    if (auto* control = dynamic_cast<TControl*>(component.get())) {
        control->ParentControl = this;
        ChildControls.push_back(control);
    }
    OwnedComponents.push_back(std::move(component));
}

void TWinControl::Realign() {
    // The space still unclaimed, which each placed child cuts down. With 640 x 480, a top bar 30
    // high leaves 450 rows, a left panel 100 wide then gets 100 x 450, and a client child gets 540
    // x 450 at 100, 30.
    TRect free{0, 0, ClientWidth(), ClientHeight()};
    auto place = [&](TAlign align) {
        for (TControl* c : ChildControls) {
            if (c->Align != align || !c->Visible) continue;
            switch (align) {
            case TAlign::Top:
                c->SetBounds(free.Left, free.Top, free.Width, c->Height);
                free.Top += c->Height;
                free.Height -= c->Height;
                break;
            case TAlign::Bottom:
                c->SetBounds(free.Left, free.Top + free.Height - c->Height, free.Width, c->Height);
                free.Height -= c->Height;
                break;
            case TAlign::Left:
                c->SetBounds(free.Left, free.Top, c->Width, free.Height);
                free.Left += c->Width;
                free.Width -= c->Width;
                break;
            case TAlign::Right:
                c->SetBounds(free.Left + free.Width - c->Width, free.Top, c->Width, free.Height);
                free.Width -= c->Width;
                break;
            case TAlign::Client:
                // Does not reduce the free space, so several client children share the same
                // rectangle.
                c->SetBounds(free.Left, free.Top, free.Width, free.Height);
                break;
            case TAlign::None:
                break;
            }
            // Children larger than the space left would make it negative; later ones get a size of
            // zero instead.
            if (free.Width < 0) free.Width = 0;
            if (free.Height < 0) free.Height = 0;
        }
    };
    for (TAlign align : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client})
        place(align);
    // Runs last because a container divides its own size, which is only final once it has been
    // placed.
    for (TControl* c : ChildControls)
        if (auto* container = dynamic_cast<TWinControl*>(c)) container->Realign();
}

void TWinControl::Draw() {
    for (TControl* c : ChildControls)
        if (c->Visible) c->Draw();
}

TForm::TForm() {
    SetBounds(0, 0, 648, 514);
}

void TForm::SetClientSize(int clientWidth, int clientHeight) {
    Width = clientWidth + FrameLeft + FrameRight;
    Height = clientHeight + FrameTop + FrameBottom;
}

// Only sets a flag, read through CloseRequested; CreateHandle clears it.
void TForm::Close() {
    Closing = true;
}

void ConstrainSize(TForm& form) {
    form.Width = std::max(form.Width, form.Constraints.MinWidth);
    form.Height = std::max(form.Height, form.Constraints.MinHeight);
}

TPoint ClientToScreen(const TForm& form, TPoint client) {
    return {form.Left + FrameLeft + client.X, form.Top + FrameTop + client.Y};
}

// The inverse of ClientToScreen; points left of or above the client area come out negative.
TPoint ScreenToClient(const TForm& form, TPoint screen) {
    return {screen.X - form.Left - FrameLeft, screen.Y - form.Top - FrameTop};
}

} // namespace platform
