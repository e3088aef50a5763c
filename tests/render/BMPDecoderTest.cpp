#include "render/BMPDecoder.h"
#include "ByteWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct TBMPHeader {
    int32_t Width = 1;
    int32_t Height = 1;
    uint16_t BitCount = 24;
    uint32_t Compression = 0;
    uint32_t ClrUsed = 0;
    uint32_t InfoSize = 40;
    uint32_t SizeImage = 0;
};

// File header and info header (padded to InfoSize bytes), then `rest`.
std::vector<uint8_t> BMPFile(const TBMPHeader& h, const std::vector<uint8_t>& rest) {
    std::vector<uint8_t> out = {'B', 'M'};
    Put32(out, static_cast<uint32_t>(14 + h.InfoSize + rest.size()));
    Put32(out, 0);
    Put32(out, 14 + h.InfoSize + h.ClrUsed * 4);
    Put32(out, h.InfoSize);
    Put32(out, static_cast<uint32_t>(h.Width));
    Put32(out, static_cast<uint32_t>(h.Height));
    Put16(out, 1);
    Put16(out, h.BitCount);
    Put32(out, h.Compression);
    Put32(out, h.SizeImage);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, h.ClrUsed);
    Put32(out, 0);
    out.resize(14 + std::max<uint32_t>(h.InfoSize, 40), 0);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// A colour distinct for every pixel of the picture: row y counted from the top.
uint8_t Channel(int y, int x, int c) {
    return static_cast<uint8_t>(y * 64 + x * 4 + c + 1);
}

struct TPixelCase {
    const char* Name;
    int Width;
    int Height; // negative: stored top row first
    uint32_t InfoSize;
    uint32_t ClrUsed;
    bool LastRowUnpadded;
};

class BMPPixels : public ::testing::TestWithParam<TPixelCase> {};

