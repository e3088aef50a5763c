// Fuzz target for the Unreal mesh readers: the input is split into a triangle file, an animation
// file and a script (two little-endian 16-bit lengths, then the three parts; the script is the
// rest). Whatever parses is assigned to a mesh that is then advanced and given normals.
#include "heron/glUnrealMesh.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace {
std::span<const uint8_t> Take(std::span<const uint8_t>& input) {
    if (input.size() < 2) {
        const auto part = input;
        input = {};
        return part;
    }
    const size_t length = std::min<size_t>(input[0] | input[1] << 8, input.size() - 2);
    const auto part = input.subspan(2, length);
    input = input.subspan(2 + length);
    return part;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    const auto dataFile = Take(input);
    const auto animFile = Take(input);
    const std::string_view script(reinterpret_cast<const char*>(input.data()), input.size());

    TUnrealMeshData model;
    bool complete = true;
    try {
        model.Geometry = ParseUnrealDataFile(dataFile);
    } catch (const EUnrealMeshError&) {
        complete = false;
    }
    try {
        model.Animation = ParseUnrealAnimFile(animFile, model.Geometry.Header.VertexCount);
    } catch (const EUnrealMeshError&) {
        complete = false;
    }
    try {
        model.Sequences = ParseUnrealScript(script);
    } catch (const std::runtime_error&) { // conversion errors and the ExtractStr error
        model.Sequences = FallbackUnrealSequences(model.Animation.FrameCount);
    }
    if (!complete) return 0;

    TUnrealMesh mesh;
    mesh.Assign(std::move(model));
    for (int sequence = -1; sequence <= static_cast<int>(mesh.Sequences.size()); ++sequence) {
        mesh.CurrentSequence = sequence;
        for (int tick = 0; tick < 4; ++tick) {
            mesh.Advance(1);
            mesh.ComputeFrameNormals();
        }
        if (sequence >= 0 && sequence < static_cast<int>(mesh.Sequences.size()))
            mesh.CurrentFrame = mesh.Sequences[static_cast<size_t>(sequence)].StartFrame;
    }
    return 0;
}
