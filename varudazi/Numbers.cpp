// Locale-independent number conversion and the printable form of source text for the compiler.
#include "Numbers.h"

#include <charconv>
#include <cmath>

std::string FormatNumber(double value) {
    if (value == 0) value = 0; // no "-0"
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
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
    auto result = std::from_chars(first, plain.data() + plain.size(), value);
    return result.ec == std::errc() && result.ptr == plain.data() + plain.size() &&
           std::isfinite(value);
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
