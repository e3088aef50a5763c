// The per-frame work of the viewer without OpenGL: reading the animation file and the smooth
// normals recomputed for every drawn frame, on a rippling grid of 64 x 64 vertices.
#include "UnrealMeshWriter.h"
#include "heron/glUnrealMesh.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int Side = 64, FrameTotal = 16;

std::vector<TUnrealFaceRecord> GridFaces() {
    std::vector<TUnrealFaceRecord> faces;
    // Row by row, the order in which GridFrames pushes its vertices; the last index, 63 * 64 + 63
    // = 4095, fits uint16_t.
    auto at = [](int x, int y) { return static_cast<uint16_t>(y * Side + x); };
    // Both loops stop one short of the edge, as a cell needs the next column and row: 63 * 63
    // cells of two triangles make 7938.
    for (int y = 0; y + 1 < Side; ++y)
        for (int x = 0; x + 1 < Side; ++x) {
            TUnrealFaceRecord a, b;
            a.Vertex = {at(x, y), at(x + 1, y), at(x + 1, y + 1)};
            b.Vertex = {at(x, y), at(x + 1, y + 1), at(x, y + 1)};
            faces.push_back(a);
            faces.push_back(b);
        }
    return faces;
}

std::vector<std::vector<TUnrealPoint>> GridFrames() {
    std::vector<std::vector<TUnrealPoint>> frames(FrameTotal);
    // x and y run from -126 to 126 in steps of 4; the height stays within 20 either way, and f
    // shifts the wave, so the frames differ.
    for (int f = 0; f < FrameTotal; ++f)
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                frames[f].push_back(
                    {x * 4 - 126, y * 4 - 126, static_cast<int>(20 * std::sin(0.2 * x + 0.4 * f))});
    return frames;
}

void BM_ParseAnimFile(benchmark::State& state) {
    // Encoded before the loop, so that only parsing is timed.
    const std::vector<uint8_t> bytes = EncodeUnrealAnimFile(GridFrames());
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseUnrealAnimFile(bytes, Side * Side));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseAnimFile);

void BM_ComputeFrameNormals(benchmark::State& state) {
    TUnrealMesh mesh;
    TUnrealMeshData data;
    data.Geometry = ParseUnrealDataFile(EncodeUnrealDataFile(GridFaces(), Side * Side));
    data.Animation = ParseUnrealAnimFile(EncodeUnrealAnimFile(GridFrames()), Side * Side);
    data.Sequences = FallbackUnrealSequences(FrameTotal);
    mesh.Assign(std::move(data));
    // Advance runs inside the timed loop too, so its cost is part of the figure.
    for (auto _ : state) {
        mesh.ComputeFrameNormals();
        mesh.Advance(1);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mesh.Triangles.size()));
}
BENCHMARK(BM_ComputeFrameNormals);

} // namespace
