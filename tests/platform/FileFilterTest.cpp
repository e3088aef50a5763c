/*
 * Pins down the text rules behind an open-file dialog (filter strings, wildcard masks, default
 * extensions), then the folder listing and the browser that apply them. The rules are checked on
 * plain strings; the listing and browser tests run on a real folder tree that is built before each
 * test and deleted after it. The last test has a hook answer the dialog in place of a user, and
 * that hook stays set between calls until it is cleared.
 */
#include "platform/FileFilter.h"
#include "platform/Dialogs.h"
#include "platform/FileBrowser.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

TEST(FileFilter, ParsesDescriptionAndMaskPairs) {
    // Pieces between bars alternate between description and masks. These five pieces give two full
    // pairs and a lone "Trailing", which still becomes a filter, with the mask "*". The blank
    // after the semicolon is not part of "*.tga".
    const auto filters = ParseFilter("Texture|*.jpg; *.tga|All files|*.*|Trailing");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].Description, "Texture");
    EXPECT_EQ(filters[0].Masks, (std::vector<std::string>{"*.jpg", "*.tga"}));
    EXPECT_EQ(filters[1].Masks, (std::vector<std::string>{"*.*"}));
    EXPECT_EQ(filters[2].Description, "Trailing");
    EXPECT_EQ(filters[2].Masks, (std::vector<std::string>{"*"}));
    EXPECT_TRUE(ParseFilter("").empty());
}

