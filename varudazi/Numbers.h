// Number conversions of the compiler: independent of the user's locale, no global state.
#pragma once

#include <cstdint>
#include <string>

// A folded number as C's "%.15g" writes it: 6, 0.25, 0.333333333333333 ("." as separator).
std::string FormatNumber(double value);
// Decimal, or hexadecimal after "$", into a 32-bit signed integer; false when it is not one.
bool ParseInteger(const std::string& text, int32_t& value);
// A number literal's value ("1.", "0.5", "$1F"); false when the text is not a number.
bool ParseNumber(const std::string& text, double& value);
// Text comparisons without regard to ASCII case.
bool SameText(const std::string& a, const std::string& b);
std::string LowerCase(std::string text);
std::string UpperCase(std::string text);
// Trims characters up to and including the blank at both ends, as Pascal's Trim.
std::string Trim(const std::string& text);
// Source text as messages show it: control characters and bytes outside ASCII (a stray byte of
// UTF-8, say) become escapes such as \xC3, so a message is always plain printable text.
std::string Printable(const std::string& text);
// The text in double quotes, as messages name identifiers: "x".
inline std::string Quoted(const std::string& text) {
    return "\"" + Printable(text) + "\"";
}
