/*
 * Decodes bitmap files held in memory into tightly packed pixels, bottom row first. DecodeBMP
 * accepts uncompressed 24-bit files and gives RGB; DecodeBMPRGBA also takes 4, 8, 16 and 32 bits,
 * gives RGBA and can report details of the file. Both read the same headers, check format and size
 * before computing any row lengths, and allocate the image only once the pixel bytes are known to
 * be present. A failed step returns an image that carries only the error.
 */
#include "render/BMPDecoder.h"

#include "render/ByteReader.h"
#include "render/PixelCopy.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

// Pixels are assembled in integers whose low byte is stored first.
static_assert(std::endian::native == std::endian::little);

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t CoreHeaderSize = 12; // BITMAPCOREHEADER
constexpr uint32_t CompressionNone = 0; // BI_RGB
constexpr uint32_t CompressionBitFields = 3;
constexpr uint32_t OpaqueBlack = 0xFF000000;

TDecodedImage Failure(TDecodeError error) {
    TDecodedImage image;
    image.Error = error;
    return image;
}

// BITMAPFILEHEADER and the first 40 bytes of the info header.
struct THeaders {
    uint8_t MagicB = 0, MagicM = 0;
    uint32_t FileSize = 0, Reserved = 0, OffBits = 0;
    uint32_t InfoSize = 0, Compression = 0, SizeImage = 0, ClrUsed = 0, ClrImportant = 0;
    int32_t Width = 0, Height = 0, XPelsPerMeter = 0, YPelsPerMeter = 0;
    uint16_t Planes = 0, BitCount = 0;

    bool IsBitmap() const { return MagicB == 'B' && MagicM == 'M'; }
    // A negative height marks a top-down bitmap, whose first stored row is the top one.
    bool TopDown() const { return Height < 0; }
    // Widened to 64 bits first, because the lowest 32-bit height has no positive counterpart in 32
    // bits.
    int64_t Rows() const { return std::llabs(static_cast<int64_t>(Height)); }
    // A negative width is refused while a negative height is not. Later code relies on at least
    // one row, since it computes rows - 1 unsigned.
    bool SizeUsable() const {
        return Width > 0 && Rows() > 0 && Width <= MaxTextureSide && Rows() <= MaxTextureSide;
    }
};

// Reads the fields in file order and stops at the first that is missing. Success leaves the reader
// at byte 14 + 40 = 54, where DecodeBMPRGBA expects the channel masks.
bool ReadHeaders(TByteReader& reader, THeaders& h) {
    return reader.ReadU8(h.MagicB) && reader.ReadU8(h.MagicM) && reader.ReadU32LE(h.FileSize) &&
           reader.ReadU32LE(h.Reserved) && reader.ReadU32LE(h.OffBits) &&
           reader.ReadU32LE(h.InfoSize) && reader.ReadI32LE(h.Width) &&
           reader.ReadI32LE(h.Height) && reader.ReadU16LE(h.Planes) &&
           reader.ReadU16LE(h.BitCount) && reader.ReadU32LE(h.Compression) &&
           reader.ReadU32LE(h.SizeImage) && reader.ReadI32LE(h.XPelsPerMeter) &&
           reader.ReadI32LE(h.YPelsPerMeter) && reader.ReadU32LE(h.ClrUsed) &&
           reader.ReadU32LE(h.ClrImportant);
}

// Destination row of stored row `stored`: bottom row first whatever the file's order.
size_t OutputRow(const THeaders& h, size_t stored) {
    // In a top-down file of 3 rows, stored row 0 goes to output row 2 and stored row 2 to row 0.
    return h.TopDown() ? static_cast<size_t>(h.Rows()) - 1 - stored : stored;
}

uint32_t RGBAFromBGRWord(uint32_t bgr) {
    // Swaps the lowest and third bytes and replaces the top one with full alpha: 0x00112233
    // becomes 0xFF332211.
    return (bgr >> 16 & 0xFF) | (bgr & 0xFF00) | (bgr & 0xFF) << 16 | OpaqueBlack;
}

struct TChannel {
    uint32_t Mask;
    int Shift; // index of the mask's lowest set bit
    int Bits;  // number of set bits
    // An empty mask gets shift 0, since counting its trailing zeros would give 32, an undefined
    // shift for a 32-bit value. Such a channel yields 0.
    explicit TChannel(uint32_t mask)
        : Mask(mask), Shift(mask ? std::countr_zero(mask) : 0), Bits(std::popcount(mask)) {}
    // With mask 0x03E0 the shift is 5 and the width 5 bits, so pixel 0x03E0 gives 31, expanded to
    // 255.
    uint32_t Of(uint32_t pixel) const { return ExpandChannel((pixel & Mask) >> Shift, Bits); }
};

