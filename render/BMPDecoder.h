// Decoding of BMP files with a BITMAPINFOHEADER (or a larger info header). Rows padded to 4 bytes
// and top-down files (negative height) are read correctly; rows come out bottom row first.
#pragma once

#include "render/DecodedImage.h"

#include <array>
#include <span>

// Uncompressed 24-bit bitmaps only, into R G B pixels; other bit depths and compressed bitmaps
// are refused. The pixels are taken to follow the colour table.
TDecodedImage DecodeBMP(std::span<const uint8_t> bytes);

// What a BMP file holds besides its pixels, for readers that keep it.
struct TBMPDetails {
    uint16_t BitCount = 0;
    uint32_t SizeImage = 0; // the header's image size; 0 when the file does not give it
    uint32_t RowSize = 0;   // bytes of one stored row: ((BitCount * Width + 31) / 32) * 4
    // The colour table (4 and 8 bits) as little-endian words of blue, green, red, reserved;
    // ColourCount entries were read, the others are 0.
    std::array<uint32_t, 256> Colours{};
    uint32_t ColourCount = 0;
    std::array<uint32_t, 3> Masks{}; // red, green and blue bits of a 16-bit pixel
};

// Bitmaps of 4, 8, 16, 24 and 32 bits per pixel, uncompressed (0) or with bit fields (3), into
// R G B A pixels with alpha 255. The pixels start at the file header's pixel-data offset; only
// the padding after the last row may be missing.
// - 4 and 8 bits: palette indices (4 bits: high nibble first). The colour table follows the info
//   header with the header's number of used colours, 2^bits when that is 0, at most 256; an index
//   past the colours read gives black.
// - 16 bits: the red, green and blue masks of a bit-field file (the three words after the 40
//   header bytes, where larger headers keep them too), otherwise 5-5-5. Each channel is shifted
//   down to its mask's lowest bit and widened to 8 bits by repeating its bits.
// - 24 bits: blue, green, red. 32 bits: blue, green, red and an unused fourth byte.
// Other bit counts (1 among them) and compressions are UnsupportedFormat, as is the 12-byte core
// header. `details`, when given, receives what the headers say even when decoding fails later.
TDecodedImage DecodeBMPRGBA(std::span<const uint8_t> bytes, TBMPDetails* details = nullptr);

// Widens a channel of `bits` bits (1 to 8) to 8 bits by repeating its bits; other counts give
// the value unchanged (cut to 8 bits).
uint8_t ExpandChannel(uint32_t value, int bits);
