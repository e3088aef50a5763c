// Watches shader source files for edits: each check compares every file's text with the text
// seen last, so an edit is noticed whatever the file system's time resolution. A file that is
// missing for a moment (an editor replacing it) counts as unchanged until it is back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TShaderWatch {
  public:
    TShaderWatch() = default;
    explicit TShaderWatch(std::vector<std::filesystem::path> files);

    // The positions, in the list given, of the files whose text differs from the text seen at
    // the last check (or at construction); their new texts become the texts seen.
    std::vector<size_t> Changed();

  private:
    struct TWatched {
        std::filesystem::path File;
        bool Read = false;
        std::string Text;
    };
    std::vector<TWatched> Files;
};
