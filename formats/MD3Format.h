// The MD3 file layout (Quake 3 model parts), written down once: the records of a file and their
// sizes in bytes, read by plover's reader and written by the data generator. All numbers are
// little endian. A file is its header, the frames, the tags (every tag once per frame, frame
// after frame) and the surfaces one after another; a surface's offsets count from its own start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr char MD3Ident[] = "IDP3"; // the first four bytes of a file and of a surface
inline constexpr int32_t MD3Version = 15;

// The 108-byte file header: the ident, the version, a 64-byte name, then nine 32-bit fields in
// the order of MD3HeaderFields.
struct TMD3Header {
    std::array<char, 4> Ident{};
    int32_t Version = 0;
    std::array<char, 64> Name{};
    int32_t Flags = 0;
    int32_t NumFrames = 0, NumTags = 0, NumSurfaces = 0, NumSkins = 0;
    int32_t OffsetFrames = 0, OffsetTags = 0, OffsetSurfaces = 0, OffsetEnd = 0;
};

// The header's 32-bit fields after the name, in file order.
template <typename Header> auto MD3HeaderFields(Header& h) {
    return std::array{&h.Flags,       &h.NumFrames,      &h.NumTags,
                      &h.NumSurfaces, &h.NumSkins,       &h.OffsetFrames,
                      &h.OffsetTags,  &h.OffsetSurfaces, &h.OffsetEnd};
}
inline constexpr size_t MD3HeaderSize = 4 + 4 + 64 + 4 * 9;

// A frame: its bounds (three floats each), local origin, radius and a 16-byte name.
struct TMD3Frame {
    std::array<float, 3> Min{}, Max{}, Origin{};
    float Radius = 0;
    std::array<char, 16> Name{};
};
inline constexpr size_t MD3FrameSize = 4 * (3 + 3 + 3 + 1) + 16;

// A tag: a 64-byte name, an origin and three axes (three floats each).
struct TMD3Tag {
    std::array<char, 64> Name{};
    std::array<float, 3> Origin{};
    std::array<std::array<float, 3>, 3> Axis{};
};
inline constexpr size_t MD3TagSize = 64 + 4 * (3 + 9);

// The 108-byte surface header: the ident, a 64-byte name, then ten 32-bit fields in the order of
// MD3SurfaceHeaderFields; the offsets count from the surface's start.
struct TMD3SurfaceHeader {
    std::array<char, 4> Ident{};
    std::array<char, 64> Name{};
    int32_t Flags = 0;
    int32_t NumFrames = 0, NumShaders = 0, NumVertices = 0, NumTriangles = 0;
    int32_t OffsetTriangles = 0, OffsetShaders = 0, OffsetTexCoords = 0, OffsetVertices = 0;
    int32_t OffsetEnd = 0;
};

// The surface header's 32-bit fields after the name, in file order.
template <typename Header> auto MD3SurfaceHeaderFields(Header& h) {
    return std::array{&h.Flags,          &h.NumFrames,       &h.NumShaders,    &h.NumVertices,
                      &h.NumTriangles,   &h.OffsetTriangles, &h.OffsetShaders, &h.OffsetTexCoords,
                      &h.OffsetVertices, &h.OffsetEnd};
}
inline constexpr size_t MD3SurfaceHeaderSize = 4 + 64 + 4 * 10;

// A shader: a 64-byte name and its index.
struct TMD3Shader {
    std::array<char, 64> Name{};
    int32_t Index = 0;
};
inline constexpr size_t MD3ShaderSize = 64 + 4;

// Three vertex indices (32 bits each).
struct TMD3Triangle {
    std::array<int32_t, 3> Vertex{};
};
inline constexpr size_t MD3TriangleSize = 3 * 4;

// A texture coordinate: s, t (floats); one per vertex.
struct TMD3TexCoord {
    float S = 0, T = 0;
};
inline constexpr size_t MD3TexCoordSize = 2 * 4;

// A vertex of a frame: position in units of 1/64 (16 bits each) and the two bytes that index the
// normal table (latitude, longitude).
struct TMD3Vertex {
    std::array<int16_t, 3> V{};
    std::array<uint8_t, 2> Normal{};
};
inline constexpr size_t MD3VertexSize = 3 * 2 + 2;
