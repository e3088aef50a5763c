/*
 * Samples a bitmap on a square grid and turns the samples into textured quads.
 * WriteTerrainVertices first fills a table of heights through HeightmapHeight, then walks the
 * cells and writes four vertices for each into the caller's buffer. TerrainQuadCount gives the
 * number of cells, from which the buffer is sized beforehand. No state is kept between calls.
 */
#include "wren/HeightmapMesh.h"

#include <limits>
#include <vector>

namespace {

constexpr double Extent = 32;          // units across and along
constexpr double HeightFactor = 0.006; // units per height step
constexpr uint32_t ColourDivisor = 10000;

// The corners of a quad as (column, row) steps, in drawing order.
constexpr int Corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// The pixel coordinate of grid line Index of Size over Extent pixels, truncated.
int GridPixel(int extent, int Size, int index) {
    // Multiplying before dividing keeps the fraction: 1024 pixels, Size 256 and index 255 give
    // 1020. Index Size gives extent itself, one past the last pixel.
    return static_cast<int>(static_cast<int64_t>(extent) * index / Size);
}

} // namespace

int64_t TerrainQuadCount(int Size) {
    if (Size < 2) return 0;
    return (static_cast<int64_t>(Size) - 1) * (static_cast<int64_t>(Size) - 1);
}

int32_t HeightmapHeight(const TDecodedImage& Bitmap, int Size, int Column, int Row) {
    if (Size < 1 || Bitmap.Width <= 0 || Bitmap.Height <= 0) return 0;
    const int x = GridPixel(Bitmap.Width, Size, Column);
    const int y = GridPixel(Bitmap.Height, Size, Row);
    if (x < 0 || y < 0 || x >= Bitmap.Width || y >= Bitmap.Height) return 0;
    const size_t bytesPerPixel = static_cast<size_t>(Bitmap.BytesPerPixel());
    // y counts from the top but the rows are stored bottom first, so y = 0 reads row Height - 1.
    const size_t storedRow = static_cast<size_t>(Bitmap.Height - 1 - y);
    const size_t offset =
        (storedRow * static_cast<size_t>(Bitmap.Width) + static_cast<size_t>(x)) * bytesPerPixel;
    if (offset + 3 > Bitmap.Pixels.size()) return 0;
    const uint8_t* p = Bitmap.Pixels.data() + offset;
    // Blue dominates: full blue alone gives 1671 steps, full green 6 and full red 0. White gives
    // 1677, about 10 units high.
    const uint32_t colour = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    return static_cast<int32_t>(colour / ColourDivisor);
}

int32_t WriteTerrainVertices(const TDecodedImage& Bitmap, int Size, std::span<float> Vertices) {
    const int64_t quads = TerrainQuadCount(Size);
    // Each quad takes 20 floats, so Size 256 needs 1300500. An empty bitmap is refused before the
    // aspect divides by its height.
    if (quads == 0 || quads * 4 > std::numeric_limits<int32_t>::max() ||
        static_cast<uint64_t>(quads) * 4 * TerrainFloatsPerVertex > Vertices.size() ||
        Bitmap.Width <= 0 || Bitmap.Height <= 0)
        return 0;

    const double aspect = static_cast<double>(Bitmap.Width) / Bitmap.Height;
    // The grid's heights, [column][row]; its last column and row are never meshed.
    const size_t side = static_cast<size_t>(Size);
    // Neighbouring quads share corners, so the table saves sampling an inner point four times.
    std::vector<int32_t> heights(side * side);
    for (int c = 0; c < Size; ++c)
        for (int r = 0; r < Size; ++r)
            heights[static_cast<size_t>(c) * side + static_cast<size_t>(r)] =
                HeightmapHeight(Bitmap, Size, c, r);

    float* out = Vertices.data();
    int32_t count = 0;
    for (int c = 0; c <= Size - 2; ++c)
        for (int r = 0; r <= Size - 2; ++r)
            for (const auto& corner : Corners) {
                // The largest index reached is Size - 1, the table's last column or row.
                const int column = c + corner[0], row = r + corner[1];
                // For a square bitmap and Size 256, X runs from -16 to 15.875, and s from -1 to
                // just below 0.
                const double X = static_cast<double>(column) / Size * Extent - Extent / 2 * aspect;
                const double Z = static_cast<double>(row) / Size * Extent - Extent / 2;
                const double Y =
                    heights[static_cast<size_t>(column) * side + static_cast<size_t>(row)] *
                    HeightFactor;
                *out++ = static_cast<float>((X - Extent / 2 * aspect) / (Extent * aspect));
                *out++ = static_cast<float>((-Z - Extent / 2) / Extent);
                *out++ = static_cast<float>(X);
                *out++ = static_cast<float>(Y);
                *out++ = static_cast<float>(Z);
                ++count;
            }
    return count;
}
