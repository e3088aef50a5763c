/*
 * Builds small TGA files in memory and checks what DecodeTGA makes of them: pixels on success, an
 * error code on failure. TGAFile joins a TTGAHeader and data bytes into a file. The layout tests
 * derive both the stored bytes and the expected pixels from Channel, so a swapped row, column or
 * colour shows up as a wrong value. The run-length tests spell out their packets byte by byte, and
 * the error tests go through a table of files with one fault or more.
 */
#include "render/TGADecoder.h"
#include "ByteWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The defaults describe a valid uncompressed picture of one 24-bit pixel, so a test sets just the
// fields it is about. Header fields without a member here are written as zeros by TGAFile.
struct TTGAHeader {
    uint8_t IdLength = 0;
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 2;
    uint16_t Width = 1;
    uint16_t Height = 1;
    uint8_t BitsPerPixel = 24;
    uint8_t Descriptor = 0;
};

// Header, an image-identification field of IdLength bytes, then `data`.
std::vector<uint8_t> TGAFile(const TTGAHeader& h, const std::vector<uint8_t>& data) {
    // After the three leading fields come nine zero bytes: five for the colour map description,
    // four for the origin. They put the width at offset 12, as the format demands, and the whole
    // header comes to 18 bytes.
    std::vector<uint8_t> out = {h.IdLength, h.ColorMapType, h.ImageType, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, h.Width);
    Put16(out, h.Height);
    out.push_back(h.BitsPerPixel);
    out.push_back(h.Descriptor);
    // Letters rather than zeros: a decoder that forgot to skip this field would take them for
    // pixels or packets and give a wrong picture.
    for (int i = 0; i < h.IdLength; ++i)
        out.push_back(static_cast<uint8_t>('a' + i % 26));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A colour distinct for every pixel of the picture: row y counted from the top; channel 3 alpha.
uint8_t Channel(int y, int x, int c) {
    // For the 5 x 3 picture no two results are equal: channels add 1 to 4, columns step by 5, and
    // a row ends at 24, below the row step of 64. The largest value is 2 * 64 + 4 * 5 + 3 + 1 =
    // 152, so nothing wraps. Example: y 1, x 2, c 0 gives 75.
    return static_cast<uint8_t>(y * 64 + x * 5 + c + 1);
}

// Name becomes part of the test's name, so it must be unique and hold nothing but letters and
// digits.
struct TLayoutCase {
    const char* Name;
    uint8_t ImageType;
    uint8_t BitsPerPixel;
    uint8_t IdLength;
    uint8_t Descriptor; // 0x20 top row stored first, 0x10 right-to-left
};

class TGALayouts : public ::testing::TestWithParam<TLayoutCase> {};

// Stores a 5 x 3 picture as the header says (raw packets of at most 4 pixels for RLE) and
// expects R G B (A) pixels, bottom row first, left to right.
TEST_P(TGALayouts, DecodeToBottomFirstRGB) {
    const TLayoutCase& p = GetParam();
    const int width = 5, height = 3, b = p.BitsPerPixel / 8;
    const bool topFirst = p.Descriptor & 0x20, rightToLeft = p.Descriptor & 0x10;
    std::vector<uint8_t> stored;
    for (int s = 0; s < width * height; ++s) {
        const int row = s / width, col = s % width;
        // Turns the position in the file into the place in the picture. The first stored pixel (s
        // = 0) is y 2, x 0 without flags, but y 0, x 4 with descriptor 0x30.
        const int y = topFirst ? row : height - 1 - row;
        const int x = rightToLeft ? width - 1 - col : col;
        // A packet header precedes pixels 0, 4, 8 and 12 and holds the count minus one: 3, 3, 3
        // and then 2 for the last three pixels. The clear high bit marks the packet as raw. With
        // rows of 5, packets cross row ends, which the decoder must cope with.
        if (p.ImageType == 10 && s % 4 == 0)
            stored.push_back(static_cast<uint8_t>(std::min(4, width * height - s) - 1));
        const int order[4] = {2, 1, 0, 3}; // B G R A
        for (int c = 0; c < b; ++c)
            stored.push_back(Channel(y, x, order[c]));
    }
    TTGAHeader h;
    h.IdLength = p.IdLength;
    h.ImageType = p.ImageType;
    h.Width = width;
    h.Height = height;
    h.BitsPerPixel = p.BitsPerPixel;
    // The low four bits of the descriptor give the number of alpha bits, 8 for a 32-bit picture.
    h.Descriptor = static_cast<uint8_t>(p.Descriptor | (b == 4 ? 8 : 0));
    const TDecodedImage image = DecodeTGA(TGAFile(h, stored));

    ASSERT_TRUE(image.Ok());
    EXPECT_EQ(image.Width, width);
    EXPECT_EQ(image.Height, height);
    EXPECT_EQ(image.Format, b == 4 ? TPixelFormat::RGBA : TPixelFormat::RGB);
    std::vector<uint8_t> expected;
    // The flags play no part here: every layout must decode to the same bottom-first picture.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < b; ++c)
                expected.push_back(Channel(y, x, c));
    EXPECT_EQ(image.Pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, TGALayouts,
                         ::testing::Values(TLayoutCase{"Raw24", 2, 24, 0, 0},
                                           TLayoutCase{"Raw32KeepsAlpha", 2, 32, 0, 0},
                                           TLayoutCase{"Rle24", 10, 24, 0, 0},
                                           TLayoutCase{"Rle32", 10, 32, 0, 0},
                                           TLayoutCase{"IdentificationField", 2, 24, 7, 0},
                                           TLayoutCase{"RleIdentificationField", 10, 32, 255, 0},
                                           TLayoutCase{"TopLeftOrigin", 2, 24, 0, 0x20},
                                           TLayoutCase{"RleTopLeftOrigin", 10, 24, 0, 0x20},
                                           TLayoutCase{"RightToLeft", 2, 32, 0, 0x10},
                                           TLayoutCase{"TopRightOrigin", 10, 24, 3, 0x30}),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// Four 24-bit pixels, the depth coming from the defaults, so a full decode gives 12 bytes.
TTGAHeader RLE2x2() {
    TTGAHeader h;
    h.ImageType = 10;
    h.Width = 2;
    h.Height = 2;
    return h;
}

// In a packet header the high bit marks a run and the low seven bits hold the count minus one:
// 0x82 repeats a pixel 3 times, 0x84 5 times. The packet 0x80 after the full image must add
// nothing. Pixels are stored blue first, so 1, 2, 3 comes out as 3, 2, 1.
TEST(TGARunLength, PacketsRunningPastTheImageAreCutShort) {
    // A run of 3, then a run of 5 where one pixel is left: exactly 4 pixels come out.
    const TDecodedImage runs =
        DecodeTGA(TGAFile(RLE2x2(), {0x82, 1, 2, 3, 0x84, 4, 5, 6, 0x80, 9, 9, 9}));
    ASSERT_TRUE(runs.Ok());
    EXPECT_EQ(runs.Pixels, (std::vector<uint8_t>{3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4}));

    // A raw packet of 6 pixels whose data ends after the 4 the image needs.
    const TDecodedImage raw =
        DecodeTGA(TGAFile(RLE2x2(), {0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The header 0x05 promises 18 bytes and only 12 follow. That must not count as short data,
    // since the image needs no more.
    ASSERT_TRUE(raw.Ok());
    EXPECT_EQ(raw.Pixels, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

struct TErrorCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    TDecodeError Error;
};

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
TTGAHeader With(void (*change)(TTGAHeader&)) {
    TTGAHeader h;
    change(h);
    return h;
}

std::vector<TErrorCase> ErrorCases() {
    const std::vector<uint8_t> onePixel = {1, 2, 3};
    const std::vector<uint8_t> header = TGAFile({}, {});
    return {
        {"Empty", {}, TDecodeError::ShortHeader},
        {"HeaderCut", std::vector<uint8_t>(header.begin(), header.begin() + 17),
         TDecodeError::ShortHeader},
        {"ColourMappedType1",
         TGAFile(With([](TTGAHeader& h) {
                     // Both fields are set, and the expected error shows that the image type is
                     // judged before the colour map field.
                     h.ImageType = 1;
                     h.ColorMapType = 1;
                 }),
                 onePixel),
         TDecodeError::UnsupportedType},
        {"GreyType3", TGAFile(With([](TTGAHeader& h) { h.ImageType = 3; }), onePixel),
         TDecodeError::UnsupportedType},
        {"ColourMapWithType2", TGAFile(With([](TTGAHeader& h) { h.ColorMapType = 1; }), onePixel),
         TDecodeError::ColorMapped},
        {"SixteenBit", TGAFile(With([](TTGAHeader& h) { h.BitsPerPixel = 16; }), onePixel),
         TDecodeError::UnsupportedDepth},
        {"FortyBit", TGAFile(With([](TTGAHeader& h) { h.BitsPerPixel = 40; }), {1, 2, 3, 4, 5}),
         TDecodeError::UnsupportedDepth},
        {"TwentyEightBit", TGAFile(With([](TTGAHeader& h) { h.BitsPerPixel = 28; }), onePixel),
         TDecodeError::UnsupportedDepth},
        {"ZeroWidth", TGAFile(With([](TTGAHeader& h) { h.Width = 0; }), onePixel),
         TDecodeError::BadSize},
        {"ZeroHeight", TGAFile(With([](TTGAHeader& h) { h.Height = 0; }), onePixel),
         TDecodeError::BadSize},
        {"IdentificationFieldCut",
         std::vector<uint8_t>{20, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 'x'},
         TDecodeError::ShortData},
        {"RawDataCut", TGAFile(With([](TTGAHeader& h) { h.Width = 2; }), {1, 2, 3, 4, 5}),
         TDecodeError::ShortData},
        {"RawSizeBeyondData",
         TGAFile(With([](TTGAHeader& h) { h.Width = h.Height = 65535; }), onePixel),
         TDecodeError::ShortData},
        {"RleEndsBeforeLastPixel", TGAFile(RLE2x2(), {0x82, 1, 2, 3}), TDecodeError::ShortData},
        {"RleRunPixelCut", TGAFile(RLE2x2(), {0x82, 1, 2}), TDecodeError::ShortData},
        {"RleRawPacketCut", TGAFile(RLE2x2(), {0x03, 1, 2, 3, 4, 5, 6, 7}),
         TDecodeError::ShortData},
        // Three pixels are still wanted after the packet, but the data ends with it.
        {"RleRawPacketEndsTheData", TGAFile(RLE2x2(), {0x00, 1, 2, 3}), TDecodeError::ShortData},
        {"RleSizeBeyondData",
         TGAFile(With([](TTGAHeader& h) {
                     // The one packet yields 128 pixels, the most a packet can hold, while the
                     // header asks for 65535 * 65535 = 4294836225.
                     h.ImageType = 10;
                     h.Width = h.Height = 65535;
                 }),
                 {0xFF, 1, 2, 3}),
         TDecodeError::ShortData},
    };
}

class TGAErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(TGAErrors, AreReportedWithoutReadingPastTheData) {
    // The file alone in a block of its own size, so that the sanitizer build sees any read
    // beyond it (a vector's spare capacity would hide one).
    const std::vector<uint8_t>& file = GetParam().Bytes;
    // For the empty file this is an array of length zero: the pointer is still not null, and the
    // copy does nothing.
    const auto bytes = std::make_unique<uint8_t[]>(file.size());
    std::copy(file.begin(), file.end(), bytes.get());
    EXPECT_EQ(DecodeTGA({bytes.get(), file.size()}).Error, GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(Files, TGAErrors, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

} // namespace
