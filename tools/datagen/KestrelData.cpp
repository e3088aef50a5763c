// Demo data of kestrel: the terrain model "models/terrain.3ds" (rolling hills around a valley
// where the viewer starts, as 4 x 4 named triangle meshes with height-banded materials and a
// keyframer section holding each mesh's pivot), the shading ramp "texture/celshade.tga" (one
// pixel high, four hard bands) and the sky "texture/skydome.tga" (horizon gradient and clouds).
#include "Chunk3DSWriter.h"
#include "Generators.h"
#include "ImageWriters.h"
#include "ValueNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Terrain in file units (the program draws it at 1/100): x and y span -Extent..Extent, z is up.
constexpr double Extent = 1000;
constexpr int Tiles = 4;         // meshes per side
constexpr int CellsPerTile = 32; // quads per mesh side: 33 x 33 = 1089 vertices per mesh

double TerrainHeight(const TValueNoise& noise, double x, double y) {
    const double hills = noise.Fractal(x / 200 + 50, y / 200 + 50, 4) * 240 + 20;
    // The valley floor where the viewer starts (at 25 units) rises smoothly into the hills.
    const double floor = -5, valley = std::exp(-(x * x + y * y) / (250.0 * 250.0));
    return floor + (hills - floor) * (1 - valley);
}

struct TTerrainMaterial {
    const char* Name;
    uint8_t Ambient[3]; // written as bytes
    float Diffuse[3];   // written as floats
    bool AmbientLast;   // the ambient chunk comes last, so that it is the colour drawn
    double Below;       // faces whose mean height is below this use the material
};

const TTerrainMaterial TerrainMaterials[] = {
    {"MEADOW", {60, 110, 40}, {0.36f, 0.66f, 0.24f}, false, 0},
    {"FOREST", {30, 80, 35}, {0.18f, 0.48f, 0.2f}, false, 60},
    {"ROCK", {140, 120, 100}, {0.55f, 0.47f, 0.4f}, true, 120},
    {"SNOW", {245, 245, 250}, {0.96f, 0.96f, 0.98f}, false, 1e9},
};

void WriteMaterials(TChunk3DSWriter& w) {
    for (const TTerrainMaterial& m : TerrainMaterials) {
        w.Open(0xAFFF);
        w.Open(0xA000);
        w.Text(m.Name);
        w.Close();
        auto ambient = [&] {
            w.Open(0xA010);
            w.ColorBytes(m.Ambient[0], m.Ambient[1], m.Ambient[2]);
            w.Close();
        };
        auto diffuse = [&] {
            w.Open(0xA020);
            w.ColorFloats(m.Diffuse[0], m.Diffuse[1], m.Diffuse[2]);
            w.Close();
        };
        if (m.AmbientLast) {
            diffuse();
            ambient();
        } else {
            ambient();
            diffuse();
        }
        w.Close();
    }
}

const char* MaterialOf(double height) {
    for (const TTerrainMaterial& m : TerrainMaterials)
        if (height < m.Below) return m.Name;
    return TerrainMaterials[0].Name;
}

struct TPivot {
    float X, Y, Z;
};

