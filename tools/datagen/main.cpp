// datagen PROGRAM FOLDER: writes PROGRAM's demo data below FOLDER.
#include "Generators.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {
// Pairs a command-line program name with the function that writes its data, so a new generator
// needs only a row in the table below.
struct TGenerator {
    const char* Program;
    void (*Generate)(const std::filesystem::path&);
};
const TGenerator Generators[] = {
    {"kestrel", GenerateKestrelData}, {"heron", GenerateHeronData}, {"plover", GeneratePloverData},
    {"wren", GenerateWrenData},       {"egret", GenerateEgretData}, {"tern", GenerateTernData},
};
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: datagen PROGRAM FOLDER\n");
        return 2;
    }
    // Names are compared byte for byte, so "Wren" finds nothing and ends in exit status 2, like a
    // wrong argument count; status 1 means that a generator was found but threw.
    for (const TGenerator& g : Generators)
        if (std::strcmp(g.Program, argv[1]) == 0) {
            try {
                g.Generate(argv[2]);
                return 0;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "datagen %s: %s\n", argv[1], e.what());
                return 1;
            }
        }
    std::fprintf(stderr, "datagen: no generator for %s\n", argv[1]);
    return 2;
}
