// Reading a screenshot back in tests: a PNG file as RGB bytes, top row first (empty when the
// file cannot be read).
#pragma once

#include <cstdint>
#include <png.h>
#include <string>
#include <vector>

struct TPNG {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    const uint8_t* At(int x, int y) const { return &Rgb[(static_cast<size_t>(y) * Width + x) * 3]; }
};

inline TPNG ReadPNG(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    TPNG png;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return png;
    image.format = PNG_FORMAT_RGB;
    png.Width = static_cast<int>(image.width);
    png.Height = static_cast<int>(image.height);
    png.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.Rgb.data(), 0, nullptr)) png = {};
    return png;
}
