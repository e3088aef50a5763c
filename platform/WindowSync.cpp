// Applying the form's caption and bounds to its window.
#include "platform/WindowSync.h"

#include "platform/Internal.h"

#include <SDL.h>
#include <algorithm>

namespace platform {

namespace {
TRect BoundsOf(const TForm& form) {
    return {form.Left, form.Top, form.Width, form.Height};
}
} // namespace

TWindowSync::TWindowSync(const TForm& form)
    : AppliedCaption(form.Caption), AppliedBounds(BoundsOf(form)) {}

// Recording the user's bounds as applied keeps the next Apply from sending them back to the
// window.
void TWindowSync::Took(const TForm& form) {
    AppliedBounds = BoundsOf(form);
}

void TWindowSync::Apply(TForm& form) {
    SDL_Window* window = form.Handle();
    if (form.Caption != AppliedCaption) {
        SDL_SetWindowTitle(window, form.Caption.c_str());
        AppliedCaption = form.Caption;
    }
    // The constraints can change the size, so they come before the bounds are compared.
    ConstrainSize(form);
    const TRect bounds = BoundsOf(form);
    if (bounds == AppliedBounds) return;
    const bool resized =
        bounds.Width != AppliedBounds.Width || bounds.Height != AppliedBounds.Height;
    // SDL sizes a window by its client area and needs at least 1 by 1.
    if (resized)
        SDL_SetWindowSize(window, std::max(form.ClientWidth(), 1),
                          std::max(form.ClientHeight(), 1));
    if (bounds.Left != AppliedBounds.Left || bounds.Top != AppliedBounds.Top)
        SDL_SetWindowPosition(window, form.Left + FrameLeft, form.Top + FrameTop);
    // Stored before the resize event, so that bounds changed by its handler differ from these and
    // reach the window with the next Apply.
    AppliedBounds = bounds;
    if (resized) {
        form.Realign();
        Guarded(form.OnResize);
    }
}

} // namespace platform