// One stored row of `width` pixels into R G B A words.
void ConvertRow(uint16_t bitCount, const uint8_t* src, uint32_t* dst, size_t width,
                const uint32_t* palette, const TChannel* channels) {
    // The caller has already limited bitCount to these cases; another value would leave dst
    // unchanged.
    switch (bitCount) {
    case 4:
        for (size_t x = 0; x < width; ++x) {
            const uint8_t byte = src[x / 2];
            // The high half of a byte is the left pixel of the pair.
            dst[x] = palette[x % 2 == 0 ? byte >> 4 : byte & 0x0F];
        }
        break;
    case 8:
        // A source byte can be any value up to 255, so palette must have 256 entries however few
        // colours the file stores.
        for (size_t x = 0; x < width; ++x)
            dst[x] = palette[src[x]];
        break;
    case 16:
        for (size_t x = 0; x < width; ++x) {
            const uint32_t p = static_cast<uint32_t>(src[2 * x] | src[2 * x + 1] << 8);
            dst[x] =
                channels[0].Of(p) | channels[1].Of(p) << 8 | channels[2].Of(p) << 16 | OpaqueBlack;
        }
        break;
    case 24:
        for (size_t x = 0; x < width; ++x, src += 3)
            dst[x] = static_cast<uint32_t>(src[2] | src[1] << 8 | src[0] << 16) | OpaqueBlack;
        break;
    case 32:
        // The fourth source byte is skipped and the pixel is made opaque.
        for (size_t x = 0; x < width; ++x, src += 4)
            dst[x] = static_cast<uint32_t>(src[2] | src[1] << 8 | src[0] << 16) | OpaqueBlack;
        break;
    }
}

} // namespace

uint8_t ExpandChannel(uint32_t a, int bits) {
    // Repeats the value's bits down the byte, so that zero stays 0 and the largest value reaches
    // 255, which a plain shift would miss. For 3 bits, 5 gives 160 + 20 + 2 = 182 and 7 gives 224
    // + 28 + 3 = 255.
    switch (bits) {
    case 1:
        return a ? 255 : 0;
    case 2:
        return static_cast<uint8_t>(a * 64 + a * 16 + a * 4 + a);
    case 3:
        return static_cast<uint8_t>(a * 32 + a * 4 + a / 2);
    case 4:
        return static_cast<uint8_t>(a * 16 + a);
    case 5:
        return static_cast<uint8_t>(a * 8 + a / 4);
    case 6:
        return static_cast<uint8_t>(a * 4 + a / 16);
    case 7:
        return static_cast<uint8_t>(a * 2 + a / 64);
    default:
        return static_cast<uint8_t>(a);
    }
}

TDecodedImage DecodeBMP(std::span<const uint8_t> bytes) {
    TByteReader reader(bytes);
    THeaders h;
    if (!ReadHeaders(reader, h)) return Failure(TDecodeError::ShortHeader);
    if (!h.IsBitmap() || h.InfoSize < InfoHeaderSize || h.BitCount != 24 ||
        h.Compression != CompressionNone)
        return Failure(TDecodeError::UnsupportedFormat);
    if (!h.SizeUsable()) return Failure(TDecodeError::BadSize);

    // The rest of a larger info header, then the colour table, which a 24-bit bitmap does not use.
    if (!reader.Seek(uint64_t{FileHeaderSize} + h.InfoSize))
        return Failure(TDecodeError::ShortHeader);
    // The count is widened before the multiplication so that a huge value cannot wrap round to a
    // short skip.
    if (!reader.Skip(uint64_t{h.ClrUsed} * 4)) return Failure(TDecodeError::ShortPalette);

    // Every row is padded to a multiple of 4 bytes; the padding after the last row may be missing.
    const size_t width = static_cast<size_t>(h.Width), rows = static_cast<size_t>(h.Rows());
    const size_t rowBytes = width * 3;
    // Rounds up to a multiple of 4: a width of 5 takes 15 bytes and a stride of 16, a width of 4
    // stays at 12.
    const size_t stride = (rowBytes + 3) & ~size_t{3};
    std::span<const uint8_t> data;
    if (!reader.Take(stride * (rows - 1) + rowBytes, data)) return Failure(TDecodeError::ShortData);

    TDecodedImage image;
    image.Width = h.Width;
    image.Height = static_cast<int>(rows);
    image.Format = TPixelFormat::RGB;
    image.Pixels.resize(rowBytes * rows);
    // Source rows are stride apart and output rows rowBytes apart, as the padding is not copied.
    for (size_t stored = 0; stored < rows; ++stored)
        CopySwapRB3(image.Pixels.data() + OutputRow(h, stored) * rowBytes,
                    data.data() + stored * stride, width);
    return image;
}

