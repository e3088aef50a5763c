// The result of decoding an image file: pixels ready for texture creation (rows from the bottom
// row of the picture to the top, R G B or R G B A bytes), or the reason the file was refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TPixelFormat { RGB, RGBA };

enum class TDecodeError {
    None,
    ShortHeader,       // the file ends inside its headers
    ShortPalette,      // the file ends inside its colour table
    ShortData,         // the file ends before all of its pixels
    UnsupportedType,   // TGA image type other than true colour (2) or RLE true colour (10)
    ColorMapped,       // TGA with a colour map
    UnsupportedDepth,  // TGA with other than 24 or 32 bits per pixel
    UnsupportedFormat, // BMP that is not an uncompressed 24-bit bitmap
    BadSize,           // no pixels, more than 65535 in a direction, more than the data holds, or
                       // (run-length encoded TGA) more than MaxImagePixels
    Corrupt,           // the JPEG decoder refused the data
};

struct TDecodedImage {
    TDecodeError Error = TDecodeError::None;
    std::string Detail; // the JPEG decoder's own text, for Corrupt
    int Width = 0;
    int Height = 0;
    TPixelFormat Format = TPixelFormat::RGB;
    std::vector<uint8_t> Pixels; // Width * Height * (3 or 4) bytes, bottom row first

    bool Ok() const { return Error == TDecodeError::None; }
    int BytesPerPixel() const { return Format == TPixelFormat::RGBA ? 4 : 3; }
};

// Largest width or height a texture can be created with.
inline constexpr int MaxTextureSide = 65535;

// Largest image a compressed file (JPEG, run-length encoded TGA) may unpack to: 16 megapixels,
// 4096 x 4096, 64 MB of RGBA. A few bytes of such a file can announce gigabytes of pixels, so the
// size is checked before anything is allocated for it.
inline constexpr uint64_t MaxImagePixels = uint64_t{4096} * 4096;
