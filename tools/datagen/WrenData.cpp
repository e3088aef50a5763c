// Demo data of wren. Nothing to generate yet.
#include "Generators.h"

void GenerateWrenData(const std::filesystem::path&) {}
