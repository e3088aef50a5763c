#include "render/TextureResources.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace {

using TKey = std::pair<std::string, std::string>;

std::map<TKey, std::vector<uint8_t>>& table() {
    static std::map<TKey, std::vector<uint8_t>> images;
    return images;
}

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

TKey key(const std::string& name, const std::string& type) {
    return {upperCase(type), upperCase(name)};
}

} // namespace

void RegisterTextureResource(const std::string& name, const std::string& type,
                             std::span<const uint8_t> bytes) {
    table()[key(name, type)] = std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ClearTextureResources() {
    table().clear();
}

std::optional<std::vector<uint8_t>> FindTextureResource(const std::string& name,
                                                        const std::string& type) {
    const auto found = table().find(key(name, type));
    if (found == table().end()) return std::nullopt;
    return found->second;
}
