// Fuzz target of the shader compiler: any input either compiles or raises ESyntaxError; any
// other exception, a crash or a hang is a finding.
#include "varudazi/varudazi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> defines = {"FUZZ"};
    TParamList params;
    TMessageList messages;
    std::string output;
    try {
        CompileShader(source, &params, &messages, &defines, output);
    } catch (const ESyntaxError&) {
    }
    return 0;
}
