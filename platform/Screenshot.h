// Writing a frame read back from the window as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes width x height RGBA pixels (top row first) as an 8-bit RGB PNG; the alpha channel is
// dropped, since a window's client area is opaque. Returns false with a message in error.
bool WritePNG(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

} // namespace platform
