// Bringing up SDL's video for the form's window.
#include "platform/Video.h"

#include "render/OpenGL.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {
bool StartedVideo = false; // the last InitVideo brought video up: QuitVideo takes it down

const char* const NoDisplayHint =
    "no display can be opened; run with --offscreen to render without one";

// A variable that is set but empty counts as not named.
bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}
} // namespace

bool OffscreenDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL reports no driver while video is down, and that counts as off-screen too.
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

void InitVideo(bool offscreen) {
    // Cleared first, so that video found running below is not owned here and QuitVideo leaves it
    // up.
    StartedVideo = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!offscreen && OffscreenDriver()) throw ENoDisplay(NoDisplayHint);
        return;
    }
    if (offscreen) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else {
        // Only the drivers of a display that is named in the environment are tried.
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        // A real driver chosen in the environment is left for SDL to use. An unset, empty or
        // off-screen choice is overridden by the list built here.
        if (!chosen || !*chosen || std::strstr(chosen, "offscreen") ||
            std::strstr(chosen, "dummy")) {
            std::string drivers;
            if (Named("DISPLAY")) drivers = "x11";
            // SDL tries the names in order, so with both variables set the list "x11,wayland"
            // prefers X11.
            if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
            if (drivers.empty()) throw ENoDisplay(NoDisplayHint);
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (offscreen)
            throw std::runtime_error(std::string("the off-screen driver cannot start: ") +
                                     SDL_GetError());
        throw ENoDisplay(NoDisplayHint);
    }
    StartedVideo = true;
    // The driver that really started is checked once more. If it draws nowhere, video is taken
    // down and the flag cleared before raising, so nothing is left for QuitVideo.
    if (!offscreen && OffscreenDriver()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        StartedVideo = false;
        throw ENoDisplay(NoDisplayHint);
    }
}

void QuitVideo() {
    if (StartedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Clearing the flag keeps a second call from releasing the subsystem twice.
    StartedVideo = false;
}

void FinishRendering() {
    // Both the function pointer and a current context are needed; without either there is nothing
    // to wait for.
    if (gl::Finish && SDL_GL_GetCurrentContext()) gl::Finish();
}

} // namespace platform
