#include "kestrel/ShaderWatch.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace {

std::optional<std::string> ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TShaderWatch::TShaderWatch(std::vector<std::filesystem::path> files) {
    for (auto& file : files) {
        TWatched watched;
        watched.File = std::move(file);
        if (auto text = ReadText(watched.File)) {
            watched.Read = true;
            watched.Text = std::move(*text);
        }
        Files.push_back(std::move(watched));
    }
}

std::vector<size_t> TShaderWatch::Changed() {
    std::vector<size_t> changed;
    for (size_t i = 0; i < Files.size(); ++i) {
        auto text = ReadText(Files[i].File);
        if (!text || (Files[i].Read && *text == Files[i].Text)) continue;
        Files[i].Read = true;
        Files[i].Text = std::move(*text);
        changed.push_back(i);
    }
    return changed;
}
