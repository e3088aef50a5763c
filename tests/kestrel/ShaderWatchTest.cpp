// The shader watch: edits are reported once, files missing for a moment are no edits.
#include "kestrel/ShaderWatch.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs a TShaderWatch over two real files and checks which indices Changed returns after edits, a
// removal and rewrites. Each check builds on what the watch kept from the one before, so the order
// of the steps matters.
void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST(ShaderWatch, ReportsEachEditOnce) {
    const fs::path dir =
        fs::temp_directory_path() / ("kestrel_shaderwatch_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write(dir / "a.txt", "one");
    Write(dir / "b.txt", "two");
    TShaderWatch watch({dir / "a.txt", dir / "b.txt"});
    EXPECT_TRUE(watch.Changed().empty());

    Write(dir / "b.txt", "two, edited");
    EXPECT_EQ(watch.Changed(), std::vector<size_t>{1});
    EXPECT_TRUE(watch.Changed().empty());

    fs::remove(dir / "a.txt"); // an editor replacing the file
    EXPECT_TRUE(watch.Changed().empty());
    // Back with the text it had before the removal, so still no edit.
    Write(dir / "a.txt", "one");
    EXPECT_TRUE(watch.Changed().empty());
    Write(dir / "a.txt", "one, edited");
    // The starting text again, but it differs from the edit last reported, so index 1 is due once
    // more.
    Write(dir / "b.txt", "two");
    EXPECT_EQ(watch.Changed(), (std::vector<size_t>{0, 1}));
    fs::remove_all(dir);
}

} // namespace
