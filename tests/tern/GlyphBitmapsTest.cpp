// The glyph images of glFont without OpenGL: the ANSI code page, the face fontconfig matches,
// and how FreeType's images are laid out for glBitmap.
#include "tern/GlyphBitmaps.h"
#include "TextMask.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Windows1252, CodesMapToTheirCharacters) {
    const struct {
        uint8_t Code;
        char32_t Character;
    } cases[] = {
        {0x00, 0x00},   {0x41, U'A'}, {0x7F, 0x7F}, {0x80, 0x20AC}, {0x81, 0x81},   {0x8A, 0x0160},
        {0x8D, 0x8D},   {0x8F, 0x8F}, {0x90, 0x90}, {0x92, 0x2019}, {0x99, 0x2122}, {0x9D, 0x9D},
        {0x9F, 0x0178}, {0xA0, 0xA0}, {0xE9, 0xE9}, {0xFF, 0xFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Windows1252ToUnicode(c.Code), c.Character) << "code " << int(c.Code);
}

TEST(MatchFontFace, ArialIsAMetricCompatibleBoldFace) {
    const TFontFace face = MatchFontFace("Arial", true);
    EXPECT_EQ(face.Name, "Arial");
    EXPECT_EQ(face.Family, "Liberation Sans");
    EXPECT_NE(face.File.find("LiberationSans-Bold"), std::string::npos) << face.File;
    EXPECT_FALSE(face.Embolden);
}

TEST(MatchFontFace, UnknownNameFallsBackToTheDefaultSansFace) {
    const TFontFace face = MatchFontFace("No Such Face At All", true);
    EXPECT_EQ(face.Name, "No Such Face At All");
    EXPECT_EQ(face.File, MatchFontFace("sans-serif", true).File);
}

TEST(MatchFontFace, NoFontAtAllIsAnErrorNamingTheFace) {
    FcConfig* empty = FcConfigCreate(); // knows no font
    try {
        MatchFontFace("Arial", true, empty);
        ADD_FAILURE() << "no error";
    } catch (const EFontError& e) {
        EXPECT_STREQ(e.what(), "No font for the face \"Arial\".");
    }
    FcConfigDestroy(empty);
}

