#include "kestrel/ShaderWatch.h"

#include "base/FileBytes.h"

#include <optional>

namespace {

// The file's text; nothing while it cannot be opened. A file that cannot be read whole (larger
// than a text file may be) counts as a text of its own, so that the change is noticed and the
// reload reports why.
std::optional<std::string> ReadText(const std::filesystem::path& file) {
    const TFileBytes read = ReadFileBytes(file.string(), TextFileLimit);
    if (read.Result == TFileRead::CannotOpen) return std::nullopt;
    if (!read.Ok()) return std::string(1, '\0') + read.Message(file.string());
    return std::string(read.Bytes.begin(), read.Bytes.end());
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