TEST(FileFilter, MatchesMasksIgnoringCase) {
    struct Case {
        const char *name, *mask;
        bool match;
    };
    // "*.*" also takes "noext", so it means every name and not "has a dot". A star may stand for
    // nothing, but each letter of the mask uses up one of the name: "*a*a*a*" takes "aaa" and
    // refuses "aa".
    const Case cases[] = {
        {"Soldier.uc", "*.uc", true},
        {"SOLDIER.UC", "*.uc", true},
        {"soldier.uc.bak", "*.uc", false},
        {"soldier.u", "*.uc", false},
        {"tris.md2", "*.md2", true},
        {"anything", "*.*", true},
        {"noext", "*.*", true},
        {"a.b", "?.b", true},
        {"ab.b", "?.b", false},
        {"lower.md3", "*er.md3", true},
        {"x.tga", "*.jpg", false},
        {"", "*", true},
        {"aaa", "*a*a*a*", true},
        {"aa", "*a*a*a*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " vs " << c.mask;
    EXPECT_TRUE(MatchesAnyMask("skin.TGA", {"*.jpg", "*.tga"}));
    // An empty mask list restricts nothing, unlike a list in which no mask fits.
    EXPECT_TRUE(MatchesAnyMask("x", {}));
}

TEST(FileFilter, DefaultExtensionIsAppendedOnlyToBareNames) {
    struct Case {
        const char *name, *ext, *result;
    };
    // The extension may be given as "uc", ".uc" or "*.md3". The dot in the folder "/m.d" does not
    // count as an extension of the name, and "" or "*.*" names none to append.
    const Case cases[] = {
        {"/m/Soldier", "uc", "/m/Soldier.uc"},     {"/m/Soldier", ".uc", "/m/Soldier.uc"},
        {"/m/Soldier", "*.md3", "/m/Soldier.md3"}, {"/m/Soldier.uc", "md2", "/m/Soldier.uc"},
        {"/m.d/Soldier", "uc", "/m.d/Soldier.uc"}, {"/m/Soldier", "", "/m/Soldier"},
        {"/m/Soldier", "*.*", "/m/Soldier"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyDefaultExt(c.name, c.ext), c.result) << c.name;
}

class FolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart; the removal below
        // clears what an earlier run with the same id may have left.
        root = fs::temp_directory_path() / ("platform-folder-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "models");
        fs::create_directories(root / "Skins");
        fs::create_directories(root / ".cache");
        // Each temporary stream closes at the end of its statement, so the file is complete before
        // a test lists the folder.
        for (const char* name : {"b.uc", "A.UC", "c.jpg", "d.tga", "readme.txt", ".hidden.uc"})
            std::ofstream(root / name) << "x";
    }
    void TearDown() override { fs::remove_all(root); }
    static std::vector<std::string> names(const std::vector<TFolderEntry>& entries) {
        std::vector<std::string> list;
        for (const auto& e : entries)
            list.push_back((e.Folder ? "/" : "") + e.Name);
        return list;
    }
    fs::path root;
};

TEST_F(FolderTest, ListsVisibleFoldersFirstThenMatchingFilesSortedIgnoringCase) {
    // "models" before "Skins" shows that case is ignored: by byte value the capital S would come
    // first. Folders are listed whatever the masks say.
    EXPECT_EQ(names(ListFolder(root.string(), {"*.uc"})),
              (std::vector<std::string>{"/models", "/Skins", "A.UC", "b.uc"}));
    EXPECT_EQ(names(ListFolder(root.string(), {"*.jpg", "*.tga"})),
              (std::vector<std::string>{"/models", "/Skins", "c.jpg", "d.tga"}));
    // Without masks, two folders and five files are listed; ".cache" and ".hidden.uc" are left
    // out.
    EXPECT_EQ(ListFolder(root.string(), {}).size(), 7u);
    EXPECT_TRUE(ListFolder((root / "missing").string(), {"*"}).empty());
}

TEST_F(FolderTest, BrowserEntersFoldersAndAnswersWithDefaultExtension) {
    TOpenDialog dialog;
    dialog.Filter = "UnrealScript (*.uc)|*.uc|Images|*.jpg;*.tga";
    dialog.DefaultExt = "uc";
    dialog.InitialDir = root.string();
    // The dialog must be filled in before this: the constructor already lists InitialDir through
    // the first filter.
    TFileBrowser browser(dialog);
    EXPECT_EQ(names(browser.Entries),
              (std::vector<std::string>{"/models", "/Skins", "A.UC", "b.uc"}));
    browser.SetFilter(1);
    EXPECT_EQ(names(browser.Entries),
              (std::vector<std::string>{"/models", "/Skins", "c.jpg", "d.tga"}));

    // Choosing a folder moves into it and leaves the browser open. "Soldier" then matches nothing
    // in the empty folder, so it is taken as a new file name and gets DefaultExt.
    browser.Choose("models");
    EXPECT_FALSE(browser.Done);
    EXPECT_EQ(fs::path(browser.Folder), root / "models");
    browser.Choose("Soldier");
    EXPECT_TRUE(browser.Done);
    EXPECT_TRUE(browser.Accepted);
    EXPECT_EQ(browser.Result, (root / "models" / "Soldier.uc").string());
}

TEST_F(FolderTest, BrowserStartsWithAValidFilterAndCancels) {
    TOpenDialog dialog;
    dialog.Filter = "Quake2-Modelfile|*.md2";
    dialog.FilterIndex = 7; // out of range: the first filter
    dialog.InitialDir = root.string();
    TFileBrowser browser(dialog);
    EXPECT_EQ(browser.FilterIndex, 0);
    browser.Cancel();
    // Done says that the browser has finished, Accepted whether it finished with an answer;
    // cancelling sets only the first.
    EXPECT_TRUE(browser.Done);
    EXPECT_FALSE(browser.Accepted);
}

TEST(OpenDialog, HookAnswersWithoutAUser) {
    SetOpenDialogHook([](TOpenDialog& d) {
        EXPECT_EQ(d.Title, "Select Unrelascript for Mesh");
        d.FileName = "/models/Soldier.uc";
        return true;
    });
    TOpenDialog dialog;
    dialog.Title = "Select Unrelascript for Mesh";
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/models/Soldier.uc");
    SetOpenDialogHook([](TOpenDialog&) { return false; });
    EXPECT_FALSE(dialog.Execute());
    // Without this the hook would go on answering dialogs in later tests of the same process.
    SetOpenDialogHook(nullptr);
}
