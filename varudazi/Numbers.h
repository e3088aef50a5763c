// Number conversions of the compiler: independent of the user's locale, no global state. The
// text helpers it shares with the rest of the system (SameText, LowerCase, Trim) come with it.
#pragma once

#include "base/Text.h"

#include <cstdint>
#include <string>

// A folded number as C's "%.15g" writes it: 6, 0.25, 0.333333333333333 ("." as separator).
std::string FormatNumber(double value);
// Decimal, or hexadecimal after "$", into a 32-bit signed integer; false when it is not one.
bool ParseInteger(const std::string& text, int32_t& value);
// A number literal's value ("1.", "0.5", "$1F"); false when the text is not a number.
bool ParseNumber(const std::string& text, double& value);
// Source text as messages show it: control characters and bytes outside ASCII (a stray byte of
// UTF-8, say) become escapes such as \xC3, so a message is always plain printable text.
std::string Printable(const std::string& text);
// The text in double quotes, as messages name identifiers: "x".
inline std::string Quoted(const std::string& text) {
    return "\"" + Printable(text) + "\"";
}
