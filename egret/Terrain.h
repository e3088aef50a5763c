// egret's terrain: quads sampled from a heightmap bitmap, kept as parallel arrays of vertices and
// texture coordinates, and the two ways of drawing them (client vertex arrays, a display list).
#pragma once

#include "egret/glBMP.h"
#include "render/OpenGL.h"

#include <cstdint>
#include <vector>

struct TTerrainVertex {
    GLfloat X, Y, Z;
};
struct TTerrainTexCoord {
    GLfloat S, T;
};

// The side of the terrain before it is stretched by the bitmap's aspect ratio.
inline constexpr double TerrainExtent = 32;

// The height grid of (Size + 1) x (Size + 1) bytes, [column][row] at column * (Size + 1) + row:
// column c and row r sample the pixel (Width * c / Size, Height * r / Size), counted from the
// bitmap's top-left corner and truncated, and give trunc(colour / 16777215 * 255), the colour
// being red + green * 256 + blue * 65536; a grey level v gives v. Column and row Size lie on the
// bitmap's far edges (no quad uses them). Size < 1 or an empty bitmap give no heights.
std::vector<uint8_t> SampleHeights(const TGLBMP& Bitmap, int Size);

// Replaces the arrays with the quads of columns and rows 0 to Size - 2, column by column, each
// quad's corners in the order (0, 0), (0, 1), (1, 1), (1, 0), with A = Width / Height:
//   X = ((c + dc) / Size * E - E / 2) * A,  Z = (r + dr) / Size * E - E / 2,
//   Y = height * 4 * 0.01,  s = (X - E * A / 2) / (E * A),  t = (-Z - E / 2) / E.
void BuildTerrainQuads(const TGLBMP& Bitmap, int Size, std::vector<TTerrainVertex>& TerrainVertices,
                       std::vector<TTerrainTexCoord>& TerrainTexCoords);

// A new display list holding one quads primitive with every corner as texture coordinate and
// vertex, compiled and not executed. Needs a current context.
GLuint CompileTerrainList(const std::vector<TTerrainVertex>& TerrainVertices,
                          const std::vector<TTerrainTexCoord>& TerrainTexCoords);

// Points the vertex and texture-coordinate arrays at the terrain, enables both and draws every
// vertex as quads (nothing is drawn without vertices). Needs a current context.
void DrawTerrainArrays(const std::vector<TTerrainVertex>& TerrainVertices,
                       const std::vector<TTerrainTexCoord>& TerrainTexCoords);