// One tile as a named object. Its vertices are stored lifted by the tile's own pivot, which
// the loader subtracts again: tiles paired with the wrong pivot would show steps at their seams.
TPivot WriteTile(TChunk3DSWriter& w, const TValueNoise& noise, int tx, int ty) {
    const TPivot pivot{0, 0, float(40 + ty * Tiles + tx)};
    const int n = CellsPerTile + 1;
    const double size = 2 * Extent / Tiles, step = size / CellsPerTile;
    const double x0 = -Extent + tx * size, y0 = -Extent + ty * size;
    std::vector<float> heights(n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            heights[j * n + i] = float(TerrainHeight(noise, x0 + i * step, y0 + j * step));

    w.Open(0x4000);
    w.Text("TILE" + std::to_string(ty * Tiles + tx));
    w.Open(0x4100);
    w.Open(0x4110);
    w.U16(uint16_t(n * n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            w.Vector(float(x0 + i * step), float(y0 + j * step), heights[j * n + i] + pivot.Z);
    w.Close();
    w.Open(0x4140); // texture coordinates: the tile's unit square
    w.U16(uint16_t(n * n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            w.F32(float(i) / CellsPerTile);
            w.F32(float(j) / CellsPerTile);
        }
    w.Close();
    // Two triangles per cell, grouped by material. The loader stores each face's corners
    // reversed and draws them in that order, so a face that is to be seen from above is written
    // clockwise as seen from above (its normal, by the file's right-hand rule, points down).
    std::vector<std::vector<uint16_t>> groups(std::size(TerrainMaterials));
    w.Open(0x4120);
    w.U16(uint16_t(2 * CellsPerTile * CellsPerTile));
    uint16_t face = 0;
    for (int j = 0; j < CellsPerTile; ++j)
        for (int i = 0; i < CellsPerTile; ++i) {
            const uint16_t a = uint16_t(j * n + i), b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + n), d = uint16_t(c + 1);
            for (const auto& t : {std::array<uint16_t, 3>{a, d, b}, {a, c, d}}) {
                for (uint16_t v : t)
                    w.U16(v);
                w.U16(7);
                const double mean = (heights[t[0]] + heights[t[1]] + heights[t[2]]) / 3;
                const char* name = MaterialOf(mean);
                for (size_t m = 0; m < std::size(TerrainMaterials); ++m)
                    if (TerrainMaterials[m].Name == name) groups[m].push_back(face);
                ++face;
            }
        }
    for (size_t m = 0; m < groups.size(); ++m) {
        if (groups[m].empty()) continue;
        w.Open(0x4130);
        w.Text(TerrainMaterials[m].Name);
        w.U16(uint16_t(groups[m].size()));
        for (uint16_t f : groups[m])
            w.U16(f);
        w.Close();
    }
    w.Close(); // face list
    w.Close(); // triangle mesh
    w.Close(); // named object
    return pivot;
}

std::vector<uint8_t> TerrainModel() {
    const TValueNoise noise(0x6B657374, 64);
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.VersionChunk(3);
    w.Open(0x3D3D);
    w.Open(0x3D3E); // mesh version, skipped by readers that do not know it
    w.U32(3);
    w.Close();
    WriteMaterials(w);
    std::vector<TPivot> pivots;
    for (int ty = 0; ty < Tiles; ++ty)
        for (int tx = 0; tx < Tiles; ++tx)
            pivots.push_back(WriteTile(w, noise, tx, ty));
    w.Close();
    // Keyframer: one object node per mesh, in mesh order, each with its header and pivot.
    w.Open(0xB000);
    for (size_t i = 0; i < pivots.size(); ++i) {
        w.Open(0xB002);
        w.Open(0xB010);
        w.Text("TILE" + std::to_string(i));
        w.U16(0);
        w.U16(0);
        w.U16(0xFFFF);
        w.Close();
        w.Open(0xB013);
        w.Vector(pivots[i].X, pivots[i].Y, pivots[i].Z);
        w.Close();
        w.Close();
    }
    w.Close();
    w.Close();
    return w.Bytes;
}

// 32 x 1 grey ramp in four hard bands, darkest (unlit) on the left.
TImage ShadingRamp() {
    TImage ramp{32, 1, 3, {}};
    const uint8_t bands[4] = {90, 140, 200, 255};
    for (int x = 0; x < ramp.Width; ++x)
        for (int c = 0; c < 3; ++c)
            ramp.Pixels.push_back(bands[x / 8]);
    return ramp;
}

// 256 x 256 sky: the horizon in the middle row, the zenith at the top and bottom rows (the dome
// uses the rows from one edge to the middle), with clouds that wrap around horizontally.
TImage Sky() {
    const TValueNoise clouds(0x736B7921, 16);
    TImage sky{256, 256, 3, {}};
    for (int y = 0; y < sky.Height; ++y) {
        const double fromHorizon = std::abs(y + 0.5 - sky.Height / 2.0) / (sky.Height / 2.0);
        const double t = std::pow(fromHorizon, 0.6); // 0 at the horizon, 1 at the zenith
        const double horizon[3] = {0.85, 0.9, 0.95}, zenith[3] = {0.2, 0.4, 0.8};
        for (int x = 0; x < sky.Width; ++x) {
            const double u = x / 256.0 * 16, v = y / 256.0 * 16;
            const double density = std::clamp((clouds.Fractal(u, v, 4) - 0.05) * 2.5, 0.0, 1.0) *
                                   std::min(1.0, fromHorizon * 4);
            for (int c = 0; c < 3; ++c) {
                const double blue = horizon[c] + (zenith[c] - horizon[c]) * t;
                const double value = blue + (0.97 - blue) * density;
                sky.Pixels.push_back(uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255)));
            }
        }
    }
    return sky;
}

} // namespace

void GenerateKestrelData(const std::filesystem::path& binDir) {
    std::filesystem::create_directories(binDir / "models");
    std::filesystem::create_directories(binDir / "texture");
    WriteFile(binDir / "models" / "terrain.3ds", TerrainModel());
    WriteFile(binDir / "texture" / "celshade.tga", EncodeTGA(ShadingRamp(), false));
    WriteFile(binDir / "texture" / "skydome.tga", EncodeTGA(Sky(), true));
}
