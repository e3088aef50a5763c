// Services of the window system besides forms: clipboard, cursor, the program's folder, the
// high-resolution counter, the swap interval and reading text files as lines.
#pragma once

#include "base/Errors.h"
#include "platform/Forms.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Replaces the clipboard's content with text.
void SetClipboardText(const std::string& text);
std::string GetClipboardText();

// The cursor in screen coordinates. Off-screen there is no real cursor: a virtual one follows
// the mouse events and SetCursorPos, so that programs behave the same. Moving the cursor sends
// the form a mouse-move event, as the window system does.
TPoint GetCursorPos();
void SetCursorPos(int x, int y);

// The folder of the running executable, with a trailing '/'; data files lie there.
std::string ProgramFolder();

// The high-resolution counter and its ticks per second.
uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();

// Sets the swap interval of the current context (0: do not wait for the vertical retrace).
// False when the driver does not offer it.
bool SetSwapInterval(int interval);

// The toolkit's file errors (base/Errors.h).
using ::EFOpenError;
using ::EReadError;

// The lines of a text file, as a string list loads them: separated by LF, CR LF or CR, without
// the separators; a last line without separator counts, a final separator adds no empty line.
// A file that cannot be opened raises EFOpenError; one that cannot be read (a folder) or is
// larger than TextFileLimit (base/FileBytes.h) raises EReadError.
std::vector<std::string> ReadLines(const std::string& fileName);

} // namespace platform
