// Locale-independent number conversion and the printable form of source text for the compiler.
#include "Numbers.h"

#include <charconv>
#include <cmath>
#ifdef __EMSCRIPTEN__
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif

std::string FormatNumber(double value) {
    if (value == 0) value = 0; // no "-0"
    char buffer[64];
#ifdef __EMSCRIPTEN__
    // This C++ library has no floating-point to_chars; printf's %.15g is what to_chars' general
    // format with 15 digits is defined as, and the C library there has no other locale.
    int length = std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return std::string(buffer, size_t(length));
#else
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
#endif
}

bool ParseInteger(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    if (text[0] == '$') {
        if (text.size() == 1 || text.size() > 9) return false;
        uint32_t hex = 0;
        auto result = std::from_chars(text.data() + 1, text.data() + text.size(), hex, 16);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
        value = static_cast<int32_t>(hex);
        return true;
    }
    const char* first = text.data();
    if (*first == '+') ++first;
    int32_t decimal = 0;
    auto result = std::from_chars(first, text.data() + text.size(), decimal, 10);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    value = decimal;
    return true;
}

bool ParseNumber(const std::string& text, double& value) {
    if (!text.empty() && text[0] == '$') {
        int32_t hex = 0;
        if (!ParseInteger(text, hex)) return false;
        value = hex;
        return true;
    }
    std::string plain = text;
    if (!plain.empty() && plain.back() == '.') plain += '0';
    const char* first = plain.data();
    if (*first == '+') ++first;
#ifdef __EMSCRIPTEN__
    // No floating-point from_chars here: strtod on the characters from_chars reads (it would
    // also take blanks, hexadecimal, "inf" and "nan").
    if (first == plain.data() + plain.size()) return false;
    for (const char* c = first; c != plain.data() + plain.size(); ++c)
        if (!((*c >= '0' && *c <= '9') || *c == '.' || *c == 'e' || *c == 'E' || *c == '+' ||
              *c == '-'))
            return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(first, &end);
    return errno == 0 && end == plain.data() + plain.size() && std::isfinite(value);
#else
    auto result = std::from_chars(first, plain.data() + plain.size(), value);
    return result.ec == std::errc() && result.ptr == plain.data() + plain.size() &&
           std::isfinite(value);
#endif
}

std::string Printable(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= ' ' && byte < 0x7F) {
            shown += c;
        } else {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 15];
        }
    }
    return shown;
}
