// The programs every target must compile: the example shaders, kestrel's two, the programs of
// the compiler's exact-output tests and random programs of the source-meaning test, each with
// a name to report.
#pragma once

#include "EvaluatedPrograms.h"
#include "OutputCases.h"

#include "varudazi/PascalShader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct TNamedProgram {
    std::string Name;
    std::string Source;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline std::vector<TNamedProgram> TargetPrograms(int randomCount) {
    std::vector<TNamedProgram> programs;
    for (const char* folder : {"examples/shaders", "kestrel/shader"}) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(BIRDS_SOURCE_DIR) / folder))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            programs.push_back({file.filename().string(), ReadText(file)});
    }
    for (const TOutputCase& c : OutputCases())
        programs.push_back({c.Name, c.Source});
    for (TProgramTarget kind : {TProgramTarget::Vertex, TProgramTarget::Fragment}) {
        int count = 0;
        for (uint32_t seed = 1; count < randomCount; ++seed) {
            TEvaluatedProgram program;
            if (!EvaluatedProgram(kind, seed, program)) continue;
            programs.push_back(
                {(kind == TProgramTarget::Vertex ? "random vertex " : "random fragment ") +
                     std::to_string(seed),
                 program.Source});
            ++count;
        }
    }
    return programs;
}

constexpr TShaderTarget GlslTargets[] = {TShaderTarget::Glsl120, TShaderTarget::Glsl330,
                                         TShaderTarget::Essl100, TShaderTarget::Essl300};

// A program refused by the target for what the target lacks (textures of a kind it has not, a
// result it has not), which is right, rather than for a fault.
inline bool RefusedByTarget(const std::string& message) {
    return message.find("Not supported by target") != std::string::npos;
}
