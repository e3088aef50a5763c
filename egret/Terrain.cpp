/*
 * Turns a heightmap image into textured quads and draws them. SampleHeights reduces the image to a
 * byte grid, and BuildTerrainQuads expands that grid into two arrays in which equal indices
 * describe the same corner. Both ways of drawing depend on that pairing: the display list copies
 * the values when it is compiled, while the array path reads the vectors' memory at each draw.
 */
#include "egret/Terrain.h"

#include <algorithm>

std::vector<uint8_t> SampleHeights(const TGLBMP& Bitmap, int Size) {
    const int64_t w = Bitmap.Width, h = Bitmap.Height;
    if (Size < 1 || w <= 0 || h <= 0 || Bitmap.Data.size() < static_cast<size_t>(w * h * 4))
        return {};
    const size_t n = static_cast<size_t>(Size) + 1;
    std::vector<uint8_t> heights(n * n);
    for (int64_t c = 0; c <= Size; ++c) {
        // The last column would fall one past the image: with w = 256 and Size = 64, column 1
        // reads x = 4, but column 64 gives 256 and is held at 255.
        const int64_t x = std::min(w * c / Size, w - 1);
        for (int64_t r = 0; r <= Size; ++r) {
            const int64_t y = std::min(h * r / Size, h - 1);
            // Data starts with the bottom row while y counts from the top, so the row is mirrored.
            const uint8_t* p = &Bitmap.Data[static_cast<size_t>(((h - 1 - y) * w + x) * 4)];
            // 64 bits because colour * 255 can exceed a signed 32-bit int. Blue weighs most: pure
            // blue gives 254, pure red 0, and grey 100 exactly 100.
            const uint64_t colour = p[0] | p[1] << 8 | p[2] << 16;
            heights[static_cast<size_t>(c) * n + static_cast<size_t>(r)] =
                static_cast<uint8_t>(colour * 255 / 16777215);
        }
    }
    return heights;
}

void BuildTerrainQuads(const TGLBMP& Bitmap, int Size, std::vector<TTerrainVertex>& TerrainVertices,
                       std::vector<TTerrainTexCoord>& TerrainTexCoords) {
    TerrainVertices.clear();
    TerrainTexCoords.clear();
    const std::vector<uint8_t> heights = SampleHeights(Bitmap, Size);
    // Size 1 yields heights but no quads, as the last grid column and row are left out.
    if (heights.empty() || Size < 2) return;
    const double E = TerrainExtent;
    const double A = static_cast<double>(Bitmap.Width) / Bitmap.Height;
    const size_t n = static_cast<size_t>(Size) + 1;
    const size_t quads = static_cast<size_t>(Size - 1) * static_cast<size_t>(Size - 1);
    TerrainVertices.reserve(quads * 4);
    TerrainTexCoords.reserve(quads * 4);
    // The corners run around the quad's edge, as GL_QUADS needs; a crossing order would fold the
    // quad.
    static constexpr int corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int c = 0; c <= Size - 2; ++c)
        for (int r = 0; r <= Size - 2; ++r)
            for (const auto& corner : corners) {
                const int cc = c + corner[0], rr = r + corner[1];
                const double X = (static_cast<double>(cc) / Size * E - E / 2) * A;
                const double Z = static_cast<double>(rr) / Size * E - E / 2;
                const double Y =
                    heights[static_cast<size_t>(cc) * n + static_cast<size_t>(rr)] * 4 * 0.01;
                // Both coordinates run upwards from -1 or down from 0: at column 0, X is -16 * A
                // and s is -1; at row 0, Z is -16 and t is 0. Repeat wrapping maps this range onto
                // the image once.
                TerrainTexCoords.push_back({static_cast<GLfloat>((X - E * A / 2) / (E * A)),
                                            static_cast<GLfloat>((-Z - E / 2) / E)});
                TerrainVertices.push_back(
                    {static_cast<GLfloat>(X), static_cast<GLfloat>(Y), static_cast<GLfloat>(Z)});
            }
}

GLuint CompileTerrainList(const std::vector<TTerrainVertex>& TerrainVertices,
                          const std::vector<TTerrainTexCoord>& TerrainTexCoords) {
    const GLuint list = gl::GenLists(1);
    gl::NewList(list, GL_COMPILE);
    gl::Begin(GL_QUADS);
    for (size_t i = 0; i < TerrainVertices.size(); ++i) {
        // The texture coordinate must come first, since a vertex takes the one current when it is
        // issued.
        gl::TexCoord2f(TerrainTexCoords[i].S, TerrainTexCoords[i].T);
        gl::Vertex3f(TerrainVertices[i].X, TerrainVertices[i].Y, TerrainVertices[i].Z);
    }
    gl::End();
    gl::EndList();
    return list;
}

void DrawTerrainArrays(const std::vector<TTerrainVertex>& TerrainVertices,
                       const std::vector<TTerrainTexCoord>& TerrainTexCoords) {
    // Only the addresses are recorded here, so the vectors must not be resized before the draw
    // call.
    gl::VertexPointer(3, GL_FLOAT, sizeof(TTerrainVertex), TerrainVertices.data());
    gl::TexCoordPointer(2, GL_FLOAT, sizeof(TTerrainTexCoord), TerrainTexCoords.data());
    gl::EnableClientState(GL_VERTEX_ARRAY);
    gl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (!TerrainVertices.empty())
        gl::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(TerrainVertices.size()));
}
