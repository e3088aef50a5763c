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

TEST(JPEGDecoder, FileEndingInsideTheScanStillGivesEveryPixel) {
    TImage noise;
    noise.Width = noise.Height = 64;
    uint32_t seed = 1;
    for (int i = 0; i < 64 * 64 * 3; ++i)
        noise.Pixels.push_back(static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16));
    const std::vector<uint8_t> good = EncodeJPEG(noise, 90);
    const TDecodedImage image =
        DecodeJPEG(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
    ASSERT_TRUE(image.Ok()) << image.Detail;
    EXPECT_EQ(image.Pixels.size(), 64u * 64u * 4u);
}

} // namespace
