// The window system's services besides forms: clipboard, cursor (a virtual one off-screen),
// the program's folder, the counter, the swap interval and text files as lines.
#include "platform/System.h"

#include "platform/Application.h"
#include "platform/Internal.h"
#include "platform/MainLoop.h"
#include "platform/Video.h"

#include "base/FileBytes.h"

#include <SDL.h>
#include <string_view>
#include <unistd.h>

namespace platform {

void SetClipboardText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

// SDL hands out a buffer the caller owns, so the text is copied into the result before the buffer
// is freed. A null return gives an empty string.
std::string GetClipboardText() {
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

TPoint GetCursorPos() {
    // Off-screen the position comes from the main loop's own events, the same place SetCursorPos
    // writes to. Before a loop exists the default point is returned.
    if (OffscreenDriver()) {
        const TMainLoop* loop = Application().MainLoop();
        return loop ? loop->Events().Cursor() : TPoint{};
    }
    TPoint p;
    SDL_GetGlobalMouseState(&p.X, &p.Y);
    return p;
}

void SetCursorPos(int x, int y) {
    if (!OffscreenDriver()) {
        SDL_WarpMouseGlobal(x, y);
        return;
    }
    TMainLoop* loop = Application().MainLoop();
    if (!loop) return;
    // The stored position changes at once, while the motion event below only waits in SDL's queue.
    // A handler of that event that asks GetCursorPos therefore already sees the new place.
    loop->Events().MoveCursor({x, y});
    // The window system reports the move to the window under the cursor, as a real one does.
    TForm* form = loop->Form();
    if (!form || !form->Handle()) return;
    // SDL motion events carry positions relative to the window, not to the screen.
    const TPoint client = ScreenToClient(*form, {x, y});
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(form->Handle());
    event.motion.x = client.X;
    event.motion.y = client.Y;
    SDL_PushEvent(&event);
}

std::string ProgramFolder() {
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        std::string exe(path, static_cast<size_t>(length));
        // The + 1 keeps the slash: "/opt/app/run" has its last one at index 8, which gives
        // "/opt/app/".
        return exe.substr(0, exe.find_last_of('/') + 1);
    }
    char* base = SDL_GetBasePath();
    std::string folder = base ? base : "./";
    SDL_free(base);
    return folder;
}

uint64_t PerformanceCounter() {
    return SDL_GetPerformanceCounter();
}
uint64_t PerformanceFrequency() {
    return SDL_GetPerformanceFrequency();
}

bool SetSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

std::vector<std::string> ReadLines(const std::string& fileName) {
    const std::string whole = ReadFileText(fileName);
    const std::string_view text(whole);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF is skipped as one separator: "a\r\n\nb" goes from index 1 to 3, finds an empty
        // line there and ends with "b", three lines in all.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

} // namespace platform
