/*
 * Keeps images in one process-wide map whose keys are upper-cased, so registration and lookup
 * agree whatever the letter case.
 */
#include "render/TextureResources.h"

#include "base/Text.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

using TKey = std::pair<std::string, std::string>;

std::map<TKey, std::vector<uint8_t>>& Table() {
    // Built on first use, so an image can be registered even while other globals are still being
    // initialised.
    static std::map<TKey, std::vector<uint8_t>> images;
    return images;
}

TKey Key(const std::string& name, const std::string& type) {
    return {UpperCase(type), UpperCase(name)};
}

} // namespace

void RegisterTextureResource(const std::string& name, const std::string& type,
                             std::span<const uint8_t> bytes) {
    // The bytes are copied, so the caller's buffer need not outlive the call.
    Table()[Key(name, type)] = std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ClearTextureResources() {
    Table().clear();
}

std::optional<std::vector<uint8_t>> FindTextureResource(const std::string& name,
                                                        const std::string& type) {
    const auto found = Table().find(Key(name, type));
    if (found == Table().end()) return std::nullopt;
    return found->second;
}
