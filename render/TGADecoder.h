// Decoding of TGA files: true-colour images, uncompressed (type 2) or run-length encoded
// (type 10), 24 or 32 bits per pixel, without a colour map. The image-identification field is
// skipped and the origin bits of the image descriptor are honoured, so rows come out bottom first.
#pragma once

#include "render/DecodedImage.h"

#include <span>

TDecodedImage DecodeTGA(std::span<const uint8_t> bytes);
