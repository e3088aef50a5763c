// Modal message boxes with an OK button. On a display they are the window system's message box and
// block until dismissed; off-screen each box is one line "CAPTION: TEXT" on stderr and does not
// block. Tests capture boxes with TMessageBoxCapture instead. The messages of rendering support
// (render/MessageBoxHook.h) are shown here too once the application has started.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Shows text in a modal box titled caption.
void MessageBox(const std::string& text, const std::string& caption);

// Shows text in a modal box titled with the application's title (TApplication::Title).
void ShowMessage(const std::string& text);

// The caption ShowMessage uses; the application sets it at start-up.
void SetMessageBoxTitle(const std::string& title);
const std::string& MessageBoxTitle();

// Off-screen mode: boxes go to stderr and never block. The application sets it from --offscreen.
void SetMessageBoxesOffscreen(bool offscreen);

struct TMessageBoxRecord {
    std::string Caption, Text;
};

// While alive, every box is recorded here instead of being shown or printed. Captures nest: the
// innermost one receives the boxes.
class TMessageBoxCapture {
  public:
    TMessageBoxCapture();
    ~TMessageBoxCapture();
    TMessageBoxCapture(const TMessageBoxCapture&) = delete;
    TMessageBoxCapture& operator=(const TMessageBoxCapture&) = delete;

    std::vector<TMessageBoxRecord> Boxes;

  private:
    TMessageBoxCapture* Previous;
};

} // namespace platform
