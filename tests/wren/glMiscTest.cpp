// The heightmap terrain: heights sampled from the bitmap, the quads' layout and order, and the
// buffer object that LoadHeightmap fills.
#include "wren/glMisc.h"

#include "GLTest.h"
#include "ImageWriters.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// A decoded bitmap (bottom row first, as the decoder gives it) from a colour per pixel, where
// y counts from the top.
TDecodedImage Bitmap(int width, int height,
                     const std::function<std::array<uint8_t, 3>(int x, int y)>& colour) {
    TDecodedImage image;
    image.Width = width;
    image.Height = height;
    // The first stored row is the bottom one: in a bitmap 4 pixels high, row 0 asks the callback
    // for y = 3.
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const auto c = colour(x, height - 1 - row);
            image.Pixels.insert(image.Pixels.end(), c.begin(), c.end());
        }
    return image;
}

TDecodedImage Grey(int width, int height, uint8_t level) {
    return Bitmap(width, height, [=](int, int) {
        return std::array<uint8_t, 3>{level, level, level};
    });
}

// One vertex as it lies in the terrain buffer: five floats, 20 bytes, texture coordinates first.
// The order of the fields must follow that layout, since Terrain copies raw floats over them.
struct TVertex {
    float S, T, x, y, z;
};

// Sizes the buffer by TerrainBufferBytes, so every caller also checks that this agrees with the
// vertex count: size 2 gives 80 bytes, 20 floats, 4 vertices.
std::vector<TVertex> Terrain(const TDecodedImage& bitmap, int size) {
    std::vector<float> floats(static_cast<size_t>(TerrainBufferBytes(size) / 4));
    const int32_t count = WriteTerrainVertices(bitmap, size, floats);
    // EXPECT rather than ASSERT, because a fatal googletest assertion can only stand in a function
    // that returns void.
    EXPECT_EQ(count, TerrainQuadCount(size) * 4);
    std::vector<TVertex> vertices(static_cast<size_t>(count));
    std::copy_n(floats.begin(), count * 5, reinterpret_cast<float*>(vertices.data()));
    return vertices;
}

struct TRange {
    float Min, Max;
};
// Smallest and largest value of one field, picked by member pointer. The vector must not be empty,
// as both iterators are dereferenced.
TRange Range(const std::vector<TVertex>& v, float TVertex::*field) {
    const auto [lo, hi] = std::minmax_element(
        v.begin(), v.end(), [field](auto& a, auto& b) { return a.*field < b.*field; });
    return {(*lo).*field, (*hi).*field};
}

TEST(HeightmapTerrain, UniformBitmapsGiveFlatTerrainsAtTheirColourOver10000) {
    // The colour number is divided as an integer before it is scaled: level 128 gives 128 * 65793
    // = 8421504, over 10000 is 842, times 0.006 is 5.052.
    struct {
        uint8_t Level;
        float Y;
    } cases[] = {{0, 0}, {255, 10.062f}, {128, 842 * 0.006f}, {1, 6 * 0.006f}};
    for (const auto& c : cases) {
        const auto v = Terrain(Grey(64, 64, c.Level), 16);
        const TRange y = Range(v, &TVertex::y);
        EXPECT_FLOAT_EQ(y.Min, c.Y) << int(c.Level);
        EXPECT_FLOAT_EQ(y.Max, c.Y) << int(c.Level);
    }
}

TEST(HeightmapTerrain, SquareBitmapSpansTheExtentAndTheTextureOnce) {
    const auto v = Terrain(Grey(1024, 1024, 90), 256);
    // 255 * 255 quads of 4 vertices, at 20 bytes each 5202000 bytes. Fatal on failure, since the
    // ranges and v[0] below need vertices.
    ASSERT_EQ(v.size(), 260100u);
    EXPECT_EQ(TerrainBufferBytes(256), 5202000);
    const TRange x = Range(v, &TVertex::x), z = Range(v, &TVertex::z);
    const TRange s = Range(v, &TVertex::S), t = Range(v, &TVertex::T);
    EXPECT_FLOAT_EQ(x.Min, -16);
    // The grid step is 32 / 256 = 0.125 and the last column is 255, so the edge stops one step
    // short of 16.
    EXPECT_FLOAT_EQ(x.Max, 15.875f);
    EXPECT_FLOAT_EQ(z.Min, -16);
    EXPECT_FLOAT_EQ(z.Max, 15.875f);
    EXPECT_FLOAT_EQ(s.Min, -1);
    EXPECT_FLOAT_EQ(s.Max, -1.0f / 256);
    EXPECT_FLOAT_EQ(t.Min, -255.0f / 256);
    EXPECT_FLOAT_EQ(t.Max, 0);
    // The first vertex: c = r = 0.
    EXPECT_FLOAT_EQ(v[0].S, -1);
    EXPECT_FLOAT_EQ(v[0].T, 0);
}

