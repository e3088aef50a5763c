#include "render/MessageBoxHook.h"

#include <cstdio>
#include <utility>

namespace {

TMessageBoxHandler& currentHandler() {
    static TMessageBoxHandler handler;
    return handler;
}

} // namespace

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
    return std::exchange(currentHandler(), std::move(handler));
}

void ShowRenderMessageBox(const std::string& text, const std::string& caption) {
    if (const TMessageBoxHandler& handler = currentHandler())
        handler(text, caption);
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
