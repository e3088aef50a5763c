// Decoding of BMP files: uncompressed 24-bit bitmaps with a BITMAPINFOHEADER (or a larger info
// header). Rows padded to 4 bytes and top-down files (negative height) are read correctly; other
// bit depths and compressed bitmaps are refused.
#pragma once

#include "render/DecodedImage.h"

#include <span>

TDecodedImage DecodeBMP(std::span<const uint8_t> bytes);
