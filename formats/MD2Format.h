// The MD2 file layout (Quake 2 models), written down once: the records of a file and their sizes
// in bytes, read by plover's reader and written by the data generator. All numbers are little
// endian; the blocks lie where the header's offsets say.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr char MD2Ident[] = "IDP2"; // the first four bytes
inline constexpr int32_t MD2Version = 8;

// The 68-byte file header: the ident, then sixteen 32-bit fields in the order of
// MD2HeaderFields.
struct TMD2Header {
    std::array<char, 4> Ident{};
    int32_t Version = 0;
    int32_t SkinWidth = 0, SkinHeight = 0;
    int32_t FrameSize = 0;
    int32_t NumSkins = 0, NumVertices = 0, NumTexCoords = 0, NumTriangles = 0;
    int32_t NumGLCommands = 0; // after loading: the number of GL command packets
    int32_t NumFrames = 0;
    int32_t OffsetSkins = 0, OffsetTexCoords = 0, OffsetTriangles = 0, OffsetFrames = 0;
    int32_t OffsetGLCommands = 0, OffsetEnd = 0;
};

// The header's 32-bit fields in file order (for a const header, pointers to const).
template <typename Header> auto MD2HeaderFields(Header& h) {
    return std::array{&h.Version,         &h.SkinWidth,    &h.SkinHeight,       &h.FrameSize,
                      &h.NumSkins,        &h.NumVertices,  &h.NumTexCoords,     &h.NumTriangles,
                      &h.NumGLCommands,   &h.NumFrames,    &h.OffsetSkins,      &h.OffsetTexCoords,
                      &h.OffsetTriangles, &h.OffsetFrames, &h.OffsetGLCommands, &h.OffsetEnd};
}
inline constexpr size_t MD2HeaderSize = 4 + 4 * 16;

// A skin: its name, padded with NULs.
struct TMD2Skin {
    std::array<char, 64> Name{};
};
inline constexpr size_t MD2SkinSize = 64;

// A texture coordinate in skin pixels: s, t (16 bits each).
struct TMD2TexCoord {
    int16_t S = 0, T = 0;
};
inline constexpr size_t MD2TexCoordSize = 4;

// Three vertex indices, then three texture-coordinate indices (16 bits each).
struct TMD2Triangle {
    std::array<uint16_t, 3> Vertex{};
    std::array<uint16_t, 3> TexCoord{};
};
inline constexpr size_t MD2TriangleSize = 12;

// One vertex of a frame: position bytes and an index into MD2Normals.
struct TMD2Vertex {
    std::array<uint8_t, 3> V{};
    uint8_t NormalIndex = 0;
};
inline constexpr size_t MD2VertexSize = 4;

// A frame: scale and translate (three floats each), a 16-byte name, then its vertices; the
// header's FrameSize is the size of one frame.
struct TMD2Frame {
    std::array<float, 3> Scale{};
    std::array<float, 3> Translate{};
    std::array<char, 16> Name{};
    std::vector<TMD2Vertex> Vertices;
};
inline constexpr size_t MD2FrameHeaderSize = 12 + 12 + 16;

// The GL commands: packets of a signed 32-bit count (negative: a fan, positive: a strip) and
// that many vertices of s, t (floats) and a vertex index (32 bits), ended by a count of 0.
struct TMD2GLCommandVertex {
    float S = 0, T = 0;
    int32_t VertexIndex = 0;
};
inline constexpr size_t MD2CommandVertexSize = 12;

// One packet: a triangle strip, or a fan when IsFan.
struct TMD2GLCommands {
    bool IsFan = false;
    std::vector<TMD2GLCommandVertex> Vertices;
};

inline constexpr size_t MD2NormalCount = 162;
// The standard Quake 2 vertex normals, in their published order (MD2Normals.inc).
extern const std::array<std::array<float, 3>, MD2NormalCount> MD2Normals;
