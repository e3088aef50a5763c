/*
 * Checks the arithmetic of form layout without opening a window, then the reading of text files
 * and the lookup of the program's folder. The layout tests set sizes and alignments first, call
 * Realign, and only then read the positions. The reading tests create real files in the temporary
 * directory, including kinds that a careless reader would never finish, and remove them at the
 * end.
 */
#include "base/FileBytes.h"
#include "platform/Platform.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

TEST(Forms, AlignedPanelsTakeTheirSidesAsTheToolkitPlacesThem) {
    TForm form;
    form.SetBounds(0, 0, 789, 555);
    // The window frame takes 8 pixels of the width and 34 of the height: 789 - 8 = 781 and 555 -
    // 34 = 521.
    ASSERT_EQ(form.ClientWidth(), 781);
    ASSERT_EQ(form.ClientHeight(), 521);
    auto* gl = form.Add<TPanel>();
    gl->SetBounds(0, 0, 640, 480);
    gl->GLSurface = true;
    auto* right = form.Add<TPanel>(); // created before the bottom one, still placed after it
    right->Align = TAlign::Right;
    right->Width = 141;
    auto* bottom = form.Add<TPanel>();
    bottom->Align = TAlign::Bottom;
    bottom->Height = 41;
    auto* button = bottom->Add<TButton>();
    button->SetBounds(8, 8, 100, 25);
    // Bottom panels are placed before right ones, whatever the order of creation. The bottom panel
    // takes the full width of 781 at 521 - 41 = 480; the right one gets the 480 rows left above
    // it, at 781 - 141 = 640.
    form.Realign();
    EXPECT_EQ((TRect{bottom->Left, bottom->Top, bottom->Width, bottom->Height}),
              (TRect{0, 480, 781, 41}));
    EXPECT_EQ((TRect{right->Left, right->Top, right->Width, right->Height}),
              (TRect{640, 0, 141, 480}));
    // Bounds in the form add the parent's offset: the button's 8 plus the panel's top of 480 gives
    // 488.
    EXPECT_EQ(button->BoundsInForm(), (TRect{8, 488, 100, 25}));
    // OpenGL counts rows from the bottom, so the viewport starts at 521 - 480 = 41.
    EXPECT_EQ(gl->GLViewport(), (TGLViewport{0, 41, 640, 480}));
    EXPECT_EQ(button->Form(), &form);
}

TEST(Forms, ToolbarAndClientPanelShareTheForm) {
    TForm form;
    form.SetBounds(192, 110, 649, 543);
    auto* bar = form.Add<TToolBar>();
    auto* open = bar->Add<TToolButton>();
    auto* gap = bar->Add<TToolButton>();
    gap->Style = TToolButtonStyle::Separator;
    auto* menu = bar->Add<TToolButton>();
    menu->Style = TToolButtonStyle::DropDown;
    auto* panel = form.Add<TPanel>();
    panel->Align = TAlign::Client;
    form.Realign(); // no frame drawn: the buttons are placed all the same, and can be clicked
    // Each button starts where the one before it ends: 23 for a plain button, then 8 for the
    // separator, so the drop-down starts at 31 and is 35 wide.
    EXPECT_EQ(open->BoundsInForm(), (TRect{0, 2, 23, 22}));
    EXPECT_EQ(gap->BoundsInForm(), (TRect{23, 2, 8, 22}));
    EXPECT_EQ(menu->BoundsInForm(), (TRect{31, 2, 35, 22}));
    EXPECT_EQ((TRect{panel->Left, panel->Top, panel->Width, panel->Height}),
              (TRect{0, 29, 641, 480}));
    EXPECT_EQ(bar->Width, 641);
    // The client area is 543 - 34 = 509 high and the bar takes 29, which leaves 480. The panel
    // reaches the bottom edge, so its viewport starts at row 0.
    EXPECT_EQ(panel->GLViewport(), (TGLViewport{0, 0, 641, 480}));
}

TEST(ReadLines, SplitsAtEveryLineEnd) {
    const std::string file =
        (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-lines.txt"))
            .string();
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // "\r\n" counts as one line end, while "\r\r" is two with an empty line between. A line end
    // closes a line and does not open another, so "\n" gives one empty line and an empty file
    // gives none.
    const Case cases[] = {
        {"stand\r\nrun\r\n", {"stand", "run"}},
        {"stand\nrun", {"stand", "run"}},
        {"a\rb\r\rc", {"a", "b", "", "c"}},
        {"", {}},
        {"\n", {""}},
    };
    for (const Case& c : cases) {
        // Binary mode keeps the line ends exactly as the case spells them.
        std::ofstream(file, std::ios::binary) << c.text;
        EXPECT_EQ(ReadLines(file), c.lines) << c.text;
    }
    std::filesystem::remove(file);
    try {
        ReadLines(file);
        FAIL();
    } catch (const EFOpenError& e) {
        // Searching backwards from position 0 tests for a prefix, so whatever follows the file
        // name in the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + file + "\".", 0), 0u);
    }
}

// No text file is read without bound, and a name that is no text file fails with the
// program's own message.
TEST(ReadLines, RefusesWhatNoTextFileIs) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-read-lines");
    std::filesystem::create_directories(folder / "folder.txt");
    const std::string limit = (folder / "limit.txt").string();
    std::ofstream(limit, std::ios::binary) << "x";
    std::filesystem::resize_file(limit, TextFileLimit); // sparse: zero bytes after the "x"
    const std::string over = (folder / "over.txt").string();
    std::ofstream(over, std::ios::binary) << "x";
    std::filesystem::resize_file(over, TextFileLimit + 1);
    const std::string endless = (folder / "endless.txt").string();
    // This device never ends and reports no size, so the bound has to hold during the read; a look
    // at the size beforehand would not stop it.
    std::filesystem::create_symlink("/dev/zero", endless);
    const std::string pipe = (folder / "pipe.txt").string();
    // Opening a pipe for reading normally blocks until a writer comes, which would hang the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    EXPECT_EQ(ReadLines(limit).size(), 1u) << "a file of exactly the bound is read";
    EXPECT_TRUE(ReadLines(pipe).empty()) << "a pipe nobody writes to is empty, not a wait";
    const struct {
        std::string File, Message;
    } refused[] = {
        {(folder / "folder.txt").string(), "Is a directory"},
        {over, "The file is larger than 16 MB"},
        {endless, "The file is larger than 16 MB"},
    };
    for (const auto& r : refused) {
        try {
            ReadLines(r.File);
            // ADD_FAILURE does not leave the test as FAIL would, so the other cases and the
            // cleanup still run.
            ADD_FAILURE() << r.File;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.what(), "Cannot read file \"" + r.File + "\". " + r.Message);
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(System, ProgramFolderIsTheExecutablesFolder) {
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The closing slash lets a file name be appended directly. This check depends on a file called
    // "platform_tests" lying in that folder.
    EXPECT_TRUE(std::filesystem::exists(folder + "platform_tests"));
}
