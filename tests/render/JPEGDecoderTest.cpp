#include "render/JPEGDecoder.h"

#include "ImageWriters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// 16 x 16: the top half red, the bottom half blue.
TImage RedOverBlue(int channels = 3) {
    TImage image;
    image.Width = 16;
    image.Height = 16;
    image.Channels = channels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t rgba[4] = {static_cast<uint8_t>(y < 8 ? 255 : 0), 0,
                                     static_cast<uint8_t>(y < 8 ? 0 : 255), 7};
            image.Pixels.insert(image.Pixels.end(), rgba, rgba + channels);
        }
    return image;
}

void ExpectNear(const uint8_t* pixel, int r, int g, int b, int a) {
    EXPECT_NEAR(pixel[0], r, 8);
    EXPECT_NEAR(pixel[1], g, 8);
    EXPECT_NEAR(pixel[2], b, 8);
    EXPECT_EQ(pixel[3], a);
}

TEST(JPEGDecoder, GivesOpaqueRGBABottomRowFirst) {
    const TDecodedImage image = DecodeJPEG(EncodeJPEG(RedOverBlue(4), 95));
    ASSERT_TRUE(image.Ok()) << image.Detail;
    EXPECT_EQ(image.Width, 16);
    EXPECT_EQ(image.Height, 16);
    EXPECT_EQ(image.Format, TPixelFormat::RGBA);
    ASSERT_EQ(image.Pixels.size(), 16u * 16u * 4u);
    ExpectNear(&image.Pixels[0], 0, 0, 255, 255);                  // bottom left: blue
    ExpectNear(&image.Pixels[(15 * 16 + 15) * 4], 255, 0, 0, 255); // top right: red
    for (size_t i = 3; i < image.Pixels.size(); i += 4)
        ASSERT_EQ(image.Pixels[i], 255);
}

TEST(JPEGDecoder, GreyBecomesEqualRedGreenBlue) {
    TImage grey;
    grey.Width = 8;
    grey.Height = 8;
    grey.Channels = 1;
    grey.Pixels.assign(64, 100);
    const TDecodedImage image = DecodeJPEG(EncodeJPEG(grey, 95));
    ASSERT_TRUE(image.Ok()) << image.Detail;
    for (size_t i = 0; i < image.Pixels.size(); i += 4) {
        ExpectNear(&image.Pixels[i], 100, 100, 100, 255);
        ASSERT_EQ(image.Pixels[i], image.Pixels[i + 1]);
        ASSERT_EQ(image.Pixels[i], image.Pixels[i + 2]);
    }
}

// Replaces the height and width in the frame header (SOF0) of a baseline file.
std::vector<uint8_t> WithFrameSize(std::vector<uint8_t> bytes, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = static_cast<uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<uint8_t>(height);
            bytes[i + 7] = static_cast<uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<uint8_t>(width);
            return bytes;
        }
    ADD_FAILURE() << "no SOF0 marker";
    return bytes;
}

TEST(JPEGDecoder, DamagedFilesAreRefusedWithTheDecodersText) {
    const std::vector<uint8_t> good = EncodeJPEG(RedOverBlue(), 90);
    const std::vector<std::vector<uint8_t>> damaged = {
        {},
        {0xFF, 0xD8},
        std::vector<uint8_t>(good.begin(), good.begin() + 100), // ends inside the tables
        std::vector<uint8_t>(200, 0x42),                        // not a JPEG
        WithFrameSize(good, 0, 16),                             // no pixels
        WithFrameSize(good, 60000, 60000),                      // far more than the data holds
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        const TDecodedImage image = DecodeJPEG(damaged[i]);
        EXPECT_EQ(image.Error, TDecodeError::Corrupt) << "case " << i;
        EXPECT_FALSE(image.Detail.empty()) << "case " << i;
        EXPECT_TRUE(image.Pixels.empty()) << "case " << i;
    }
}

// Noise, which compresses badly: every 8 x 8 block costs many bytes.
TImage Noise(int side) {
    TImage noise;
    noise.Width = noise.Height = side;
    uint32_t seed = 1;
    for (int i = 0; i < side * side * 3; ++i)
        noise.Pixels.push_back(static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16));
    return noise;
}

// A frame header can announce any size; the decoder refuses one the file cannot hold before it
// allocates anything for it. Bytes after the image's end hold no pixels; a file that announces
// more than MaxImagePixels is refused even when its scans are long enough.
TEST(JPEGDecoder, SizesTheScanDataCannotHoldAreRefused) {
    const std::vector<uint8_t> small = EncodeJPEG(RedOverBlue(), 90);
    std::vector<uint8_t> padded = WithFrameSize(small, 4000, 4000); // within MaxImagePixels
    padded.resize(padded.size() + (1 << 20), 0);                    // 1 MB after the end
    const std::vector<uint8_t> noisy = EncodeJPEG(Noise(160), 100);
    ASSERT_GT(noisy.size() * 512, 4097u * 4097u) << "the scans must be able to hold the size";
    const struct {
        const char* What;
        std::vector<uint8_t> File;
    } cases[] = {
        {"zeros after the end", padded},
        {"one pixel over the limit", WithFrameSize(noisy, 4097, 4097)},
    };
    for (const auto& c : cases) {
        const TDecodedImage image = DecodeJPEG(c.File);
        EXPECT_EQ(image.Error, TDecodeError::Corrupt) << c.What;
        EXPECT_TRUE(image.Pixels.empty()) << c.What;
    }
    // A size the scans can hold still decodes (what the file lacks comes out grey).
    const TDecodedImage larger = DecodeJPEG(WithFrameSize(noisy, 400, 400));
    ASSERT_TRUE(larger.Ok()) << larger.Detail;
    EXPECT_EQ(larger.Pixels.size(), 400u * 400u * 4u);
}

TEST(JPEGDecoder, FileEndingInsideTheScanStillGivesEveryPixel) {
    const std::vector<uint8_t> good = EncodeJPEG(Noise(64), 90);
    const TDecodedImage image =
        DecodeJPEG(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
    ASSERT_TRUE(image.Ok()) << image.Detail;
    EXPECT_EQ(image.Pixels.size(), 64u * 64u * 4u);
}

} // namespace
