/*
 * Normalises line endings in one pass: "a\r\nb\n" becomes "a\rb\r", and empty text stays empty.
 */
#include "SourceText.h"

std::string JoinLines(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r') continue;
        text += bytes[i] == '\n' ? '\r' : bytes[i];
    }
    if (!text.empty() && text.back() != '\r') text += '\r';
    return text;
}