TDecodedImage DecodeBMPRGBA(std::span<const uint8_t> bytes, TBMPDetails* details) {
    TBMPDetails local;
    TBMPDetails& d = details ? *details : local;
    // Cleared first so that nothing from an earlier file survives a failure; after a later failure
    // the fields filled so far remain.
    d = TBMPDetails{};

    TByteReader reader(bytes);
    THeaders h;
    if (!ReadHeaders(reader, h)) return Failure(TDecodeError::ShortHeader);
    if (!h.IsBitmap() || h.InfoSize == CoreHeaderSize || h.InfoSize < InfoHeaderSize)
        return Failure(TDecodeError::UnsupportedFormat);
    // Stored before the format test, so the caller can still see the bit count of a file refused
    // there.
    d.BitCount = h.BitCount;
    d.SizeImage = h.SizeImage;
    const uint16_t bits = h.BitCount;
    if ((bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        (h.Compression != CompressionNone && h.Compression != CompressionBitFields))
        return Failure(TDecodeError::UnsupportedFormat);
    if (!h.SizeUsable()) return Failure(TDecodeError::BadSize);
    const size_t width = static_cast<size_t>(h.Width), rows = static_cast<size_t>(h.Rows());
    // Rounds the row's bits up to whole 32-bit words: 9 pixels of 4 bits are 36 bits, so 67 / 32 =
    // 2 words or 8 bytes.
    d.RowSize = static_cast<uint32_t>((bits * width + 31) / 32 * 4);

    if (bits == 16) {
        if (h.Compression == CompressionBitFields) {
            // Directly after the 40 header bytes; a larger header holds them at the same place.
            if (!(reader.ReadU32LE(d.Masks[0]) && reader.ReadU32LE(d.Masks[1]) &&
                  reader.ReadU32LE(d.Masks[2])))
                return Failure(TDecodeError::ShortHeader);
        } else {
            // Without masks in the file, 16-bit pixels hold five bits each of red, green and blue,
            // with the top bit unused.
            d.Masks = {0x7C00, 0x03E0, 0x001F};
        }
    }

    uint32_t palette[256];
    // Pixels may name an index beyond the stored colours; such entries come out opaque black.
    std::fill(std::begin(palette), std::end(palette), OpaqueBlack);
    if (bits < 16) {
        if (!reader.Seek(uint64_t{FileHeaderSize} + h.InfoSize))
            return Failure(TDecodeError::ShortHeader);
        // A count of zero means the full table, 16 entries for 4 bits. The limit of 256 keeps the
        // loop below inside palette.
        const uint32_t count = h.ClrUsed == 0 ? 1u << bits : std::min<uint32_t>(h.ClrUsed, 256);
        std::span<const uint8_t> table;
        if (!reader.Take(uint64_t{count} * 4, table)) return Failure(TDecodeError::ShortPalette);
        std::memcpy(d.Colours.data(), table.data(), table.size());
        d.ColourCount = count;
        for (uint32_t i = 0; i < count; ++i)
            palette[i] = RGBAFromBGRWord(d.Colours[i]);
    }

    // Only the bytes the last row's pixels take need be there, not its padding.
    const size_t lastRowBytes = (bits * width + 7) / 8;
    std::span<const uint8_t> data;
    if (!reader.Seek(h.OffBits) || !reader.Take(d.RowSize * (rows - 1) + lastRowBytes, data))
        return Failure(TDecodeError::ShortData);

    // Only 16-bit rows use the channels; for the other depths ConvertRow ignores them.
    const TChannel channels[3] = {TChannel(d.Masks[0]), TChannel(d.Masks[1]), TChannel(d.Masks[2])};
    TDecodedImage image;
    image.Width = h.Width;
    image.Height = static_cast<int>(rows);
    image.Format = TPixelFormat::RGBA;
    image.Pixels.resize(width * rows * 4);
    // Each row is built as 32-bit words and then copied as bytes, which come out as R, G, B, A
    // because the low byte is stored first.
    std::vector<uint32_t> row(width);
    for (size_t stored = 0; stored < rows; ++stored) {
        ConvertRow(bits, data.data() + stored * d.RowSize, row.data(), width, palette, channels);
        std::memcpy(image.Pixels.data() + OutputRow(h, stored) * width * 4, row.data(), width * 4);
    }
    return image;
}
