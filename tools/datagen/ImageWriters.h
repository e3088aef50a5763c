// Writers for the image formats the programs read: TGA (uncompressed or run-length encoded,
// 24 or 32 bit), 24-bit BMP and JPEG. Used by the data generator and by tests to make fixtures.
// Pixels are given top row first, as R, G, B (and A for 4 channels); each writer stores them in
// its format's usual order (TGA and BMP bottom-up, BGR). An image without pixels, with another
// number of channels or with a pixel buffer of the wrong size throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct TImage {
    int Width = 0;
    int Height = 0;
    int Channels = 3;            // 3 (RGB) or 4 (RGBA); EncodeJPEG also takes 1 (grey)
    std::vector<uint8_t> Pixels; // Width * Height * Channels, top row first
};

std::vector<uint8_t> EncodeTGA(const TImage& image, bool rle);
std::vector<uint8_t> EncodeBMP(const TImage& image); // 24 bit, rows padded to 4 bytes
std::vector<uint8_t> EncodeJPEG(const TImage& image, int quality = 90); // alpha is dropped

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
