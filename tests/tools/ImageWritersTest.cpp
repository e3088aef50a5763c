// The image writers, checked through the texture decoders: what is written reads back as the
// same picture, bottom row first.
#include "ImageWriters.h"
#include "base/FileBytes.h"

#include "render/BMPDecoder.h"
#include "render/JPEGDecoder.h"
#include "render/TGADecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// Flat stretches (runs) beside noise, so both kinds of run-length packet appear.
TImage TestImage(int width, int height, int channels) {
    TImage image;
    image.Width = width;
    image.Height = height;
    image.Channels = channels;
    // The seed is fixed, so a failing comparison can be repeated with the same picture.
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // Unsigned arithmetic wraps modulo 2^32, as this generator needs. Only bits 16 to
                // 23 are used, because the lowest bits of such a generator repeat after a few
                // steps.
                seed = seed * 1103515245 + 12345;
                // Columns 0 to 6 are flat, 7 to 13 noise, and so on. A flat value depends on
                // channel and row, so swapped channels or flipped rows show up: channel 2 of row 1
                // holds 81.
                const bool flat = (x / 7) % 2 == 0;
                image.Pixels.push_back(flat ? static_cast<uint8_t>(40 * c + y)
                                            : static_cast<uint8_t>(seed >> 16));
            }
    return image;
}

// The picture's rows bottom first, keeping `channels` of each pixel.
std::vector<uint8_t> BottomFirst(const TImage& image, int channels) {
    std::vector<uint8_t> out;
    for (int y = image.Height - 1; y >= 0; --y)
        for (int x = 0; x < image.Width; ++x)
            for (int c = 0; c < channels; ++c)
                out.push_back(
                    image.Pixels[(static_cast<size_t>(y) * image.Width + x) * image.Channels + c]);
    return out;
}

struct TSize {
    int Width, Height, Channels;
};

class ImageWriters : public ::testing::TestWithParam<TSize> {};

TEST_P(ImageWriters, TGAAndBMPReadBackExactly) {
    const TImage image = TestImage(GetParam().Width, GetParam().Height, GetParam().Channels);
    for (bool rle : {false, true}) {
        const TDecodedImage tga = DecodeTGA(EncodeTGA(image, rle));
        ASSERT_TRUE(tga.Ok());
        EXPECT_EQ(tga.Pixels, BottomFirst(image, image.Channels)) << "rle " << rle;
    }
    // BMP pixels come back with three channels, so a fourth one is left out of the comparison.
    const TDecodedImage bmp = DecodeBMP(EncodeBMP(image));
    ASSERT_TRUE(bmp.Ok());
    EXPECT_EQ(bmp.Pixels, BottomFirst(image, 3));
}

TEST_P(ImageWriters, JPEGReadsBackClose) {
    TImage image = TestImage(GetParam().Width, GetParam().Height, GetParam().Channels);
    // JPEG is lossy, so one even grey replaces the noise; only the size and channel count of the
    // test picture remain.
    std::fill(image.Pixels.begin(), image.Pixels.end(), uint8_t{0x80});
    const TDecodedImage jpeg = DecodeJPEG(EncodeJPEG(image, 100));
    ASSERT_TRUE(jpeg.Ok()) << jpeg.Detail;
    EXPECT_EQ(jpeg.Width, image.Width);
    EXPECT_EQ(jpeg.Height, image.Height);
    // The decoded picture has four bytes a pixel, the fourth being an alpha of 255 even for
    // three-channel sources.
    for (size_t i = 0; i < jpeg.Pixels.size(); ++i)
        ASSERT_NEAR(jpeg.Pixels[i], i % 4 == 3 ? 255 : 0x80, 2) << "byte " << i;
}

// Widths below 7 hold flat columns only; 130 and 300 add noise and exceed the 128 pixels one
// run-length packet can hold.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageWriters,
                         ::testing::Values(TSize{1, 1, 3}, TSize{3, 2, 3}, TSize{5, 3, 4},
                                           TSize{130, 2, 3}, TSize{300, 3, 4}));

TEST(ImageWritersRLE, RunsAreCompressed) {
    TImage flat;
    flat.Width = 256;
    flat.Height = 4;
    flat.Pixels.assign(256 * 4 * 3, 9);
    // Two run packets of 128 pixels per row, 4 bytes each.
    EXPECT_EQ(EncodeTGA(flat, true).size(), 18u + 4u * 2u * 4u);
}

TEST(ImageWritersErrors, InconsistentImagesAreRefused) {
    TImage bad;
    bad.Width = 2;
    bad.Height = 2;
    // Four pixels of three channels would need 12 bytes.
    bad.Pixels.assign(5, 0);
    EXPECT_THROW(EncodeTGA(bad, false), std::invalid_argument);
    EXPECT_THROW(EncodeBMP(bad), std::invalid_argument);
    EXPECT_THROW(EncodeJPEG(bad), std::invalid_argument);
    // The pixel count is right here, so only the width can be refused: TGA stores it in 16 bits,
    // at most 65535.
    TImage tooWide = TestImage(70000, 1, 3);
    EXPECT_THROW(EncodeTGA(tooWide, true), std::invalid_argument);
}

TEST(ImageWritersFile, WriteFileCreatesFoldersAndWritesTheBytes) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("imagewriters-" + std::to_string(::getpid()));
    const auto path = folder / "sub" / "a.bin";
    WriteFile(path, {1, 2, 3});
    EXPECT_EQ(ReadFileText(path.string()), std::string({1, 2, 3}));
    std::filesystem::remove_all(folder);
}

} // namespace
