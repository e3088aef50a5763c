// The terrain mesh of a heightmap, without OpenGL: heights sampled from decoded pixels and the
// vertices written into a caller's buffer. Every vertex is five floats s, t, x, y, z (GL_T2F_V3F,
// 20 bytes), four vertices per quad, quads column by column. The terrain is 32 units across and
// along, centred on the origin when the bitmap is square; a wider bitmap moves it towards -x by
// 16 units per unit of aspect.
#pragma once

#include "render/DecodedImage.h"

#include <cstdint>
#include <span>

inline constexpr int TerrainFloatsPerVertex = 5;
inline constexpr int TerrainVertexBytes = TerrainFloatsPerVertex * 4;

// Quads of a grid of Size x Size cells: (Size - 1)^2 (the last column and row of cells are not
// meshed); none below Size 2.
int64_t TerrainQuadCount(int Size);
inline int64_t TerrainBufferBytes(int Size) {
    return TerrainQuadCount(Size) * 4 * TerrainVertexBytes;
}

// The height of grid point (Column, Row) of a Size grid over Bitmap (bottom row first, as
// decoded): the pixel at x = W * Column / Size, y = H * Row / Size counted from the top, its
// colour taken as one number (red lowest byte, green, blue) divided by 10000; 0 when x = W or
// y = H.
int32_t HeightmapHeight(const TDecodedImage& Bitmap, int Size, int Column, int Row);

// Writes the terrain of Bitmap on a Size grid into Vertices, which must hold
// TerrainBufferBytes(Size) / 4 floats, front to back (the target may be a write-only mapping).
// Returns the number of vertices written; 0, writing nothing, when Vertices is too small.
int32_t WriteTerrainVertices(const TDecodedImage& Bitmap, int Size, std::span<float> Vertices);
