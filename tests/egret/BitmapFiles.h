// Hand-made BMP and TGA files for egret's tests, laid out field by field, and a temporary folder.
#pragma once

#include "ByteWriter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

struct TBMPLayout {
    int32_t Width = 1;
    int32_t Height = 1; // negative: top row stored first
    uint16_t BitCount = 24;
    uint32_t Compression = 0;
    uint32_t ClrUsed = 0;
    uint32_t SizeImage = 0;
    uint32_t InfoSize = 40;
    std::vector<uint32_t> Masks;   // written after the first 40 bytes of the info header
    std::vector<uint32_t> Colours; // written after the info header, as B G R reserved words
};

// File header, info header, masks, colours, then the stored rows as given.
inline std::vector<uint8_t> BMPFile(const TBMPLayout& l, const std::vector<uint8_t>& rows) {
    const uint32_t header = 14 + std::max<uint32_t>(l.InfoSize, 40 + 4 * l.Masks.size());
    const uint32_t offBits = header + 4 * static_cast<uint32_t>(l.Colours.size());
    std::vector<uint8_t> out = {'B', 'M'};
    Put32(out, offBits + static_cast<uint32_t>(rows.size()));
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, l.InfoSize);
    Put32(out, static_cast<uint32_t>(l.Width));
    Put32(out, static_cast<uint32_t>(l.Height));
    Put16(out, 1);
    Put16(out, l.BitCount);
    Put32(out, l.Compression);
    Put32(out, l.SizeImage);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, l.ClrUsed);
    Put32(out, 0);
    for (uint32_t mask : l.Masks)
        Put32(out, mask);
    out.resize(header, 0);
    for (uint32_t colour : l.Colours)
        Put32(out, colour);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

struct TTGALayout {
    uint8_t IDLength = 0;
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 2;
    uint16_t Width = 1;
    uint16_t Height = 1;
    uint8_t BitsPerPixel = 24;
    uint8_t Descriptor = 0; // 0x20: top row first
};

// The 18-byte header, IDLength bytes of identification, then the pixel bytes as given.
inline std::vector<uint8_t> TGAFile(const TTGALayout& l, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out = {l.IDLength, l.ColorMapType, l.ImageType, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, l.Width);
    Put16(out, l.Height);
    out.push_back(l.BitsPerPixel);
    out.push_back(l.Descriptor);
    out.insert(out.end(), l.IDLength, 'i');
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A fresh folder below the system's temporary folder, removed with the object.
class TEgretTempFolder {
  public:
    TEgretTempFolder() {
        static int counter = 0;
        Path = std::filesystem::temp_directory_path() /
               ("egret-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(Path);
    }
    ~TEgretTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string operator/(const std::string& name) const { return (Path / name).string(); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string file = *this / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::filesystem::path Path;
};
