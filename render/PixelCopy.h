// Pixel copies between the blue-first order of BMP and TGA files and the red-first order of
// OpenGL: one pass, the first and third byte of every pixel exchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// `count` 3-byte pixels B G R -> R G B. dst and src must not overlap.
void CopySwapRB3(uint8_t* dst, const uint8_t* src, size_t count);

// `count` 4-byte pixels B G R A -> R G B A. dst and src must not overlap.
inline void CopySwapRB4(uint8_t* dst, const uint8_t* src, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, src + 4 * i, 4);
        v = (v & 0xFF00FF00) | (v >> 16 & 0xFF) | (v & 0xFF) << 16;
        std::memcpy(dst + 4 * i, &v, 4);
    }
}

inline void CopySwapRB(uint8_t* dst, const uint8_t* src, size_t count, int bytesPerPixel) {
    if (bytesPerPixel == 4)
        CopySwapRB4(dst, src, count);
    else
        CopySwapRB3(dst, src, count);
}
