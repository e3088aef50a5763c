// Source text as the compiler reads it: every line ended by a carriage return.
#pragma once

#include <string>

// The text's lines (LF, CR LF or CR endings), each ended by a carriage return, on which the
// compiler counts lines, as it does in the CR LF text the application reads. The result is no
// longer than the text (but for the last line's ending when the text has none), so a text within
// the size limit stays within it.
std::string JoinLines(const std::string& bytes);
