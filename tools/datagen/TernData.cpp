// Demo data of tern. Nothing to generate yet.
#include "Generators.h"

void GenerateTernData(const std::filesystem::path&) {}
