// One generator per program: each writes that program's demo data below the given folder
// (the folder of the executables), deterministically from fixed seeds.
#pragma once

#include <filesystem>

void GenerateKestrelData(const std::filesystem::path& binDir);
void GenerateHeronData(const std::filesystem::path& binDir);
void GeneratePloverData(const std::filesystem::path& binDir);
void GenerateWrenData(const std::filesystem::path& binDir);
void GenerateEgretData(const std::filesystem::path& binDir);
void GenerateTernData(const std::filesystem::path& binDir);
