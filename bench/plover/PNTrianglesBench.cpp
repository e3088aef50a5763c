// The per-frame work of the software PN triangles: tessellating a closed mesh of 704 triangles
// (a detailed Quake model; the start model has 144) at every level, and blending an MD3 mesh of
// that size.
#include "plover/LoadMD3.h"
#include "plover/PNTriangles.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A sphere of 22 rings by 16 sides: 704 triangles with radial normals.
std::vector<TMD2DrawVertex> Sphere() {
    // The 23 steps from pole to pole give 22 * 16 triangles of each kind below, 704 in all.
    constexpr int Rings = 23, Sides = 16;
    auto at = [](int ring, int side) {
        // Side 16 falls on side 0 again, but with texture coordinate 1 instead of 0, so the last
        // strip does not run backwards through the texture.
        const double a = 3.14159265358979 * ring / Rings, b = 2 * 3.14159265358979 * side / Sides;
        const float x = static_cast<float>(std::sin(a) * std::cos(b)),
                    y = static_cast<float>(std::sin(a) * std::sin(b)),
                    z = static_cast<float>(std::cos(a));
        return TMD2DrawVertex{static_cast<float>(side) / Sides,
                              static_cast<float>(ring) / Rings,
                              x,
                              y,
                              z,
                              20 * x,
                              20 * y,
                              20 * z};
    };
    std::vector<TMD2DrawVertex> tris;
    for (int r = 0; r < Rings; ++r)
        for (int s = 0; s < Sides; ++s) {
            // At ring 0 all sides meet in the pole, so this triangle would have no area; the other
            // one is left out at the last ring for the same reason.
            if (r > 0) tris.insert(tris.end(), {at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            if (r + 1 < Rings) tris.insert(tris.end(), {at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
    return tris;
}

void BM_Tessellate(benchmark::State& state) {
    const std::vector<TMD2DrawVertex> sphere = Sphere();
    TPNTessellator tessellator;
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        tessellator.Tessellate(sphere, level);
        benchmark::DoNotOptimize(tessellator.Vertices().data());
    }
    // Read after the loop, the count is that of the last pass; three indices make a triangle.
    state.counters["triangles"] = static_cast<double>(tessellator.Indices().size() / 3);
    state.SetItemsProcessed(state.iterations() *
                            static_cast<int64_t>(tessellator.Indices().size() / 3));
}
BENCHMARK(BM_Tessellate)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

void BM_BlendMD3Mesh(benchmark::State& state) {
    // Called before the loop, so that it is not timed.
    BuildMD3Normals();
    const std::vector<TMD2DrawVertex> sphere = Sphere();
    TMesh mesh;
    mesh.Header.NumVertices = static_cast<int32_t>(sphere.size());
    // Two frames of 2112 vertices each, the count in NumVertices, lie one after the other. The
    // second differs by 1 in the third coordinate and in one byte, so the blend has two different
    // ends. Scaled coordinates reach at most 20 * 64 + 1 = 1281, which fits int16_t.
    for (int f = 0; f < 2; ++f)
        for (const TMD2DrawVertex& v : sphere)
            mesh.Vertices.push_back(
                {{static_cast<int16_t>(v.X * 64), static_cast<int16_t>(v.Y * 64),
                  static_cast<int16_t>(v.Z * 64 + f)},
                 {static_cast<uint8_t>(f), 3}});
    mesh.TexCoords.resize(sphere.size());
    // Sphere() shares no vertices between triangles, so each three in a row form one: 0 1 2, then
    // 3 4 5.
    for (size_t i = 0; i < sphere.size(); i += 3)
        mesh.Triangles.push_back(
            {{static_cast<int32_t>(i), static_cast<int32_t>(i + 1), static_cast<int32_t>(i + 2)}});
    std::vector<TMD2DrawVertex> out;
    for (auto _ : state) {
        BlendMD3Mesh(mesh, 0, 1, 0.4f, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BlendMD3Mesh)->Unit(benchmark::kMicrosecond);

} // namespace
