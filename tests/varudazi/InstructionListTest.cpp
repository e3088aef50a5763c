// Operand-text functions and register queries of the instruction list.
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Pins down by literal examples how operand text is taken apart and what an instruction is said to
// read and write. The operand tests work on plain strings; the instruction tests build a
// TARBCommand by hand or with ParseCommand, then query it or print it with CommandText. The tests
// share no state and need no order.
TEST(OperandText, Suffixes) {
    EXPECT_EQ(OperandSuffix("{0.5,0.5,0.5,0.5}"), "");
    EXPECT_EQ(OperandSuffix("{1,1,1,1}.w"), "w");
    EXPECT_EQ(OperandSuffix("program.local[3].xy"), "xy");
    EXPECT_EQ(OperandSuffix("state.matrix.mvp.row[0]"), "");
    EXPECT_EQ(OperandSuffix("vertex.color"), "");
    EXPECT_EQ(OperandBase("vertex.color"), "vertex.color");
    EXPECT_EQ(OperandBase("-temp0.xyzw"), "temp0");
    EXPECT_EQ(NormalizeSuffix("v.RGba"), "v.xyzw");
    EXPECT_EQ(NormalizeSuffix("state.light[0].diffuse"), "state.light[0].diffuse");
    EXPECT_EQ(FirstComponent("-a.zyxw"), "-a.z");
    EXPECT_EQ(FirstComponent("-a.zyx"), "-a.zyx.x"); // three letters in disorder are no suffix
    EXPECT_EQ(FirstComponent("a"), "a.x");
    // The operand's own suffix limits the request: xy holds y but not z. Without a suffix the
    // requested letters are kept in their order.
    EXPECT_EQ(MaskComponents("temp0.xy", "y"), "temp0.y");
    EXPECT_EQ(MaskComponents("temp0.xy", "z"), "");
    EXPECT_EQ(MaskComponents("temp0", "zx"), "temp0.zx");
}

TEST(OperandText, SwizzlesAndMasks) {
    // A source swizzle has one or four letters in free order, and the two alphabets may mix.
    for (const char* text : {"x", "rgba", "xgzw", "WZYX"})
        EXPECT_TRUE(IsSourceSwizzle(text)) << text;
    for (const char* text : {"xy", "xyz", "", "xyzwx", "q"})
        EXPECT_FALSE(IsSourceSwizzle(text)) << text;
    // A write mask is a subset of the components in rising order, possibly empty; yx is out of
    // order and xx repeats.
    for (const char* text : {"xzw", "rgb", "", "w", "XYZW"})
        EXPECT_TRUE(IsWriteMask(text)) << text;
    for (const char* text : {"yx", "xx", "xq", "xyzwx"})
        EXPECT_FALSE(IsWriteMask(text)) << text;
}

TEST(OperandText, NegateAndComposeSwizzle) {
    EXPECT_EQ(Negate("-a.x"), "a.x");
    EXPECT_EQ(Negate(" a.x"), "-a.x");
    // The outer swizzle picks from the inner one: lanes x and y of v.zwxy are z and w, so yx gives
    // wz. Two minus signs cancel.
    EXPECT_EQ(ComposeSwizzle("t.yx", "v.zwxy"), "v.wz");
    EXPECT_EQ(ComposeSwizzle("-t.x", "-v.yyyy"), "v.y");
    EXPECT_EQ(ComposeSwizzle("t", "-v.z"), "-v.zzzz");
}

TEST(InstructionList, QueriesAndLines) {
    TARBCommand mad{"MAD", "temp1.xy", "temp0.x", "-c", "{1,1,1,1}.w", nullptr};
    EXPECT_EQ(CommandText(mad), "MAD temp1.xy,temp0.x,-c,{1,1,1,1}.w;");
    EXPECT_EQ(CommandText({"KIL", "", "{-1,-1,-1,-1}", "", "", nullptr}), "KIL {-1,-1,-1,-1};");
    // The query's letter case and suffix do not matter here; ReadsComponents is the one that looks
    // at components.
    EXPECT_TRUE(ReadsRegister(mad, "TEMP0.y"));
    EXPECT_TRUE(ReadsRegister(mad, "c"));
    EXPECT_TRUE(ReadsComponents(mad, "temp0", "x"));
    EXPECT_FALSE(ReadsComponents(mad, "temp0", "y"));
    // A source without a suffix counts as reading all four components, although this instruction
    // writes only xy.
    EXPECT_TRUE(ReadsComponents(mad, "c", "w"));
    EXPECT_TRUE(WritesRegister(mad, "temp1"));
    EXPECT_FALSE(WritesRegister(mad, ""));
    EXPECT_FALSE(WritesAllComponents(mad, "temp1"));
    EXPECT_TRUE(WritesComponents(mad, "temp1", "y"));
    EXPECT_FALSE(WritesComponents(mad, "temp1", "z"));
    TARBCommand removed = mad;
    // An empty opcode marks a removed instruction: its operands are still in place, yet the
    // queries must answer no.
    removed.Opcode.clear();
    EXPECT_FALSE(ReadsRegister(removed, "temp0"));
    EXPECT_FALSE(ReadsComponents(removed, "temp0", "x"));
    EXPECT_FALSE(WritesRegister(removed, "temp1"));
    EXPECT_FALSE(WritesAllComponents(removed, "temp1"));
    EXPECT_FALSE(WritesComponents(removed, "temp1", "x"));
}

// An instruction read from its text is written back to the same text; commas inside braces
// belong to the constant, and KIL's one operand is a source.
TEST(InstructionList, ReadsInstructionText) {
    for (const char* text :
         {"MAD temp1.xy,temp0.x,-c,{1,1,1,1}.w;", "KIL {-1,-1,-1,-1};",
          "CMP d,-{0.5,0.5,0.5,0.5},p,state.matrix.mvp.row[0];", "MOV result.color,v;"})
        EXPECT_EQ(CommandText(ParseCommand(text)), text);
    TARBCommand kill = ParseCommand("KIL -t0.x");
    EXPECT_EQ(kill.Dest, "");
    EXPECT_EQ(kill.Src1, "-t0.x");
    TARBCommand select = ParseCommand("CMP d,c,{0,1,2,3},d");
    EXPECT_EQ(select.Src2, "{0,1,2,3}");
    EXPECT_EQ(select.Src3, "d");
}

// Lanes of component letters, in either alphabet and case; anything else names none.
TEST(OperandText, ComponentLanes) {
    // Lane bits are x = 1, y = 2, z = 4 and w = 8, so xw is 1 + 8 = 9.
    EXPECT_EQ(SuffixLanes("xw"), 0x9);
    EXPECT_EQ(SuffixLanes("RGBA"), AllLanes);
    EXPECT_EQ(SuffixLanes("zq"), 0x4);
    EXPECT_EQ(SuffixLanes(""), 0);
    EXPECT_EQ(ComponentLane('b'), 2);
    EXPECT_EQ(ComponentLane('.'), -1);
}

} // namespace
