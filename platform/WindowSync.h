// Keeps the form's window in step with the form: the program changes Caption, Left/Top and the
// size as plain fields, and the loop applies what changed; the user's moves and resizes are
// stored back into the form.
#pragma once

#include "platform/Forms.h"

#include <string>

namespace platform {

class TWindowSync {
  public:
    // What the window shows right after it was made.
    explicit TWindowSync(const TForm& form);

    // Applies the form's changes of caption and bounds to its window (raising the size to the
    // constraints first); a new size lays out the controls and runs the resize event.
    void Apply(TForm& form);

    // The window was moved or resized by the user: the form's bounds are what it shows.
    void Took(const TForm& form);

  private:
    std::string AppliedCaption;
    TRect AppliedBounds;
};

} // namespace platform
