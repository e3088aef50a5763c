// Message boxes: the window system's box on a display, a line on stderr off-screen, a record
// while a test captures them.
#include "platform/MessageBox.h"

#include <SDL.h>
#include <cstdio>

namespace platform {

namespace {
TMessageBoxCapture* ActiveCapture = nullptr;
bool Offscreen = false;

std::string& TitleText() {
    static std::string text;
    return text;
}
} // namespace

void SetMessageBoxTitle(const std::string& text) {
    TitleText() = text;
}
const std::string& MessageBoxTitle() {
    return TitleText();
}
void SetMessageBoxesOffscreen(bool value) {
    Offscreen = value;
}

void MessageBox(const std::string& text, const std::string& caption) {
    if (ActiveCapture) {
        ActiveCapture->Boxes.push_back({caption, text});
        return;
    }
    if (!Offscreen) {
        SDL_Window* parent = SDL_GL_GetCurrentWindow();
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(),
                                     parent) == 0)
            return;
    }
    std::string line = text; // one line per box, whatever the text holds
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), line.c_str());
    std::fflush(stderr);
}

void ShowMessage(const std::string& text) {
    MessageBox(text, TitleText());
}

TMessageBoxCapture::TMessageBoxCapture() : Previous(ActiveCapture) {
    ActiveCapture = this;
}
TMessageBoxCapture::~TMessageBoxCapture() {
    ActiveCapture = Previous;
}

} // namespace platform
