// The 3DS reader on files that are large in the wrong places: many materials named by many face
// groups (each group looks its material up by name), and megabytes of named objects that hold
// nothing. Run under /usr/bin/time -v for the memory figure.
#include "Chunk3DSWriter.h"
#include "kestrel/gl3ds.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// `count` materials and one triangle with `count` face groups, the i-th naming material i in
// other letter case.
std::vector<uint8_t> ManyMaterials(int count) {
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.VersionChunk(3);
    w.Open(0x3D3D);
    for (int i = 0; i < count; ++i) {
        w.Open(0xAFFF);
        w.Open(0xA000);
        w.Text("material" + std::to_string(i));
        w.Close();
        w.Close();
    }
    w.Open(0x4000);
    w.Text("tri");
    w.Open(0x4100);
    w.Open(0x4110);
    w.U16(3);
    w.Vector(0, 0, 0);
    w.Vector(1, 0, 0);
    w.Vector(0, 1, 0);
    w.Close();
    w.Open(0x4120);
    w.U16(1);
    for (uint16_t v : {0, 1, 2, 0})
        w.U16(v);
    for (int i = 0; i < count; ++i) {
        w.Open(0x4130);
        w.Text("MATERIAL" + std::to_string(i));
        w.U16(1);
        w.U16(0);
        w.Close();
    }
    w.Close();
    w.Close();
    w.Close();
    w.Close();
    w.Close();
    return w.Bytes;
}

// Named objects of a one-letter name and nothing else, 8 bytes each, filling `bytes`.
std::vector<uint8_t> EmptyObjects(size_t bytes) {
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.VersionChunk(3);
    w.Open(0x3D3D);
    while (w.Bytes.size() + 8 < bytes) {
        w.Open(0x4000);
        w.Text("o");
        w.Close();
    }
    w.Close();
    w.Close();
    return w.Bytes;
}

void BM_FaceGroupsFindTheirMaterials(benchmark::State& state) {
    const std::vector<uint8_t> file = ManyMaterials(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TAll3DSMesh model;
        Load3DSData(file, model);
        benchmark::DoNotOptimize(model.Meshes[0].FaceMaterials[0]);
    }
    state.counters["file_kb"] = static_cast<double>(file.size()) / 1024;
}
BENCHMARK(BM_FaceGroupsFindTheirMaterials)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_EmptyNamedObjects(benchmark::State& state) {
    const std::vector<uint8_t> file = EmptyObjects(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        TAll3DSMesh model;
        Load3DSData(file, model);
        benchmark::DoNotOptimize(model.Meshes.size());
    }
}
BENCHMARK(BM_EmptyNamedObjects)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace
