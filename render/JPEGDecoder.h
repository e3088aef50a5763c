// Decoding of JPEG files with libjpeg-turbo into R G B A pixels (alpha 255), bottom row first.
// Grey-scale images come out with red = green = blue. A decoder error never leaves the process:
// it is returned as TDecodeError::Corrupt with the decoder's text. Images of more than
// MaxImagePixels, or of more pixels than the file's scan data can hold, are refused before
// anything is allocated for them.
#pragma once

#include "render/DecodedImage.h"

#include <span>

TDecodedImage DecodeJPEG(std::span<const uint8_t> bytes);
