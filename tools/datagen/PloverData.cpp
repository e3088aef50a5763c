// Demo data of plover. Nothing to generate yet.
#include "Generators.h"

void GeneratePloverData(const std::filesystem::path&) {}