// Builds the file the way a writer lays it out (BGR, rows padded with junk to 4 bytes) and
// expects R G B pixels, bottom row first, without the padding.
TEST_P(BMPPixels, DecodesToBottomFirstRGB) {
    const TPixelCase& p = GetParam();
    const int rows = std::abs(p.Height);
    std::vector<uint8_t> rest(p.ClrUsed * 4, 0x55);
    for (int stored = 0; stored < rows; ++stored) {
        const int y = p.Height < 0 ? stored : rows - 1 - stored;
        for (int x = 0; x < p.Width; ++x)
            for (int c = 2; c >= 0; --c)
                rest.push_back(Channel(y, x, c));
        const bool lastRow = stored == rows - 1;
        if (!(lastRow && p.LastRowUnpadded))
            while ((rest.size() - p.ClrUsed * 4) % 4)
                rest.push_back(0xEE);
    }
    TBMPHeader h;
    h.Width = p.Width;
    h.Height = p.Height;
    h.InfoSize = p.InfoSize;
    h.ClrUsed = p.ClrUsed;
    const TDecodedImage image = DecodeBMP(BMPFile(h, rest));

    ASSERT_TRUE(image.Ok());
    EXPECT_EQ(image.Width, p.Width);
    EXPECT_EQ(image.Height, rows);
    EXPECT_EQ(image.Format, TPixelFormat::RGB);
    std::vector<uint8_t> expected;
    for (int y = rows - 1; y >= 0; --y)
        for (int x = 0; x < p.Width; ++x)
            for (int c = 0; c < 3; ++c)
                expected.push_back(Channel(y, x, c));
    EXPECT_EQ(image.Pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BMPPixels,
                         ::testing::Values(TPixelCase{"Padded3x2", 3, 2, 40, 0, false},
                                           TPixelCase{"Padded5x3", 5, 3, 40, 0, false},
                                           TPixelCase{"Unpadded4x2", 4, 2, 40, 0, false},
                                           TPixelCase{"TopDown3x2", 3, -2, 40, 0, false},
                                           TPixelCase{"TopDown5x3", 5, -3, 40, 0, false},
                                           TPixelCase{"OneRow", 7, 1, 40, 0, false},
                                           TPixelCase{"ColourTableSkipped", 3, 2, 40, 2, false},
                                           TPixelCase{"LargerInfoHeader", 3, 2, 124, 0, false},
                                           TPixelCase{"LastRowPaddingMissing", 5, 3, 40, 0, true}),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

struct TErrorCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    TDecodeError Error;
};

std::vector<uint8_t> WithHeader(void (*change)(TBMPHeader&), size_t dataBytes = 16) {
    TBMPHeader h;
    change(h);
    return BMPFile(h, std::vector<uint8_t>(dataBytes, 0));
}

class BMPErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(BMPErrors, AreReportedWithoutReadingPastTheData) {
    EXPECT_EQ(DecodeBMP(GetParam().Bytes).Error, GetParam().Error);
}

// A 124-byte info header announced, but the file ends after 40 of its bytes.
std::vector<uint8_t> LargerInfoHeaderCut() {
    TBMPHeader h;
    h.InfoSize = 124;
    std::vector<uint8_t> bytes = BMPFile(h, {});
    bytes.resize(54);
    return bytes;
}

std::vector<TErrorCase> ErrorCases() {
    std::vector<uint8_t> valid2x2 = WithHeader([](TBMPHeader& h) { h.Width = h.Height = 2; });
    std::vector<uint8_t> notBM = valid2x2;
    notBM[0] = 'X';
    return {
        {"Empty", {}, TDecodeError::ShortHeader},
        {"FileHeaderOnly", std::vector<uint8_t>(valid2x2.begin(), valid2x2.begin() + 14),
         TDecodeError::ShortHeader},
        {"InfoHeaderCut", std::vector<uint8_t>(valid2x2.begin(), valid2x2.begin() + 53),
         TDecodeError::ShortHeader},
        {"LargerInfoHeaderCut", LargerInfoHeaderCut(), TDecodeError::ShortHeader},
        {"NotABitmap", notBM, TDecodeError::UnsupportedFormat},
        {"CoreHeader", WithHeader([](TBMPHeader& h) { h.InfoSize = 12; }),
         TDecodeError::UnsupportedFormat},
        {"EightBit", WithHeader([](TBMPHeader& h) { h.BitCount = 8; }),
         TDecodeError::UnsupportedFormat},
        {"ThirtyTwoBit", WithHeader([](TBMPHeader& h) { h.BitCount = 32; }),
         TDecodeError::UnsupportedFormat},
        {"RunLengthEncoded", WithHeader([](TBMPHeader& h) { h.Compression = 1; }),
         TDecodeError::UnsupportedFormat},
        {"ZeroWidth", WithHeader([](TBMPHeader& h) { h.Width = 0; }), TDecodeError::BadSize},
        {"ZeroHeight", WithHeader([](TBMPHeader& h) { h.Height = 0; }), TDecodeError::BadSize},
        {"NegativeWidth", WithHeader([](TBMPHeader& h) { h.Width = -2; }), TDecodeError::BadSize},
        {"TooWide", WithHeader([](TBMPHeader& h) { h.Width = 65536; }), TDecodeError::BadSize},
        {"MostNegativeHeight", WithHeader([](TBMPHeader& h) { h.Height = INT32_MIN; }),
         TDecodeError::BadSize},
        {"HugeColourTable", WithHeader([](TBMPHeader& h) { h.ClrUsed = 0xFFFFFFFF; }),
         TDecodeError::ShortPalette},
        {"ShortColourTable", WithHeader([](TBMPHeader& h) { h.ClrUsed = 2; }, 7),
         TDecodeError::ShortPalette},
        {"ShortData", std::vector<uint8_t>(valid2x2.begin(), valid2x2.end() - 16 + 13),
         TDecodeError::ShortData},
        {"SizeBeyondData", WithHeader([](TBMPHeader& h) { h.Width = h.Height = 65535; }),
         TDecodeError::ShortData},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, BMPErrors, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

} // namespace
