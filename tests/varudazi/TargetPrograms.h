// The programs every target must compile: the example shaders, kestrel's two, the programs of
// the compiler's exact-output tests and random programs of the source-meaning test, each with
// a name to report.
#pragma once

#include "EvaluatedPrograms.h"
#include "OutputCases.h"
#include "base/FileBytes.h"

#include "varudazi/PascalShader.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

struct TNamedProgram {
    std::string Name;
    std::string Source;
};

inline std::string ReadText(const std::filesystem::path& path) {
    return ReadFileText(path.string());
}

// The random programs of each stage that the source-meaning test runs.
constexpr int RandomProgramsPerStage = 120;

// How many of them a test of the GLSL targets takes: all of them, except in the sanitizer build,
// where the compiler is built for debugging and the driver's own compiler allocates heavily under
// checked allocation, so that every program on every target would take the better part of an
// hour; that build takes the first `sanitizedSample`.
constexpr int RandomProgramsOnGlslTargets([[maybe_unused]] int sanitizedSample) {
#if defined(__SANITIZE_ADDRESS__)
    return sanitizedSample;
#else
    return RandomProgramsPerStage;
#endif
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

inline std::string Crlf(const std::string& source) {
    std::string text;
    text.reserve(source.size() + source.size() / 16);
    for (char c : source) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

// A program's stage, read from its ARB output (the same on every target), or the compiler's
// refusal of it; text is the source as handed to the compiler.
struct TArbStage {
    bool Vertex = false;
    std::string Error;
};

inline TArbStage ArbStage(const std::string& text) {
    TArbStage stage;
    try {
        std::string arb;
        CompileShader(text, nullptr, nullptr, nullptr, arb);
        stage.Vertex = arb.rfind("!!ARBvp1.0", 0) == 0;
    } catch (const ESyntaxError& error) {
        stage.Error = error.what();
    }
    return stage;
}

// The shader of the other stage, for a test: a vertex shader that writes every varying the
// targets know (texture coordinates 0 and 1 from vertex_texcoord0 and 1 at locations 8 and 9,
// the rest from vertex_position at location 0), or a fragment shader that shows the vertex
// shader's first texture coordinate (glsl is the vertex shader).
inline std::string Companion(TShaderTarget target, bool vertex, const std::string& glsl) {
    std::string version = target == TShaderTarget::Glsl120   ? "#version 120\n"
                          : target == TShaderTarget::Glsl330 ? "#version 330\n"
                          : target == TShaderTarget::Essl100
                              ? "#version 100\nprecision highp float;\n"
                              : "#version 300 es\nprecision highp float;\n";
    bool old = target == TShaderTarget::Glsl120 || target == TShaderTarget::Essl100;
    if (target == TShaderTarget::Glsl120)
        return version + (vertex ? "void main() {\n    gl_FragColor = gl_TexCoord[0];\n}\n"
                                 : "void main() {\n    gl_Position = gl_Vertex;\n"
                                   "    gl_FrontColor = gl_Color;\n"
                                   "    gl_FrontSecondaryColor = gl_SecondaryColor;\n"
                                   "    gl_FogFragCoord = gl_FogCoord;\n"
                                   "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                   "    gl_TexCoord[1] = gl_MultiTexCoord1;\n}\n");
    if (vertex) {
        // Shows the first texture coordinate when the vertex shader writes it.
        bool texcoord = glsl.find(" v_texcoord0;") != std::string::npos;
        std::string value = texcoord ? "v_texcoord0" : "vec4(0.0)";
        std::string declaration =
            texcoord ? (old ? "varying " : "in ") + std::string("vec4 v_texcoord0;\n") : "";
        return version + declaration +
               (old ? "void main() {\n    gl_FragColor = " + value + ";\n}\n"
                    : "layout(location = 0) out vec4 color;\nvoid main() {\n    color = " + value +
                          ";\n}\n");
    }
    std::string in = old ? "attribute " : "layout(location = 0) in ";
    std::string out = old ? "varying " : "out ";
    std::string text = version + in + "vec4 vertex_position;\n";
    text +=
        (old ? "attribute " : "layout(location = 8) in ") + std::string("vec4 vertex_texcoord0;\n");
    text +=
        (old ? "attribute " : "layout(location = 9) in ") + std::string("vec4 vertex_texcoord1;\n");
    for (int i = 0; i < 8; ++i)
        text += out + "vec4 v_texcoord" + std::to_string(i) + ";\n";
    text +=
        out + "vec4 v_color;\n" + out + "vec4 v_secondarycolor;\n" + out + "float v_fogcoord;\n";
    text += "void main() {\n    gl_Position = vertex_position;\n";
    text += "    v_texcoord0 = vertex_texcoord0;\n    v_texcoord1 = vertex_texcoord1;\n";
    for (int i = 2; i < 8; ++i)
        text += "    v_texcoord" + std::to_string(i) + " = vertex_position;\n";
    text += "    v_color = vertex_position;\n    v_secondarycolor = vertex_position;\n"
            "    v_fogcoord = vertex_position.x;\n}\n";
    return text;
}
