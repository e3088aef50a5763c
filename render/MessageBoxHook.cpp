/*
 * Keeps one process-wide message handler and passes each message to it, or to stderr while it is
 * empty.
 */
#include "render/MessageBoxHook.h"

#include <cstdio>
#include <utility>

namespace {

// Built on first use, so static initialisers elsewhere can already install one.
TMessageBoxHandler& CurrentHandler() {
    static TMessageBoxHandler handler;
    return handler;
}

} // namespace

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

void ShowRenderMessageBox(const std::string& text, const std::string& caption) {
    if (const TMessageBoxHandler& handler = CurrentHandler())
        handler(text, caption);
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
