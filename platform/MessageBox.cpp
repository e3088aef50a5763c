#include "platform/MessageBox.h"

#include <SDL.h>
#include <cstdio>

namespace platform {

namespace {
TMessageBoxCapture* capture = nullptr;
bool offscreen = false;

std::string& title() {
    static std::string text;
    return text;
}
} // namespace

void SetMessageBoxTitle(const std::string& text) {
    title() = text;
}
const std::string& MessageBoxTitle() {
    return title();
}
void SetMessageBoxesOffscreen(bool value) {
    offscreen = value;
}

void MessageBox(const std::string& text, const std::string& caption) {
    if (capture) {
        capture->Boxes.push_back({caption, text});
        return;
    }
    if (!offscreen) {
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
    MessageBox(text, title());
}

TMessageBoxCapture::TMessageBoxCapture() : previous(capture) {
    capture = this;
}
TMessageBoxCapture::~TMessageBoxCapture() {
    capture = previous;
}

} // namespace platform
