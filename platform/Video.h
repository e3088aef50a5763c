// The window system's video: brought up for the form's window, on a real display or off-screen.
#pragma once

#include <stdexcept>

namespace platform {

// The display is missing (exit status 1 with a hint naming --offscreen).
class ENoDisplay : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Brings up SDL's video, off-screen or on the display named in the environment. Without
// --offscreen a real display is required: SDL would otherwise fall back to its off-screen driver
// silently. Raises ENoDisplay when there is none, std::runtime_error when the off-screen driver
// cannot start. Video that is up already is kept.
void InitVideo(bool offscreen);
// Shuts video down again when the last InitVideo brought it up.
void QuitVideo();

// True when the video driver draws nowhere visible (off-screen or dummy): no real cursor or
// display exists.
bool OffscreenDriver();

// Waits until the current context, if any, has rasterised everything it was given.
void FinishRendering();

} // namespace platform
