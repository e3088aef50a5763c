// Demo data of kestrel. Nothing to generate yet.
#include "Generators.h"

void GenerateKestrelData(const std::filesystem::path&) {}