// fontconfig reads its configuration file whole and waits on a FIFO: a file named by
// FONTCONFIG_FILE that is a device, a FIFO or larger than the bound is refused before fontconfig
// sees it, at once; a small one is used. Each case runs in a child process of its own (fontconfig
// reads its configuration once per process), which a stuck or growing read would not leave
// within the alarm.
TEST(MatchFontFace, FontConfigurationThatCannotBeReadSafelyIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    namespace fs = std::filesystem;
    // The child runs this test afresh in a process of its own: it finds the files made here
    // through the environment it inherits.
    const char* inherited = std::getenv("TERN_FONT_CONFIGURATIONS");
    const fs::path dir =
        inherited ? fs::path(inherited)
                  : fs::temp_directory_path() / ("tern-fc-" + std::to_string(::getpid()));
    const fs::path fifo = dir / "fifo.conf", sparse = dir / "sparse.conf", good = dir / "good.conf";
    if (!inherited) {
        fs::create_directories(dir);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::ofstream{sparse};
        fs::resize_file(sparse, 2ll << 30); // 2 GB of nothing
        std::ofstream(good) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                               "<include>/etc/fonts/fonts.conf</include>\n</fontconfig>\n";
        ::setenv("TERN_FONT_CONFIGURATIONS", dir.c_str(), 1);
    }
    const auto match = [](const std::map<std::string, std::string>& environment) {
        ::alarm(20);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        try {
            std::fprintf(stderr, "family=%s\n", MatchFontFace("Arial", true).Family.c_str());
        } catch (const EFontError& e) {
            std::fprintf(stderr, "error=%s\n", e.what());
        }
        std::_Exit(0);
    };
    const std::string refused = "error=No font for the face \"Arial\": the font configuration ";
    const struct {
        std::map<std::string, std::string> Environment;
        std::string Output;
    } cases[] = {
        {{{"FONTCONFIG_FILE", "/dev/zero"}}, refused + "/dev/zero is not a file\\.\n"},
        {{{"FONTCONFIG_FILE", fifo.string()}}, refused + fifo.string() + " is not a file\\.\n"},
        {{{"FONTCONFIG_FILE", sparse.string()}},
         refused + sparse.string() + " is larger than 1 MB\\.\n"},
        // A relative name is looked for in the folders of FONTCONFIG_PATH.
        {{{"FONTCONFIG_FILE", "sparse.conf"}, {"FONTCONFIG_PATH", dir.string()}},
         refused + sparse.string() + " is larger than 1 MB\\.\n"},
        {{{"FONTCONFIG_FILE", good.string()}}, "family=Liberation Sans\n"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(match(c.Environment), ::testing::ExitedWithCode(0), c.Output)
            << c.Environment.begin()->second;
    fs::remove_all(dir);
    ::unsetenv("TERN_FONT_CONFIGURATIONS");
}

TEST(RasterizeFont, FileThatIsNoFontIsAnErrorNamingTheFace) {
    const auto junk = std::filesystem::temp_directory_path() /
                      ("tern-not-a-font-" + std::to_string(::getpid()) + ".ttf");
    std::ofstream(junk) << "not a font";
    for (const std::string& file : {junk.string(), std::string("/nonexistent/font.ttf")}) {
        TFontFace face;
        face.Name = "Arial";
        face.File = file;
        try {
            RasterizeFont(face, 11);
            ADD_FAILURE() << file << ": no error";
        } catch (const EFontError& e) {
            EXPECT_NE(std::string(e.what()).find("\"Arial\""), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove(junk);
}

// Lowest and highest lit rows of a glyph, relative to its baseline.
struct TRows {
    int Bottom, Top;
};
TRows LitRows(const TGlyphBitmap& g) {
    TRows rows{1000, -1000};
    for (int y = 0; y < g.Height; ++y)
        for (int x = 0; x < g.Width; ++x)
            if (g.Pixel(x, y)) {
                rows.Bottom = std::min(rows.Bottom, y - static_cast<int>(g.YOrig));
                rows.Top = std::max(rows.Top, y - static_cast<int>(g.YOrig));
            }
    return rows;
}

int LitCount(const TGlyphBitmap& g) {
    int count = 0;
    for (int y = 0; y < g.Height; ++y)
        for (int x = 0; x < g.Width; ++x)
            count += g.Pixel(x, y);
    return count;
}

TEST(RasterizeFont, GlyphsStandOnTheBaselineAtElevenPixels) {
    const TFontBitmaps& font = ArialBold11();
    const TGlyphBitmap& H = font.Glyphs['H'];
    // Capitals are about three quarters of the em high and sit on the baseline.
    EXPECT_EQ(LitRows(H).Bottom, 0);
    EXPECT_GE(LitRows(H).Top + 1, 7);
    EXPECT_LE(LitRows(H).Top + 1, 9);
    EXPECT_LT(LitRows(font.Glyphs['g']).Bottom, 0); // a descender
    // Rows run bottom up: the bar of a T is its top row.
    const TGlyphBitmap& T = font.Glyphs['T'];
    int topRow = 0, bottomRow = 0;
    for (int x = 0; x < T.Width; ++x) {
        topRow += T.Pixel(x, T.Height - 1);
        bottomRow += T.Pixel(x, 0);
    }
    EXPECT_GT(topRow, bottomRow);
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_GT(font.Glyphs[static_cast<uint8_t>(c)].XMove, 3) << c;
}

TEST(RasterizeFont, SpaceOnlyAdvancesAndHighCodesAreTheirAnsiCharacters) {
    const TFontBitmaps& font = ArialBold11();
    EXPECT_EQ(LitCount(font.Glyphs[' ']), 0);
    EXPECT_GT(font.Glyphs[' '].XMove, 0);
    // e-acute is the e with an accent above it: the same advance, lit higher up.
    const TGlyphBitmap &e = font.Glyphs['e'], &eAcute = font.Glyphs[0xE9];
    EXPECT_EQ(eAcute.XMove, e.XMove);
    EXPECT_EQ(LitRows(eAcute).Bottom, LitRows(e).Bottom);
    EXPECT_GT(LitRows(eAcute).Top, LitRows(e).Top + 1);
    EXPECT_GT(LitCount(eAcute), LitCount(e));
    EXPECT_GT(LitCount(font.Glyphs[0x80]), 0); // the euro sign
}

TEST(RasterizeFont, BoldFaceIsHeavierThanTheRegularOne) {
    const TFontBitmaps regular = RasterizeFont(MatchFontFace("Arial", false), 11);
    int bold = 0, plain = 0;
    for (char c : std::string("Hello world 12:34:56")) {
        bold += LitCount(ArialBold11().Glyphs[static_cast<uint8_t>(c)]);
        plain += LitCount(regular.Glyphs[static_cast<uint8_t>(c)]);
    }
    EXPECT_GT(bold, plain);
}

} // namespace
