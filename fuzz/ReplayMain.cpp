// Runs a fuzz target over every file of the corpus folders (or files) given on the command line,
// so that CI replays the corpus without libFuzzer.
#include "base/FileBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void RunFile(const std::filesystem::path& file) {
    // No input of the corpus comes near this; a larger file is not one of its inputs.
    const TFileBytes read = ReadFileBytes(file.string(), uint64_t{64} << 20);
    if (!read.Ok()) {
        std::fprintf(stderr, "%s\n", read.Message(file.string()).c_str());
        std::exit(1);
    }
    const std::vector<uint8_t>& bytes = read.Bytes;
    // In a block of exactly its size, as libFuzzer gives it: the sanitizer build then sees any
    // read past the input, which a vector's spare capacity would hide.
    const auto exact = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), bytes.size());
}

int main(int argc, char** argv) {
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) {
                    RunFile(entry.path());
                    ++count;
                }
        } else if (std::filesystem::exists(arg)) {
            RunFile(arg);
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
