// Writers for the two binary files of an Unreal vertex mesh: the triangle file ("_d.3d": a
// 48-byte header with polygon and vertex counts, then 16-byte triangle records) and the animation
// file ("_a.3d": frame count, frame size, then every frame's vertices packed into 32 bits).
// Used by the data generator and by tests to make fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct TUnrealFaceRecord {
    std::array<uint16_t, 3> Vertex{};
    uint8_t Type = 0;
    std::array<std::array<uint8_t, 2>, 3> UV{}; // (u, v) per corner
};

// A position whose components are whole numbers in -127..128 (others are clamped).
using TUnrealPoint = std::array<int, 3>;

// x into bits 3-10, y into bits 14-21, z into bits 24-31, each as (value & 0xFF).
uint32_t PackUnrealVertex(const TUnrealPoint& p);

std::vector<uint8_t> EncodeUnrealDataFile(const std::vector<TUnrealFaceRecord>& faces,
                                          uint16_t vertexCount);
// Every frame holds the same number of vertices; the frame size field is that number times 4.
std::vector<uint8_t> EncodeUnrealAnimFile(const std::vector<std::vector<TUnrealPoint>>& frames);
