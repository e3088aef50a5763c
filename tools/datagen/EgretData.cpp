// Demo data of egret. Nothing to generate yet.
#include "Generators.h"

void GenerateEgretData(const std::filesystem::path&) {}
