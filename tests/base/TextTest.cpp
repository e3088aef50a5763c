// The shared text helpers: case folding touches ASCII letters only, whatever the locale, and the
// two trims differ in what they take for a blank.
#include "base/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, CaseFoldingTouchesAsciiLettersOnly) {
    const struct {
        std::string Text, Lower, Upper;
    } cases[] = {
        {"", "", ""},
        {"Tris.MD2", "tris.md2", "TRIS.MD2"},
        {"@[`{", "@[`{", "@[`{"}, // the neighbours of the letter ranges
        {"\xC3\x84pfel \xE4", "\xC3\x84pfel \xE4", "\xC3\x84PFEL \xE4"},
        {std::string("a\0B", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LowerCase(c.Text), c.Lower) << c.Text;
        EXPECT_EQ(UpperCase(c.Text), c.Upper) << c.Text;
    }
}

TEST(Text, ComparisonsIgnoreAsciiCaseOnly) {
    const struct {
        const char *A, *B;
        bool Same, Less;
    } cases[] = {
        {"GL_ARB_vertex_program", "gl_arb_VERTEX_program", true, false},
        {"abc", "abcd", false, true},
        {"ABCD", "abc", false, false},
        {"Zebra", "apple", false, false},
        {"apple", "Zebra", false, true},
        {"@", "`", false, true},       // not letters: compared as they are
        {"\xC4", "\xE4", false, true}, // other bytes: compared as they are
        {"", "", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameText(c.A, c.B), c.Same) << c.A << " / " << c.B;
        EXPECT_EQ(LessText(c.A, c.B), c.Less) << c.A << " / " << c.B;
    }
}

TEST(Text, TrimTakesEveryControlCharacterForABlankTrimBlanksOnlySpaces) {
    const struct {
        std::string Text, Trimmed, BlanksTrimmed, BlanksSkipped;
    } cases[] = {
        {"  42  ", "42", "42", "42  "},
        {"\t\r\n 7 \x01", "7", "\t\r\n 7 \x01", "\t\r\n 7 \x01"},
        {" a b ", "a b", "a b", "a b "},
        {"    ", "", "", ""},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"}, // bytes above 127 stay
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(c.Text), c.Trimmed) << c.Text;
        EXPECT_EQ(TrimBlanks(c.Text), c.BlanksTrimmed) << c.Text;
        EXPECT_EQ(SkipBlanks(c.Text), c.BlanksSkipped) << c.Text;
    }
}

TEST(Text, ConversionMessagesQuoteTheTextAsGiven) {
    EXPECT_EQ(NotAnIntegerMessage(" 1x "), "' 1x ' is not a valid integer value");
    EXPECT_EQ(NotAFloatMessage(""), "'' is not a valid floating point value");
}

} // namespace
