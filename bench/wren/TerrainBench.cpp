// The start-up cost of the terrain: heights sampled from a 1024 x 1024 bitmap and 260100
// vertices written front to back, as LoadHeightmap writes them into the mapped buffer.
#include "wren/HeightmapMesh.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void BM_WriteTerrainVertices(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    TDecodedImage bitmap;
    bitmap.Width = bitmap.Height = 1024;
    bitmap.Pixels.resize(1024 * 1024 * 3);
    for (size_t i = 0; i < bitmap.Pixels.size(); ++i)
        bitmap.Pixels[i] = static_cast<uint8_t>((i / 3 * 7) % 251);
    std::vector<float> vertices(static_cast<size_t>(TerrainBufferBytes(size) / 4));
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteTerrainVertices(bitmap, size, vertices));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TerrainQuadCount(size) * 4);
}
BENCHMARK(BM_WriteTerrainVertices)->Arg(256)->Arg(1024);

} // namespace
