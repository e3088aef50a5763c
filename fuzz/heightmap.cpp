// Fuzz target: a heightmap file of any bytes is refused by the decoder or gives a terrain whose
// every vertex lies within the height range and the terrain's depth, with finite coordinates
// and texture coordinates from -1 on (a bitmap taller than wide repeats the texture across). The
// first byte chooses the grid (Size 0 to 40, so that grids without quads come up too).
#include "wren/HeightmapMesh.h"

#include "render/BMPDecoder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int grid = data[0] % 41;
    const TDecodedImage bitmap = DecodeBMP(std::span<const uint8_t>(data + 1, size - 1));
    if (!bitmap.Ok()) return 0;
    std::vector<float> vertices(static_cast<size_t>(TerrainBufferBytes(grid) / 4));
    const int32_t count = WriteTerrainVertices(bitmap, grid, vertices);
    if (count != TerrainQuadCount(grid) * 4) std::abort();
    const float top = static_cast<float>(1677 * 0.006);
    for (int32_t i = 0; i < count; ++i) {
        const float* v = &vertices[static_cast<size_t>(i) * 5];
        if (!(v[3] >= 0 && v[3] <= top) || !(v[0] >= -1 && std::isfinite(v[0])) ||
            !(v[1] >= -1 && v[1] <= 0) || !(v[4] >= -16 && v[4] < 16) || !std::isfinite(v[2]))
            std::abort();
    }
    return 0;
}
