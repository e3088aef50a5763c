// The program's compiled-in images, standing for the image resources of the program's module.
// The table is empty unless the program registers images. Names and types are matched ignoring
// letter case, as resource names are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Adds (or replaces) the image `name` of type `type` ("BMP", "JPEG" or "TGA").
void RegisterTextureResource(const std::string& name, const std::string& type,
                             std::span<const uint8_t> bytes);
// Empties the table.
void ClearTextureResources();
// The bytes of the image, or nothing when the table has no such image.
std::optional<std::vector<uint8_t>> FindTextureResource(const std::string& name,
                                                        const std::string& type);
