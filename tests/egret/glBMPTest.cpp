// TGLBMP's loading without OpenGL: the BMP depths and their colour tables and masks, TGA and
// JPEG, the choice by extension, and every way a file is refused.
#include "egret/glBMP.h"
#include "BitmapFiles.h"
#include "ImageWriters.h"
#include "render/BMPDecoder.h"

#include <gtest/gtest.h>

namespace {

using TPixels = std::vector<uint8_t>;

// R G B A bytes of pixels given as 0xRRGGBB, alpha 255.
TPixels Opaque(std::initializer_list<uint32_t> colours) {
    // Four bytes are appended per colour, so pixel i starts at byte 4 * i: 0x030201 becomes 3, 2,
    // 1, 255. A BMP stores the same pixel as B G R, that is 1, 2, 3, which is why stored and
    // expected bytes run in opposite order.
    TPixels out;
    for (uint32_t c : colours)
        out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
    return out;
}

// Name becomes the end of the test's name, so gtest needs it unique in the table and free of
// spaces. The positional Layout values are width, height, bits per pixel, compression, used
// colours, image size, header size, masks and colour table; {3, 2} alone means an uncompressed
// 24-bit file with a 40-byte header.
struct TBMPCase {
    const char* Name;
    TBMPLayout Layout;
    TPixels Rows;     // as stored, padding included
    TPixels Expected; // R G B A, bottom row first
};

class BMPDepths : public ::testing::TestWithParam<TBMPCase> {};

TEST_P(BMPDepths, ConvertToBottomFirstRGBA) {
    const TBMPCase& c = GetParam();
    TGLBMP bmp;
    ASSERT_TRUE(bmp.LoadBMPData(BMPFile(c.Layout, c.Rows)));
    EXPECT_EQ(bmp.Width, c.Layout.Width);
    // A negative height marks rows stored from the top, so the layout's -2 has to come out as an
    // image height of 2.
    EXPECT_EQ(bmp.Height, std::abs(c.Layout.Height));
    EXPECT_EQ(bmp.BitsPerPixel, 32);
    // Comparing the whole vector checks the size too: a padding byte taken for a pixel would add
    // or shift values, and 0xEE stands out in the failure output.
    EXPECT_EQ(bmp.Data, c.Expected);
}

// 4 palette entries as B G R reserved words: black, red, green, blue.
const std::vector<uint32_t> FourColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// In FourBitOddWidth three pixels take 12 bits, so a row is two bytes padded to four: 0x12 0x3F
// holds indices 1, 2, 3 and an unused F, giving red, green, blue. In SixteenBit565 the bytes 0x10
// 0x84 form 0x8410, which splits into red 16, green 32 and blue 16 and widens to 0x84, 0x82, 0x84.
// LastRowPaddingMissing has 7 bytes instead of 8, and still loads because no pixel byte is lost.
INSTANTIATE_TEST_SUITE_P(
    Files, BMPDepths,
    ::testing::Values(
        // Rows of 9 bytes padded to 12, bottom row stored first.
        TBMPCase{"TwentyFour3x2",
                 {3, 2},
                 {1,    2,    3,    4,    5,    6,    7,    8,    9,    0xEE, 0xEE, 0xEE, //
                  0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0xEE, 0xEE, 0xEE},
                 Opaque({0x030201, 0x060504, 0x090807, 0x131211, 0x161514, 0x191817})},
        TBMPCase{"TwentyFour2x3",
                 {2, 3},
                 {1,    2,    3,    4,    5,    6,    0xEE, 0xEE,
                  0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0xEE, 0xEE, //
                  0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0xEE, 0xEE},
                 Opaque({0x030201, 0x060504, 0x131211, 0x161514, 0x232221, 0x262524})},
        TBMPCase{"TopDownComesOutBottomFirst",
                 {2, -2},
                 {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0xEE, 0xEE},
                 Opaque({0x131211, 0x161514, 0x030201, 0x060504})},
        TBMPCase{"LastRowPaddingMissing",
                 {1, 2},
                 {1, 2, 3, 0xEE, 4, 5, 6},
                 Opaque({0x030201, 0x060504})},
        // Odd width: the third pixel is the high nibble of the row's second byte.
        TBMPCase{"FourBitOddWidth",
                 {3, 2, 4, 0, 4, 0, 40, {}, FourColours},
                 {0x12, 0x3F, 0xEE, 0xEE, 0x21, 0x0F, 0xEE, 0xEE},
                 Opaque({0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00, 0xFF0000, 0x000000})},
        TBMPCase{"FourBitUsedColoursZeroMeansSixteen",
                 {2, 1, 4, 0, 0, 0, 40, {}, std::vector<uint32_t>(16, 0x102030)},
                 {0xF0, 0, 0, 0},
                 Opaque({0x102030, 0x102030})},
        TBMPCase{"EightBit",
                 {2, 1, 8, 0, 4, 0, 40, {}, FourColours},
                 {3, 1, 0xEE, 0xEE},
                 Opaque({0x0000FF, 0xFF0000})},
        TBMPCase{"EightBitIndexPastTheColoursIsBlack",
                 {2, 1, 8, 0, 2, 0, 40, {}, {0x000000, 0xFF0000}},
                 {1, 200, 0xEE, 0xEE},
                 Opaque({0xFF0000, 0x000000})},
        TBMPCase{"EightBitColourTableAfterALargerHeader",
                 {1, 1, 8, 0, 4, 0, 124, {}, FourColours},
                 {2, 0, 0, 0},
                 Opaque({0x00FF00})},
        // 5-6-5: all red bits give 255, green 63 gives 255, 16 of 31 gives 132, 32 of 63 130.
        TBMPCase{"SixteenBit565",
                 {4, 1, 16, 3, 0, 0, 40, {0xF800, 0x07E0, 0x001F}, {}},
                 {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84},
                 Opaque({0xFF0000, 0x00FF00, 0x0000FF, 0x848284})},
        TBMPCase{"SixteenBitMasksInsideALargerHeader",
                 {1, 1, 16, 3, 0, 0, 124, {0xF800, 0x07E0, 0x001F}, {}},
                 {0xE0, 0x07, 0, 0},
                 Opaque({0x00FF00})},
        // Without bit fields the format's 5-5-5 masks apply.
        TBMPCase{"SixteenBitWithoutBitFields",
                 {3, 1, 16},
                 {0x00, 0x7C, 0xE0, 0x03, 0x01, 0x00, 0xEE, 0xEE},
                 Opaque({0xFF0000, 0x00FF00, 0x000008})},
        // The fourth byte is not alpha: every pixel ends opaque.
        TBMPCase{
            "ThirtyTwoBit", {2, 1, 32}, {1, 2, 3, 7, 4, 5, 6, 0}, Opaque({0x030201, 0x060504})}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// One object takes three files in turn, so each load also has to replace what the one before left
// in Palette.
TEST(TGLBMP, KeepsTheColourTableAndTheMasksInPalette) {
    TGLBMP bmp;
    ASSERT_TRUE(bmp.LoadBMPData(BMPFile({1, 1, 8, 0, 4, 0, 40, {}, FourColours}, {2, 0, 0, 0})));
    EXPECT_EQ(bmp.Palette[2].rgbGreen, 0xFF);
    EXPECT_EQ(bmp.Palette[3].rgbBlue, 0xFF);
    // The file declares four used colours, entries 0 to 3, so word 4 is the first one past the
    // table.
    EXPECT_EQ(bmp.PaletteWord(4), 0u) << "nothing read beyond the used colours";
    // One 8-bit pixel fills one byte, the row is padded to 4, and 4 times a height of 1 is 4.
    EXPECT_EQ(bmp.DataSize, 4) << "row size times height when the header gives no size";

    // The image size of 12 differs from the computed 4 on purpose, so the check on DataSize can
    // tell which of the two was used.
    ASSERT_TRUE(bmp.LoadBMPData(
        BMPFile({1, 1, 16, 3, 0, 12, 40, {0xF800, 0x07E0, 0x001F}, {}}, {0, 0, 0, 0})));
    EXPECT_EQ(bmp.PaletteWord(0), 0xF800u);
    EXPECT_EQ(bmp.PaletteWord(1), 0x07E0u);
    EXPECT_EQ(bmp.PaletteWord(2), 0x001Fu);
    EXPECT_EQ(bmp.DataSize, 12) << "the header's image size";

    // A 16-bit file without bit fields gets the 5-5-5 masks, not the table left from before.
    ASSERT_TRUE(bmp.LoadBMPData(BMPFile({1, 1, 16}, {0, 0, 0, 0})));
    // Five bits each from the top down: 0x7C00 is 31 << 10, 0x03E0 is 31 << 5 and 0x001F is 31.
    EXPECT_EQ(bmp.PaletteWord(0), 0x7C00u);
    EXPECT_EQ(bmp.PaletteWord(1), 0x03E0u);
    EXPECT_EQ(bmp.PaletteWord(2), 0x001Fu);
}

// A narrow value is widened by repeating its bits until eight are filled, so zero stays 0 and a
// full channel reaches 255. 5 of 3 bits is 101, repeated 10110110, which is 182; 16 of 5 bits is
// 10000, then 100, which is 132. Above eight bits the value has to be narrowed instead: 0x1FF of 9
// bits gives 255.
TEST(ExpandChannel, RepeatsTheBitsOfEveryWidth) {
    struct TCase {
        uint32_t Value;
        int Bits;
        uint8_t Expected;
    };
    for (const TCase& c : {TCase{0, 1, 0},
                           {1, 1, 255},
                           {3, 2, 255},
                           {2, 2, 170},
                           {7, 3, 255},
                           {5, 3, 182},
                           {15, 4, 255},
                           {9, 4, 153},
                           {31, 5, 255},
                           {16, 5, 132},
                           {63, 6, 255},
                           {32, 6, 130},
                           {127, 7, 255},
                           {64, 7, 129},
                           {200, 8, 200},
                           {0x1FF, 9, 0xFF}})
        EXPECT_EQ(ExpandChannel(c.Value, c.Bits), c.Expected) << c.Value << " of " << c.Bits;
}

// Files refused with false.
struct TRefusal {
    const char* Name;
    std::vector<uint8_t> Bytes;
};

class BMPRefusals : public ::testing::TestWithParam<TRefusal> {};

// These files are complete enough to be read but hold something the loader does not take, which is
// answered with false. Files that end too early raise an exception instead and are tested
// separately below.
TEST_P(BMPRefusals, GiveFalseAndNoImage) {
    TGLBMP bmp;
    EXPECT_FALSE(bmp.LoadBMPData(GetParam().Bytes));
    EXPECT_TRUE(bmp.Data.empty());
}

// The bytes are taken by value, so the caller's valid file stays intact for the next row of the
// table. The position must lie inside the file.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// Each patched row spoils one byte of a valid 1x1 file: offset 1 is the M of the signature, offset
// 14 the low byte of the header size, where 12 means the old core header, and offset 18 the low
// byte of the width. ShortColourTable promises 16 colours and stores four. INT32_MIN is refused as
// a height because its magnitude does not fit in 32 signed bits.
std::vector<TRefusal> Refusals() {
    const std::vector<uint8_t> valid = BMPFile({1, 1}, {1, 2, 3, 0});
    return {
        {"NotBM", Patched(valid, 1, 'A')},
        {"CoreHeader", Patched(valid, 14, 12)},
        {"RunLengthEncoded", BMPFile({1, 1, 8, 1, 4, 0, 40, {}, FourColours}, {0, 1, 0, 0})},
        {"OneBit", BMPFile({8, 1, 1, 0, 2, 0, 40, {}, {0, 0xFFFFFF}}, {0xAA, 0, 0, 0})},
        {"ShortColourTable", BMPFile({1, 1, 8, 0, 16, 0, 40, {}, FourColours}, {})},
        {"ZeroWidth", Patched(valid, 18, 0)},
        {"MostNegativeHeight", BMPFile({1, INT32_MIN}, {1, 2, 3, 0})},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, BMPRefusals, ::testing::ValuesIn(Refusals()),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST(TGLBMP, TruncatedBMPRaisesTheFileLayersError) {
    const std::vector<uint8_t> valid = BMPFile({3, 2}, std::vector<uint8_t>(24, 7));
    // The headers take 14 + 40 = 54 bytes, so the cuts fall before everything, inside the second
    // header, one byte before its end, and in the last row. That row is 9 pixel bytes and 3 of
    // padding; cutting 4 bytes loses a pixel byte, whereas losing the padding alone would still
    // load.
    for (size_t length : {size_t{0}, size_t{20}, size_t{53}, valid.size() - 4}) {
        TGLBMP bmp;
        const std::vector<uint8_t> cut(valid.begin(), valid.begin() + length);
        EXPECT_THROW(bmp.LoadBMPData(cut), EInOutError) << length << " bytes";
    }
}

TEST(TGLBMP, ChoosesTheLoaderByExtensionInAnyCase) {
    TEgretTempFolder folder;
    const std::vector<uint8_t> bmp = BMPFile({1, 1}, {1, 2, 3, 0});
    ::TImage pixel{1, 1, 3, {9, 8, 7}};
    const std::vector<uint8_t> jpg = EncodeJPEG(pixel, 100);
    const std::vector<uint8_t> tga = TGAFile({}, {1, 2, 3});
    // The extension picks the loader and the content is not used to choose another: a real JPEG
    // named .jpeg is refused, and so is a BMP named .tga. In h.bmp.jpg the last extension counts.
    struct TCase {
        const char* Name;
        const std::vector<uint8_t>* Bytes;
        bool Loads;
    };
    for (const TCase& c : {TCase{"a.bmp", &bmp, true},
                           {"b.BMP", &bmp, true},
                           {"c.Jpg", &jpg, true},
                           {"d.tGA", &tga, true},
                           {"e.jpeg", &jpg, false},
                           {"f.png", &bmp, false},
                           {"bmp", &bmp, false},
                           {"g.tga", &bmp, false},
                           {"h.bmp.jpg", &bmp, false}}) {
        TGLBMP image;
        EXPECT_EQ(image.LoadImage(folder.Write(c.Name, *c.Bytes)), c.Loads) << c.Name;
        EXPECT_EQ(image.Data.empty(), !c.Loads) << c.Name;
    }
    // The constructor with a path loads at once. It reads the b.BMP that the loop above wrote, so
    // it has to come after it.
    TGLBMP image(folder / "b.BMP");
    EXPECT_EQ(image.Data, Opaque({0x030201}));
}

TEST(TGLBMP, MissingFilesGiveFalseAndAFailedLoadLeavesNoImage) {
    TEgretTempFolder folder;
    TGLBMP image(folder.Write("a.bmp", BMPFile({1, 1}, {1, 2, 3, 0})));
    ASSERT_FALSE(image.Data.empty());
    // The image still holds the pixels of a.bmp when the first name is tried, so empty Data shows
    // that a failed load drops the earlier picture.
    for (const char* name : {"none.bmp", "none.jpg", "none.tga"}) {
        EXPECT_FALSE(image.LoadImage(folder / name)) << name;
        EXPECT_TRUE(image.Data.empty()) << name;
    }
    EXPECT_FALSE(image.LoadBMP(folder / "none.bmp"));
    EXPECT_FALSE(image.LoadJPG(folder / "none.jpg"));
    EXPECT_FALSE(image.LoadTGA(folder / "none.tga"));
}

TEST(TGLBMP, AFileThatCannotBeReadRaisesTheFileLayersError) {
    TEgretTempFolder folder;
    // A folder with a fitting name exists but cannot be read as a file. That is kept apart from a
    // missing file, which gives false.
    std::filesystem::create_directory(folder.Path / "folder.tga");
    TGLBMP image;
    EXPECT_THROW(image.LoadImage(folder / "folder.tga"), EInOutError);
}

// The positional Layout values are identification length, colour map type, image type, width,
// height, bits per pixel and descriptor. Type 2 is uncompressed true colour.
struct TTGACase {
    const char* Name;
    TTGALayout Layout;
    TPixels Stored;
    bool Loads;
    TPixels Expected;
};

class TGAFiles : public ::testing::TestWithParam<TTGACase> {};

TEST_P(TGAFiles, LoadOnlyUncompressedTrueColour) {
    const TTGACase& c = GetParam();
    TGLBMP image;
    EXPECT_EQ(image.LoadTGAData(TGAFile(c.Layout, c.Stored)), c.Loads);
    // Refused rows have an empty Expected, so this line also checks that they leave no image.
    EXPECT_EQ(image.Data, c.Expected);
    if (c.Loads) {
        EXPECT_EQ(image.BitsPerPixel, 32);
        // DataSize counts the bytes as stored in the file, not those of Data: two 24-bit pixels
        // give 2 * 1 * 24 / 8 = 6 while Data holds 8. TGA rows have no padding to add.
        EXPECT_EQ(image.DataSize, c.Layout.Width * c.Layout.Height * c.Layout.BitsPerPixel / 8);
    }
}

// Descriptor bit 0x20 says that the top row is stored first, so those rows have to be turned
// round. ShortData needs 2 * 2 * 3 = 12 bytes and has 6; unlike a BMP cut short, it gives false
// and no exception.
INSTANTIATE_TEST_SUITE_P(
    Files, TGAFiles,
    ::testing::Values(
        TTGACase{"TwentyFourBitGetsAlpha255",
                 {0, 0, 2, 2, 1, 24},
                 {1, 2, 3, 4, 5, 6},
                 true,
                 Opaque({0x030201, 0x060504})},
        TTGACase{
            "ThirtyTwoBitKeepsItsAlpha", {0, 0, 2, 1, 1, 32}, {1, 2, 3, 9}, true, {3, 2, 1, 9}},
        TTGACase{
            "IdentificationFieldSkipped", {5, 0, 2, 1, 1, 24}, {1, 2, 3}, true, Opaque({0x030201})},
        TTGACase{"TopLeftOriginComesOutBottomFirst",
                 {0, 0, 2, 1, 2, 24, 0x20},
                 {1, 2, 3, 4, 5, 6},
                 true,
                 Opaque({0x060504, 0x030201})},
        TTGACase{"RunLengthEncoded", {0, 0, 10, 1, 1, 24}, {0x80, 1, 2, 3}, false, {}},
        TTGACase{"ColourMapped", {0, 1, 2, 1, 1, 24}, {1, 2, 3}, false, {}},
        TTGACase{"ColourMappedType1", {0, 1, 1, 1, 1, 8}, {0}, false, {}},
        TTGACase{"SixteenBit", {0, 0, 2, 1, 1, 16}, {1, 2}, false, {}},
        TTGACase{"ShortData", {0, 0, 2, 2, 2, 24}, {1, 2, 3, 4, 5, 6}, false, {}}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST(TGLBMP, ShortTGAHeaderGivesFalse) {
    TGLBMP image;
    EXPECT_FALSE(image.LoadTGAData(std::vector<uint8_t>{0, 0}));
    // A TGA header has 18 bytes, so 17 is the longest one that is still incomplete.
    EXPECT_FALSE(image.LoadTGAData(std::vector<uint8_t>(17, 0)));
}

TEST(TGLBMP, JPEGComesOutBottomFirstOpaque) {
    ::TImage picture{1, 16, 3, {}}; // 8 red rows over 8 blue ones
    for (int y = 0; y < 16; ++y)
        picture.Pixels.insert(picture.Pixels.end(),
                              {uint8_t(y < 8 ? 250 : 0), 0, uint8_t(y < 8 ? 0 : 250)});
    TGLBMP image;
    ASSERT_TRUE(image.LoadJPGData(EncodeJPEG(picture, 100)));
    ASSERT_EQ(image.Data.size(), 16u * 4);
    // With a width of 1, row y starts at byte 4 * y, so index 2 is the blue of the first row and
    // 15 * 4 the red of the last. The limit is 200 rather than 250 because JPEG does not keep
    // exact values.
    EXPECT_GT(image.Data[2], 200) << "the blue bottom row first";
    EXPECT_GT(image.Data[15 * 4], 200) << "the red top row last";
    EXPECT_EQ(image.Data[3], 255);
    EXPECT_EQ(image.Data[15 * 4 + 3], 255);
    // These bytes begin like a JPEG and then break off, so the decoder has to fail after it has
    // started. The picture loaded above must be gone afterwards.
    EXPECT_FALSE(image.LoadJPGData(std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 1, 2}));
    EXPECT_TRUE(image.Data.empty());
}

} // namespace
