#include "render/BMPDecoder.h"

#include "render/ByteReader.h"
#include "render/PixelCopy.h"

#include <cstdlib>

namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t CompressionNone = 0; // BI_RGB

TDecodedImage failure(TDecodeError error) {
    TDecodedImage image;
    image.Error = error;
    return image;
}

} // namespace

TDecodedImage DecodeBMP(std::span<const uint8_t> bytes) {
    TByteReader reader(bytes);

    // BITMAPFILEHEADER; bfOffBits is not needed: the pixels follow the colour table.
    uint8_t magicB = 0, magicM = 0;
    uint32_t fileSize = 0, reserved = 0, offBits = 0;
    // BITMAPINFOHEADER
    uint32_t infoSize = 0, compression = 0, sizeImage = 0, clrUsed = 0, clrImportant = 0;
    int32_t width = 0, height = 0, xPelsPerMeter = 0, yPelsPerMeter = 0;
    uint16_t planes = 0, bitCount = 0;
    if (!(reader.ReadU8(magicB) && reader.ReadU8(magicM) && reader.ReadU32LE(fileSize) &&
          reader.ReadU32LE(reserved) && reader.ReadU32LE(offBits) && reader.ReadU32LE(infoSize) &&
          reader.ReadI32LE(width) && reader.ReadI32LE(height) && reader.ReadU16LE(planes) &&
          reader.ReadU16LE(bitCount) && reader.ReadU32LE(compression) &&
          reader.ReadU32LE(sizeImage) && reader.ReadI32LE(xPelsPerMeter) &&
          reader.ReadI32LE(yPelsPerMeter) && reader.ReadU32LE(clrUsed) &&
          reader.ReadU32LE(clrImportant)))
        return failure(TDecodeError::ShortHeader);

    if (magicB != 'B' || magicM != 'M' || infoSize < InfoHeaderSize || bitCount != 24 ||
        compression != CompressionNone)
        return failure(TDecodeError::UnsupportedFormat);

    // A negative height marks a top-down bitmap, whose first stored row is the top one.
    const bool topDown = height < 0;
    const int64_t rows = std::llabs(static_cast<int64_t>(height));
    if (width <= 0 || rows == 0 || width > MaxTextureSide || rows > MaxTextureSide)
        return failure(TDecodeError::BadSize);

    // The rest of a larger info header, then the colour table, which a 24-bit bitmap does not use.
    if (!reader.Seek(uint64_t{FileHeaderSize} + infoSize))
        return failure(TDecodeError::ShortHeader);
    if (!reader.Skip(uint64_t{clrUsed} * 4)) return failure(TDecodeError::ShortPalette);

    // Every row is padded to a multiple of 4 bytes; the padding after the last row may be missing.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t stride = (rowBytes + 3) & ~size_t{3};
    std::span<const uint8_t> data;
    if (!reader.Take(stride * static_cast<size_t>(rows - 1) + rowBytes, data))
        return failure(TDecodeError::ShortData);

    TDecodedImage image;
    image.Width = width;
    image.Height = static_cast<int>(rows);
    image.Format = TPixelFormat::RGB;
    image.Pixels.resize(rowBytes * static_cast<size_t>(rows));
    for (size_t row = 0; row < static_cast<size_t>(rows); ++row) {
        const size_t storedRow = topDown ? static_cast<size_t>(rows) - 1 - row : row;
        CopySwapRB3(image.Pixels.data() + row * rowBytes, data.data() + storedRow * stride,
                    static_cast<size_t>(width));
    }
    return image;
}
