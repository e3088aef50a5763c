// A file named on the command line: as given when it exists from the current folder, else
// beside the program.
#include "base/DataFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds a scratch tree with two sibling folders and makes "here" the current one, so relative
// names resolve there while the test passes "program" in explicitly as the fallback.
class DataFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("datafiles_test_" + std::to_string(::getpid()));
        // A process id can recur, so a tree left by an earlier run is cleared first; a missing one
        // is no error.
        fs::remove_all(Root);
        fs::create_directories(Root / "program" / "models");
        fs::create_directories(Root / "here" / "models");
        Saved = fs::current_path();
        fs::current_path(Root / "here");
    }
    void TearDown() override {
        // The current folder is shared by the whole process, so it is put back before its tree is
        // deleted.
        fs::current_path(Saved);
        fs::remove_all(Root);
    }
    // The temporary stream closes at the semicolon, so the one-byte file exists on return; its
    // folder must already exist.
    static void Touch(const fs::path& file) { std::ofstream(file).put('x'); }

    fs::path Root, Saved;
};

TEST_F(DataFiles, TheCurrentFolderWinsThenTheProgramsFolder) {
    // "here/models" stays empty, so a matching folder without the file must not count as found.
    Touch(Root / "program" / "models" / "Heron.uc");
    Touch(Root / "program" / "both.uc");
    Touch(Root / "here" / "both.uc");
    Touch(Root / "program" / "absolute.uc");
    const std::string program = (Root / "program").string() + "/";
    const std::string absolute = (Root / "program" / "absolute.uc").string();
    const struct {
        std::string Name, Found;
    } cases[] = {
        {"models/Heron.uc", program + "models/Heron.uc"}, // only beside the program
        {"both.uc", "both.uc"},                           // here first
        {"models/missing.uc", "models/missing.uc"},       // nowhere: as given
        {absolute, absolute},
        {(Root / "here" / "gone.uc").string(), (Root / "here" / "gone.uc").string()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindCommandLineFile(c.Name, program), c.Found) << c.Name;
}

} // namespace
