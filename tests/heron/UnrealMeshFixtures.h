// In-memory and on-disk Unreal meshes for tests, written with the data generator's writers.
#pragma once

#include "ImageWriters.h"
#include "UnrealMeshWriter.h"
#include "heron/glUnrealMesh.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A flat triangle (0,0,0) (100,0,0) (0,100,0) over one or more frames; frame f moves it by f
// along z.
inline std::vector<TUnrealFaceRecord> OneTriangleFaces(uint8_t type = 0) {
    TUnrealFaceRecord f;
    f.Vertex = {0, 1, 2};
    f.Type = type;
    f.UV = {{{0, 0}, {255, 0}, {0, 255}}};
    return {f};
}

inline std::vector<std::vector<TUnrealPoint>> OneTriangleFrames(int frames = 1) {
    std::vector<std::vector<TUnrealPoint>> result;
    for (int i = 0; i < frames; ++i)
        result.push_back({{0, 0, i}, {100, 0, i}, {0, 100, i}});
    return result;
}

// The model parsed from bytes written by the writers.
inline TUnrealMeshData MakeMeshData(const std::vector<TUnrealFaceRecord>& faces,
                                    uint16_t vertexCount,
                                    const std::vector<std::vector<TUnrealPoint>>& frames,
                                    const std::string& script) {
    TUnrealMeshData data;
    data.Geometry = ParseUnrealDataFile(EncodeUnrealDataFile(faces, vertexCount));
    data.Animation = ParseUnrealAnimFile(EncodeUnrealAnimFile(frames), vertexCount);
    data.Sequences = ParseUnrealScript(script);
    return data;
}

// A fresh folder below the system's temporary folder, removed with the object.
class TTempFolder {
  public:
    TTempFolder() {
        static int counter = 0;
        Path = std::filesystem::temp_directory_path() /
               ("heron-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(Path);
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string operator/(const std::string& name) const { return (Path / name).string(); }
    std::filesystem::path Path;
};

// Writes Base_d.3d, Base_a.3d and (when script is not null) Base.uc into folder.
inline void WriteMeshFiles(const TTempFolder& folder, const std::string& base,
                           const std::vector<TUnrealFaceRecord>& faces, uint16_t vertexCount,
                           const std::vector<std::vector<TUnrealPoint>>& frames,
                           const char* script) {
    WriteFile(folder / (base + "_d.3d"), EncodeUnrealDataFile(faces, vertexCount));
    WriteFile(folder / (base + "_a.3d"), EncodeUnrealAnimFile(frames));
    if (script) {
        const std::string text = script;
        WriteFile(folder / (base + ".uc"), std::vector<uint8_t>(text.begin(), text.end()));
    }
}
