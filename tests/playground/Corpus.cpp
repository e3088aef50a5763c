// playground_corpus FOLDER: writes the programs every compiler target is tested on (the example
// shaders, kestrel's two, the exact-output tests' programs and a few random ones), one file
// each, for the test that compares the browser's compiler with the command-line tool.
#include "../varudazi/TargetPrograms.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: playground_corpus FOLDER\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    int number = 0;
    for (const TNamedProgram& program : TargetPrograms(4)) {
        std::string name;
        for (char c : program.Name)
            name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ? c : '-';
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%03d-", number++);
        std::ofstream file(folder / (prefix + name), std::ios::binary);
        file << program.Source;
        if (!file) {
            std::fprintf(stderr, "playground_corpus: cannot write %s\n", name.c_str());
            return 2;
        }
    }
    return 0;
}
