// Helpers of the shader compiler tests: compiling a source string, and the example corpus.
#pragma once

#include "base/FileBytes.h"
#include "varudazi/varudazi.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

struct TCompiled {
    std::string Output; // program text, CR LF line endings
    std::string Error;  // ESyntaxError message, empty on success
    TMessageList Messages;
    TParamList Params;
};

// Compiles source whose lines are separated by "\n"; lines are joined with CR LF as the
// application reads shader files.
inline TCompiled CompileText(const std::string& source, std::vector<std::string> defines = {}) {
    std::string text;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);)
        text += line + "\r\n";
    TCompiled result;
    try {
        CompileShader(text, &result.Params, &result.Messages, &defines, result.Output);
    } catch (const ESyntaxError& error) {
        result.Error = error.what();
    }
    return result;
}

// The program text with "\n" line endings, for readable expectations.
inline std::string Lines(const std::string& output) {
    std::string text;
    for (size_t i = 0; i < output.size(); ++i)
        if (!(output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n'))
            text += output[i];
    return text;
}

inline std::vector<std::filesystem::path> ExamplePrograms() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VARUDAZI_EXAMPLES))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    return ReadFileText(path.string());
}
