// 3DS files built in memory for the loader and drawing tests.
#pragma once

#include "Chunk3DSWriter.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

struct TMeshFixture {
    std::string Name;
    std::vector<std::array<float, 3>> Vertices;
    std::vector<std::array<uint16_t, 3>> Faces;                        // a, b, c as in the file
    std::vector<std::pair<std::string, std::vector<uint16_t>>> Groups; // material, faces
};

inline void WriteMesh(TChunk3DSWriter& w, const TMeshFixture& mesh) {
    w.Open(0x4000);
    w.Text(mesh.Name);
    w.Open(0x4100);
    w.Open(0x4110);
    w.U16(static_cast<uint16_t>(mesh.Vertices.size()));
    for (const auto& v : mesh.Vertices)
        w.Vector(v[0], v[1], v[2]);
    w.Close();
    w.Open(0x4120);
    w.U16(static_cast<uint16_t>(mesh.Faces.size()));
    for (const auto& f : mesh.Faces) {
        w.U16(f[0]);
        w.U16(f[1]);
        w.U16(f[2]);
        w.U16(7); // edge flags
    }
    for (const auto& [material, faces] : mesh.Groups) {
        w.Open(0x4130);
        w.Text(material);
        w.U16(static_cast<uint16_t>(faces.size()));
        for (uint16_t f : faces)
            w.U16(f);
        w.Close();
    }
    w.Close(); // face list
    w.Close(); // triangle mesh
    w.Close(); // named object
}

// A material with its ambient colour as bytes and its diffuse colour as floats.
inline void WriteMaterial(TChunk3DSWriter& w, const std::string& name,
                          std::array<uint8_t, 3> ambient, std::array<float, 3> diffuse) {
    w.Open(0xAFFF);
    w.Open(0xA000);
    w.Text(name);
    w.Close();
    w.Open(0xA010);
    w.ColorBytes(ambient[0], ambient[1], ambient[2]);
    w.Close();
    w.Open(0xA020);
    w.ColorFloats(diffuse[0], diffuse[1], diffuse[2]);
    w.Close();
    w.Close();
}

inline void WritePivots(TChunk3DSWriter& w, const std::vector<std::array<float, 3>>& pivots) {
    w.Open(0xB000);
    for (const auto& p : pivots) {
        w.Open(0xB002);
        w.Open(0xB010); // node header, not read
        w.Text("node");
        w.U16(0);
        w.U16(0);
        w.U16(0xFFFF);
        w.Close();
        w.Open(0xB013);
        w.Vector(p[0], p[1], p[2]);
        w.Close();
        w.Close();
    }
    w.Close();
}

// A whole file: version, materials and meshes in the mesh data, then the keyframer.
inline std::vector<uint8_t> Make3DS(const std::vector<TMeshFixture>& meshes,
                                    const std::vector<std::string>& materials = {},
                                    const std::vector<std::array<float, 3>>& pivots = {},
                                    uint32_t version = 3) {
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.VersionChunk(version);
    w.Open(0x3D3D);
    for (const std::string& m : materials)
        WriteMaterial(w, m, {255, 128, 0}, {0.25f, 0.5f, 1});
    for (const TMeshFixture& mesh : meshes)
        WriteMesh(w, mesh);
    w.Close();
    if (!pivots.empty()) WritePivots(w, pivots);
    w.Close();
    return w.Bytes;
}

// The unit triangle (0,0,0), (1,0,0), (0,1,0).
inline TMeshFixture UnitTriangle() {
    return {"tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {}};
}

// A cube with twelve outward faces; every corner belongs to several faces.
inline TMeshFixture Cube() {
    TMeshFixture cube{"cube", {}, {}, {}};
    for (int i = 0; i < 8; ++i)
        cube.Vertices.push_back({float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
    cube.Faces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                  {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return cube;
}
