// The terrain's arrays from a heightmap, without OpenGL: sampling, the quads' count and corner
// order, the ranges of X, Z and s, and the stretch of a wide bitmap.
#include "egret/Terrain.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A bitmap of Width x Height pixels whose colour is given per pixel, (0, 0) the top-left one.
template <typename F> TGLBMP MakeBitmap(int width, int height, F colourAt) {
    TGLBMP bitmap;
    bitmap.Width = width;
    bitmap.Height = height;
    bitmap.BitsPerPixel = 32;
    for (int row = 0; row < height; ++row) // bottom row first
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colourAt(x, height - 1 - row);
            bitmap.Data.insert(bitmap.Data.end(),
                               {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255});
        }
    return bitmap;
}

uint32_t Grey(int v) {
    return uint32_t(v) * 0x010101;
}

TEST(SampleHeights, GreyLevelsGiveThemselvesAndColoursTheirScaledValue) {
    // Column c samples x = 256 * c / 256 = c: one grey level per column.
    const TGLBMP greys = MakeBitmap(256, 2, [](int x, int) { return Grey(x); });
    const std::vector<uint8_t> heights = SampleHeights(greys, 256);
    ASSERT_EQ(heights.size(), 257u * 257u);
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(heights[c * 257], c) << "grey " << c;

    struct TCase {
        uint32_t Colour; // 0xBBGGRR: red in the lowest byte
        uint8_t Height;
    };
    for (const TCase& t : {TCase{0x0000FF, 0},
                           {0x00FF00, 0},
                           {0xFF0000, 254},
                           {0x010000, 0},
                           {0x020000, 1},
                           {0xFFFFFF, 255},
                           {0x808080, 128}}) {
        const TGLBMP one = MakeBitmap(1, 1, [&](int, int) { return t.Colour; });
        EXPECT_EQ(SampleHeights(one, 1)[0], t.Height) << std::hex << t.Colour;
    }
}

TEST(SampleHeights, RowsAreCountedFromTheTop) {
    // Grey 200 in the top row only; row r samples y = 4 * r / 2.
    const TGLBMP bitmap = MakeBitmap(4, 4, [](int, int y) { return Grey(y == 0 ? 200 : 10); });
    const std::vector<uint8_t> heights = SampleHeights(bitmap, 2);
    EXPECT_EQ(heights[0 * 3 + 0], 200);
    EXPECT_EQ(heights[0 * 3 + 1], 10);
    EXPECT_EQ(heights[1 * 3 + 0], 200);
}

TEST(BuildTerrainQuads, SixtyFourGivesTheSquareTerrain) {
    const TGLBMP bitmap = MakeBitmap(128, 128, [](int x, int y) { return Grey((x + y) % 256); });
    std::vector<TTerrainVertex> vertices{{1, 2, 3}}; // replaced, not appended to
    std::vector<TTerrainTexCoord> coords{{1, 2}};
    BuildTerrainQuads(bitmap, 64, vertices, coords);
    ASSERT_EQ(vertices.size(), 15876u);
    ASSERT_EQ(coords.size(), 15876u);

    auto [minX, maxX] = std::minmax_element(vertices.begin(), vertices.end(),
                                            [](auto& a, auto& b) { return a.X < b.X; });
    auto [minZ, maxZ] = std::minmax_element(vertices.begin(), vertices.end(),
                                            [](auto& a, auto& b) { return a.Z < b.Z; });
    auto [minS, maxS] = std::minmax_element(coords.begin(), coords.end(),
                                            [](auto& a, auto& b) { return a.S < b.S; });
    auto [minT, maxT] = std::minmax_element(coords.begin(), coords.end(),
                                            [](auto& a, auto& b) { return a.T < b.T; });
    EXPECT_FLOAT_EQ(minX->X, -16);
    EXPECT_FLOAT_EQ(maxX->X, 15.5f);
    EXPECT_FLOAT_EQ(minZ->Z, -16);
    EXPECT_FLOAT_EQ(maxZ->Z, 15.5f);
    EXPECT_FLOAT_EQ(minS->S, -1);
    EXPECT_FLOAT_EQ(maxS->S, -0.015625f);
    EXPECT_FLOAT_EQ(maxT->T, 0);
    EXPECT_FLOAT_EQ(minT->T, -0.984375f);

    // The first quad: corners (0, 0), (0, 1), (1, 1), (1, 0) of column 0, row 0; grey x + y at
    // pixel (2c, 2r).
    const float step = 0.5f;
    const TTerrainVertex first[4] = {{-16, 0, -16},
                                     {-16, 2 * 0.04f, -16 + step},
                                     {-16 + step, 4 * 0.04f, -16 + step},
                                     {-16 + step, 2 * 0.04f, -16}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(vertices[i].X, first[i].X) << i;
        EXPECT_FLOAT_EQ(vertices[i].Y, first[i].Y) << i;
        EXPECT_FLOAT_EQ(vertices[i].Z, first[i].Z) << i;
        EXPECT_FLOAT_EQ(coords[i].S, (first[i].X - 16) / 32) << i;
        EXPECT_FLOAT_EQ(coords[i].T, (-first[i].Z - 16) / 32) << i;
    }
    // Rows run within a column: the second quad is column 0, row 1.
    EXPECT_FLOAT_EQ(vertices[4].X, -16);
    EXPECT_FLOAT_EQ(vertices[4].Z, -16 + step);
    // The last quad is column 62, row 62.
    EXPECT_FLOAT_EQ(vertices.back().X, 15.5f);
    EXPECT_FLOAT_EQ(vertices.back().Z, 15);
}

TEST(BuildTerrainQuads, AWideBitmapStretchesX) {
    const TGLBMP bitmap = MakeBitmap(512, 256, [](int, int) { return Grey(100); });
    std::vector<TTerrainVertex> vertices;
    std::vector<TTerrainTexCoord> coords;
    BuildTerrainQuads(bitmap, 64, vertices, coords);
    ASSERT_EQ(vertices.size(), 15876u);
    EXPECT_FLOAT_EQ(vertices.front().X, -32);
    EXPECT_FLOAT_EQ(vertices.back().X, 31);
    EXPECT_FLOAT_EQ(vertices.back().Z, 15);
    EXPECT_FLOAT_EQ(vertices.front().Y, 4.0f);
    EXPECT_FLOAT_EQ(coords.front().S, -1);
}

TEST(BuildTerrainQuads, SmallSizesAndEmptyBitmapsGiveNoQuads) {
    const TGLBMP bitmap = MakeBitmap(4, 4, [](int, int) { return Grey(1); });
    std::vector<TTerrainVertex> vertices;
    std::vector<TTerrainTexCoord> coords;
    for (int size : {-1, 0, 1}) {
        BuildTerrainQuads(bitmap, size, vertices, coords);
        EXPECT_TRUE(vertices.empty()) << size;
    }
    BuildTerrainQuads(bitmap, 2, vertices, coords);
    EXPECT_EQ(vertices.size(), 4u);
    BuildTerrainQuads(TGLBMP(), 64, vertices, coords);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(coords.empty());
}

} // namespace