TEST(HeightmapTerrain, WideBitmapShiftsTheTerrainWithoutWideningIt) {
    const auto v = Terrain(Grey(512, 256, 90), 256);
    const TRange x = Range(v, &TVertex::x), z = Range(v, &TVertex::z), s = Range(v, &TVertex::S);
    EXPECT_FLOAT_EQ(x.Min, -32);
    // Twice as wide as high moves the left edge from -16 to -32, but the span stays 31.875, so S
    // runs only from -1 to about -0.5.
    EXPECT_FLOAT_EQ(x.Max, -0.125f);
    EXPECT_FLOAT_EQ(z.Min, -16);
    EXPECT_FLOAT_EQ(z.Max, 15.875f);
    EXPECT_FLOAT_EQ(s.Min, -1); // (X - 32) / 64
    EXPECT_FLOAT_EQ(s.Max, (-0.125f - 32) / 64);
}

TEST(HeightmapTerrain, SizeTwoGivesOneQuadInCornerOrder) {
    EXPECT_EQ(TerrainBufferBytes(2), 80);
    // Heights differ per corner so that the order shows: grid point (c, r) reads pixel
    // (2c, 2r) of a 4 x 4 bitmap.
    const auto bitmap = Bitmap(4, 4, [](int x, int y) {
        // Each 2 x 2 block of pixels shares one blue value, giving 10, 50, 90 and 130 for the four
        // grid points.
        return std::array<uint8_t, 3>{0, 0, static_cast<uint8_t>(10 + 40 * (x / 2) + 80 * (y / 2))};
    });
    const auto v = Terrain(bitmap, 2);
    ASSERT_EQ(v.size(), 4u);
    struct {
        // The corners as (c, r): (0, 0), (0, 1), (1, 1), (1, 0), with a grid step of 32 / 2 = 16.
        float x, z;
        int Blue;
    } expected[] = {{-16, -16, 10}, {-16, 0, 90}, {0, 0, 130}, {0, -16, 50}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(v[i].z, expected[i].z);
        // The integer division comes first here too: blue 10 gives 655360 / 10000 = 65, hence a
        // height of 0.39.
        EXPECT_FLOAT_EQ(v[i].y, static_cast<float>(expected[i].Blue * 65536 / 10000 * 0.006));
        EXPECT_FLOAT_EQ(v[i].S, (v[i].x - 16) / 32);
        EXPECT_FLOAT_EQ(v[i].T, (-v[i].z - 16) / 32);
    }
}

TEST(HeightmapTerrain, HeightReadsTheGridPixelFromTheTop) {
    // Every pixel distinct in its blue.
    const auto bitmap = Bitmap(10, 6, [](int x, int y) {
        // At most 185, so it fits a byte. Neighbouring blues lie 6.5536 apart in height, so
        // truncation cannot merge two pixels.
        return std::array<uint8_t, 3>{0, 0, static_cast<uint8_t>(20 * x + y)};
    });
    const auto height = [](int x, int y) { return (20 * x + y) * 65536 / 10000; };
    struct {
        int Size, Column, Row, Height;
    } cases[] = {
        {4, 0, 0, height(0, 0)}, // the top left pixel
        {4, 1, 3, height(2, 4)}, // x = 10 * 1 / 4 = 2.5, y = 6 * 3 / 4 = 4.5, truncated
        {4, 3, 1, height(7, 1)}, // x = 7.5, y = 1.5
        {3, 2, 2, height(6, 4)}, // x = 20 / 3, y = 4
        {4, 4, 0, 0},            // x = W lies outside
        {4, 0, 4, 0},            // y = H lies outside
        {4, -1, 0, 0},           // before the bitmap
        {0, 0, 0, 0},            // no grid
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeightmapHeight(bitmap, c.Size, c.Column, c.Row), c.Height)
            << c.Size << " " << c.Column << " " << c.Row;
}

TEST(HeightmapTerrain, HeightIsTheColourNumberWithRedLowest) {
    // The number is R + 256 * G + 65536 * B, over 10000 and truncated: {1, 2, 3} gives 197121 and
    // so 19, while full red alone stays below 10000 and gives 0.
    struct {
        uint8_t R, G, B;
        int Height;
    } cases[] = {
        {255, 255, 255, 1677}, {255, 0, 0, 0}, {0, 255, 0, 6}, {0, 0, 255, 1671}, {1, 2, 3, 19},
    };
    for (const auto& c : cases) {
        const auto bitmap = Bitmap(2, 2, [&](int, int) {
            return std::array<uint8_t, 3>{c.R, c.G, c.B};
        });
        EXPECT_EQ(HeightmapHeight(bitmap, 2, 0, 0), c.Height)
            << int(c.R) << " " << int(c.G) << " " << int(c.B);
    }
}

TEST(HeightmapTerrain, NothingIsWrittenWithoutRoomOrWithoutQuads) {
    const auto bitmap = Grey(8, 8, 200);
    // 79 / 4 truncates to 19 floats where a quad needs 20. The -7 marks every float, so a partial
    // write would show.
    std::vector<float> floats(79 / 4, -7.0f); // one float short of a quad
    EXPECT_EQ(WriteTerrainVertices(bitmap, 2, floats), 0);
    EXPECT_TRUE(std::all_of(floats.begin(), floats.end(), [](float f) { return f == -7.0f; }));
    // Squaring size - 1 alone would give 1 quad for size 0 and 36 for -5, so sizes below 2 need
    // their own answer.
    for (int size : {1, 0, -5}) {
        EXPECT_EQ(TerrainQuadCount(size), 0) << size;
        EXPECT_EQ(WriteTerrainVertices(bitmap, size, floats), 0) << size;
    }
}

