/*
 * Builds the two Unreal mesh files as byte vectors, each a header followed by fixed-size records
 * in the order given; the points of the animation file go through PackUnrealVertex, which first
 * brings each component into the range of one byte.
 */
#include "UnrealMeshWriter.h"
#include "ByteWriter.h"

#include <algorithm>

namespace {
uint32_t Component(int value) {
    // The 256 values from -127 to 128 each get a byte of their own: -5 becomes 0xFB, and 128 takes
    // 0x80, which -128 would share.
    return static_cast<uint32_t>(std::clamp(value, -127, 128)) & 0xFF;
}
} // namespace

uint32_t PackUnrealVertex(const TUnrealPoint& p) {
    return Component(p[0]) << 3 | Component(p[1]) << 14 | Component(p[2]) << 24;
}

std::vector<uint8_t> EncodeUnrealDataFile(const std::vector<TUnrealFaceRecord>& faces,
                                          uint16_t vertexCount) {
    std::vector<uint8_t> out;
    Put16(out, static_cast<unsigned>(faces.size()));
    Put16(out, vertexCount);
    // The two counts fill 4 bytes; the rest of the header stays zero.
    out.resize(48, 0);
    for (const TUnrealFaceRecord& f : faces) {
        for (uint16_t v : f.Vertex)
            Put16(out, v);
        out.push_back(f.Type);
        out.push_back(0); // colour
        for (const auto& uv : f.UV)
            out.insert(out.end(), uv.begin(), uv.end());
        out.push_back(0); // texture number
        out.push_back(0); // flags
    }
    return out;
}

std::vector<uint8_t> EncodeUnrealAnimFile(const std::vector<std::vector<TUnrealPoint>>& frames) {
    std::vector<uint8_t> out;
    Put16(out, static_cast<unsigned>(frames.size()));
    Put16(out, frames.empty() ? 0u : static_cast<unsigned>(frames.front().size() * 4));
    for (const auto& frame : frames)
        for (const TUnrealPoint& p : frame)
            Put32(out, PackUnrealVertex(p));
    return out;
}
