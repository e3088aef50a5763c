// Demo data of heron. Nothing to generate yet.
#include "Generators.h"

void GenerateHeronData(const std::filesystem::path&) {}