// LoadHeightmap with a current context: files in a folder of this test process.
class LoadHeightmapTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // A fatal failure in SetUp keeps googletest from running the test body, which would call
        // these entry points.
        ASSERT_NE(gl::GenBuffersARB, nullptr) << "the driver offers no buffer objects";
        gl::GenBuffersARB(1, &TerrainVBO);
        TerrainVertexCount = 0;
        std::filesystem::create_directories(Folder);
    }
    // Undoes SetUp in reverse, with the GL calls ahead of the base class's teardown. The globals
    // are reset because they outlive the fixture.
    void TearDown() override {
        gl::BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gl::DeleteBuffersARB(1, &TerrainVBO);
        TerrainVBO = 0;
        TerrainVertexCount = 0;
        std::filesystem::remove_all(Folder);
        GLTest::TearDown();
    }
    std::string File(const std::string& name) const { return (Folder / name).string(); }
    // Binds TerrainVBO itself, so a test of the binding that LoadHeightmap leaves must query it
    // before calling this. A failed query leaves size at -1, which matches no expected value.
    GLint BufferSize() {
        GLint size = -1;
        gl::BindBufferARB(GL_ARRAY_BUFFER_ARB, TerrainVBO);
        gl::GetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
        return size;
    }

    // The process id keeps test processes running side by side out of each other's files.
    std::filesystem::path Folder = std::filesystem::temp_directory_path() /
                                   ("wren-terrain-test-" + std::to_string(::getpid()));
    platform::TMessageBoxCapture Boxes;
};

TEST_F(LoadHeightmapTest, FillsTheBoundBufferFromABitmapFile) {
    // 64 x 32 makes the width twice the height. Being all white, its pixels can serve below as the
    // decoded image although the two types store their rows in opposite order.
    TImage white{64, 32, 3, std::vector<uint8_t>(64 * 32 * 3, 255)};
    WriteFile(File("white.bmp"), EncodeBMP(white));
    LoadHeightmap(File("white.bmp"), 256);

    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(TerrainVertexCount, 260100);
    GLint bound = 0;
    gl::GetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), TerrainVBO);
    EXPECT_EQ(BufferSize(), 5202000);
    // The buffer holds what the pure layout gives for the decoded file.
    std::vector<float> stored(5202000 / 4), expected(stored.size());
    gl::GetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 5202000, stored.data());
    TDecodedImage decoded;
    decoded.Width = 64;
    decoded.Height = 32;
    decoded.Pixels = white.Pixels;
    WriteTerrainVertices(decoded, 256, expected);
    EXPECT_EQ(stored, expected);
    // Floats 2 and 3 are x and y of the first vertex, after its S and T.
    EXPECT_FLOAT_EQ(stored[2], -32); // A = 2
    EXPECT_FLOAT_EQ(stored[3], 10.062f);
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LoadHeightmapTest, MissingFileIsReportedAndLeavesTheBufferEmpty) {
    LoadHeightmap(File("hm1k.bmp"), 256);
    // Fatal on failure, because the next line reads the first box.
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Text, "Datei nicht gefunden!");
    EXPECT_EQ(TerrainVertexCount, 0);
    EXPECT_EQ(BufferSize(), 0);
}

TEST_F(LoadHeightmapTest, FileThatIsNoBitmapRaisesAndChangesNothing) {
    // Starts with the bitmap signature but ends after 5 bytes, within the file header.
    WriteFile(File("hm.bmp"), {'B', 'M', 1, 2, 3});
    // A JPEG under a bitmap's name: the content has to decide, not the extension.
    WriteFile(File("grey.bmp"), EncodeJPEG(TImage{8, 8, 1, std::vector<uint8_t>(64, 100)}));
    // Neither 0 nor a count the loader would compute, so any assignment before the exception would
    // show.
    TerrainVertexCount = 17;
    for (const char* name : {"hm.bmp", "grey.bmp"}) {
        EXPECT_THROW(LoadHeightmap(File(name), 256), EInvalidGraphic) << name;
        EXPECT_EQ(TerrainVertexCount, 17) << name;
        EXPECT_EQ(BufferSize(), 0) << name;
    }
    // Unlike a missing file, a broken one is reported by the exception alone.
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(LoadHeightmapTest, GridWithoutQuadsGivesAnEmptyBuffer) {
    WriteFile(File("grey.bmp"), EncodeBMP(TImage{4, 4, 3, std::vector<uint8_t>(48, 100)}));
    for (int size : {1, 0, -3}) {
        LoadHeightmap(File("grey.bmp"), size);
        EXPECT_EQ(TerrainVertexCount, 0) << size;
        EXPECT_EQ(BufferSize(), 0) << size;
    }
    // OpenGL answers a negative buffer size with an error, so this also shows that none was passed
    // on for size -3.
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
