#include "render/TGADecoder.h"

#include "render/ByteReader.h"
#include "render/PixelCopy.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Pixels are assembled in integers whose low byte is stored first.
static_assert(std::endian::native == std::endian::little);

constexpr uint8_t TypeTrueColor = 2;
constexpr uint8_t TypeTrueColorRLE = 10;
constexpr uint8_t DescriptorRightToLeft = 0x10;
constexpr uint8_t DescriptorTopToBottom = 0x20;

TDecodedImage Failure(TDecodeError error) {
    TDecodedImage image;
    image.Error = error;
    return image;
}

// Writes `blocks` groups of four copies of the pixel `rgba` (R in the low byte; B bytes each).
// The pattern is built in registers, so the stores never wait on a narrower earlier store.
template <int B> void FillBlocks(uint8_t* dst, uint32_t rgba, size_t blocks) {
    const uint64_t p = rgba;
    uint64_t first, second;
    if constexpr (B == 3) {
        first = p | p << 24 | p << 48;      // R G B R G B R G
        second = (p >> 16 & 0xFF) | p << 8; // B R G B
    } else {
        first = second = p | p << 32; // R G B A R G B A
    }
    for (size_t i = 0; i < blocks; ++i, dst += 4 * B) {
        std::memcpy(dst, &first, 8);
        std::memcpy(dst + 8, &second, 4 * B - 8);
    }
}

// Run-length packets until `pixelCount` pixels of B bytes are written; a packet that would go
// past that count is cut short. False when the data ends first.
// Packets are copied in blocks of four pixels. Where the output (and, for raw packets, the data)
// has room, the last block is written whole: its surplus pixels lie beyond the packet and are
// overwritten by the next packets.
template <int B> bool DecodeRLE(TByteReader& reader, uint8_t* out, size_t pixelCount) {
    size_t written = 0;
    while (written < pixelCount) {
        uint8_t packet;
        if (!reader.ReadU8(packet)) return false;
        const size_t room = pixelCount - written;
        const size_t count = std::min<size_t>((packet & 0x7F) + 1u, room);
        const size_t wholeBlocks = (count + 3) / 4;
        const bool overshoot = wholeBlocks * 4 <= room;
        uint8_t* dst = out + written * B;
        std::span<const uint8_t> src;
        if (packet & 0x80) {
            if (!reader.Take(B, src)) return false;
            const uint8_t* bgra = src.data();
            uint32_t rgba = bgra[2] | bgra[1] << 8 | bgra[0] << 16;
            if constexpr (B == 4) rgba |= static_cast<uint32_t>(bgra[3]) << 24;
            if (overshoot) {
                FillBlocks<B>(dst, rgba, wholeBlocks);
            } else {
                FillBlocks<B>(dst, rgba, count / 4);
                uint8_t pixel[4];
                std::memcpy(pixel, &rgba, 4); // little-endian byte order: R G B A
                for (size_t i = count & ~size_t{3}; i < count; ++i)
                    std::memcpy(dst + i * B, pixel, B);
            }
        } else {
            if (!reader.Take(count * B, src)) return false;
            // The surplus pixels of the last block are read from the bytes after the packet.
            const size_t surplus = wholeBlocks * 4 - count;
            if (overshoot && reader.Remaining() >= surplus * B)
                CopySwapRB(dst, src.data(), wholeBlocks * 4, B);
            else
                CopySwapRB(dst, src.data(), count, B);
        }
        written += count;
    }
    return true;
}

} // namespace

TDecodedImage DecodeTGA(std::span<const uint8_t> bytes) {
    TByteReader reader(bytes);
    uint8_t idLength = 0, colorMapType = 0, imageType = 0, bitsPerPixel = 0, descriptor = 0;
    uint16_t width = 0, height = 0;
    if (!(reader.ReadU8(idLength) && reader.ReadU8(colorMapType) && reader.ReadU8(imageType) &&
          reader.Skip(9) && // colour-map first entry, length and entry size; x and y origin
          reader.ReadU16LE(width) && reader.ReadU16LE(height) && reader.ReadU8(bitsPerPixel) &&
          reader.ReadU8(descriptor)))
        return Failure(TDecodeError::ShortHeader);

    if (imageType != TypeTrueColor && imageType != TypeTrueColorRLE)
        return Failure(TDecodeError::UnsupportedType);
    if (colorMapType != 0) return Failure(TDecodeError::ColorMapped);
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return Failure(TDecodeError::UnsupportedDepth);
    if (width == 0 || height == 0) return Failure(TDecodeError::BadSize);
    if (!reader.Skip(idLength)) return Failure(TDecodeError::ShortData);

    const int bytesPerPixel = bitsPerPixel / 8;
    const size_t pixelCount = size_t{width} * height;
    const size_t rowBytes = size_t{width} * bytesPerPixel;

    TDecodedImage image;
    image.Width = width;
    image.Height = height;
    image.Format = bytesPerPixel == 4 ? TPixelFormat::RGBA : TPixelFormat::RGB;
    if (imageType == TypeTrueColor) {
        std::span<const uint8_t> data;
        if (!reader.Take(pixelCount * bytesPerPixel, data)) return Failure(TDecodeError::ShortData);
        image.Pixels.resize(pixelCount * bytesPerPixel);
        CopySwapRB(image.Pixels.data(), data.data(), pixelCount, bytesPerPixel);
    } else {
        // Each packet of at least 1 + bytesPerPixel bytes gives at most 128 pixels: refuse sizes
        // the data cannot hold before allocating for them.
        const size_t packets = (reader.Remaining() + bytesPerPixel) / (1 + bytesPerPixel);
        if (pixelCount > packets * 128) return Failure(TDecodeError::ShortData);
        if (pixelCount > MaxImagePixels) return Failure(TDecodeError::BadSize);
        image.Pixels.resize(pixelCount * bytesPerPixel);
        const bool complete = bytesPerPixel == 4
                                  ? DecodeRLE<4>(reader, image.Pixels.data(), pixelCount)
                                  : DecodeRLE<3>(reader, image.Pixels.data(), pixelCount);
        if (!complete) return Failure(TDecodeError::ShortData);
    }

    uint8_t* pixels = image.Pixels.data();
    if (descriptor & DescriptorTopToBottom)
        for (size_t top = 0, bottom = height - 1u; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes,
                             pixels + bottom * rowBytes);
    if (descriptor & DescriptorRightToLeft)
        for (size_t row = 0; row < height; ++row)
            for (size_t left = 0, right = width - 1u; left < right; ++left, --right)
                std::swap_ranges(pixels + row * rowBytes + left * bytesPerPixel,
                                 pixels + row * rowBytes + (left + 1) * bytesPerPixel,
                                 pixels + row * rowBytes + right * bytesPerPixel);
    return image;
}
