// Files made by another program (ImageMagick; see data/README.md) decode to the pixels that
// stb_image gives for them: padded rows, top-down rows, palettes, 16-bit bit fields, 32 bits,
// TGA identification fields and origins, JPEG.
#include "egret/glBMP.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <string>

namespace {

struct TFixture {
    const char* File;
    int Tolerance;  // per channel; JPEG decoders may round differently
    bool FileAlpha; // 32-bit TGA keeps the file's alpha; everything else is opaque
};

std::string Fixture(const char* name) {
    return EGRET_FIXTURES "/" + std::string(name);
}

class FixtureFiles : public ::testing::TestWithParam<TFixture> {};

TEST_P(FixtureFiles, MatchAMainstreamDecoder) {
    const TFixture& f = GetParam();
    TGLBMP image;
    ASSERT_TRUE(image.LoadImage(Fixture(f.File)));

    int width = 0, height = 0, channels = 0;
    stbi_uc* reference = stbi_load(Fixture(f.File).c_str(), &width, &height, &channels, 4);
    ASSERT_NE(reference, nullptr) << stbi_failure_reason();
    ASSERT_EQ(image.Width, width);
    ASSERT_EQ(image.Height, height);
    ASSERT_EQ(image.Data.size(), size_t(width) * height * 4);
    int worst = 0, mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // stb gives the top row first, TGLBMP the bottom row first.
            const stbi_uc* expected = reference + (size_t(y) * width + x) * 4;
            const uint8_t* actual = &image.Data[(size_t(height - 1 - y) * width + x) * 4];
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(actual[c]) - int(expected[c])));
            const int alpha = f.FileAlpha ? expected[3] : 255;
            if (actual[3] != alpha) ++mismatches;
        }
    stbi_image_free(reference);
    EXPECT_LE(worst, f.Tolerance);
    EXPECT_EQ(mismatches, 0) << "alpha";
}

INSTANTIATE_TEST_SUITE_P(
    ImageMagick, FixtureFiles,
    ::testing::Values(TFixture{"rgb24.bmp", 0, false}, TFixture{"topdown24.bmp", 0, false},
                      TFixture{"pal4.bmp", 0, false}, TFixture{"pal8.bmp", 0, false},
                      TFixture{"rgb565.bmp", 0, false}, TFixture{"rgb555.bmp", 0, false},
                      TFixture{"rgba32.bmp", 0, false}, TFixture{"rgb24.tga", 0, false},
                      TFixture{"topleft.tga", 0, false}, TFixture{"idfield.tga", 0, false},
                      TFixture{"rgba32.tga", 0, true}, TFixture{"photo.jpg", 2, false}),
    [](const auto& testCase) {
        std::string name = testCase.param.File;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// One bit per pixel is not among the depths TGLBMP converts.
TEST(FixtureFiles, OneBitPaletteIsRefused) {
    TGLBMP image;
    EXPECT_FALSE(image.LoadImage(Fixture("pal1.bmp")));
    EXPECT_TRUE(image.Data.empty());
}

} // namespace
