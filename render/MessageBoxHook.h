// The message boxes of the rendering support (modal, no owner window, only an OK button) are
// shown through a handler that the platform layer installs, so that render/ does not depend on
// it. Until one is installed, a message is written to stderr as one line "CAPTION: TEXT".
#pragma once

#include <functional>
#include <string>

using TMessageBoxHandler = std::function<void(const std::string& text, const std::string& caption)>;

// Installs `handler` (an empty one restores the default) and returns the one it replaces.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

// Shows one message box and returns when it is dismissed.
void ShowRenderMessageBox(const std::string& text, const std::string& caption);
