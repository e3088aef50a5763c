// Writers for Quake 2 (MD2) and Quake 3 (MD3) model files from plain records, laid out as the
// formats define them (formats/MD2Format.h, formats/MD3Format.h). Used by the data generator and
// by tests to make fixtures (also broken ones: every count and offset is written from the
// records, nothing is checked).
#pragma once

#include "formats/MD2Format.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TMD2OutFrame {
    std::array<float, 3> Scale{1, 1, 1};
    std::array<float, 3> Translate{};
    std::string Name;
    std::vector<std::array<uint8_t, 4>> Vertices; // x, y, z, normal index
};

struct TMD2OutCommandVertex {
    float S = 0, T = 0;
    int32_t VertexIndex = 0;
};

struct TMD2OutCommand {
    bool Fan = false;
    std::vector<TMD2OutCommandVertex> Vertices;
};

struct TMD2OutModel {
    std::string Ident = MD2Ident;
    int32_t Version = MD2Version;
    int32_t SkinWidth = 256, SkinHeight = 256;
    std::vector<std::string> Skins;
    std::vector<std::array<int16_t, 2>> TexCoords;
    std::vector<std::array<uint16_t, 6>>
        Triangles;                        // three vertex, three texture-coordinate indices
    std::vector<TMD2OutFrame> Frames;     // all with the vertex count of the first
    std::vector<TMD2OutCommand> Commands; // followed by the ending 0
};

std::vector<uint8_t> EncodeMD2(const TMD2OutModel& model);

struct TMD3OutTag {
    std::string Name;
    std::array<float, 3> Origin{};
    std::array<std::array<float, 3>, 3> Axis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

struct TMD3OutSurface {
    std::string Name;
    int32_t Frames = 1;
    int32_t Vertices = 0;
    std::vector<std::string> Shaders;
    std::vector<std::array<int32_t, 3>> Triangles;
    std::vector<std::array<float, 2>> TexCoords;   // one per vertex
    std::vector<std::array<int16_t, 3>> Positions; // frame after frame, in 1/64 units
    std::vector<std::array<uint8_t, 2>> Normals;   // as Positions
};

struct TMD3OutModel {
    std::string Ident = "IDP3";
    int32_t Version = 15;
    std::string Name;
    int32_t Frames = 1;
    std::vector<std::vector<TMD3OutTag>> Tags; // per frame, the same tags in each
    std::vector<TMD3OutSurface> Surfaces;
};

std::vector<uint8_t> EncodeMD3(const TMD3OutModel& model);

// The two MD3 normal bytes nearest to a unit vector.
std::array<uint8_t, 2> EncodeMD3Normal(double x, double y, double z);
