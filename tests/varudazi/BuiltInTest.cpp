// The built-in functions by name: each is known in any case and takes exactly its number of
// arguments, one more or one less being refused.
#include "OutputCases.h"
#include "TestSupport.h"

#include <cctype>

#include <gtest/gtest.h>

namespace {

struct TBuiltInCase {
    const char* Name;
    int ArgCount;
};

const TBuiltInCase BuiltInCases[] = {
    {"min", 2},        {"max", 2},         {"abs", 1},         {"cross", 2},   {"dot", 2},
    {"dot3", 2},       {"dot4", 2},        {"doth", 2},        {"floor", 1},   {"frac", 1},
    {"exp2", 1},       {"log2", 1},        {"rsq", 1},         {"rsqrt", 1},   {"power", 2},
    {"rcp", 1},        {"sqr", 1},         {"sqrt", 1},        {"length", 1},  {"sqrlength", 1},
    {"invlength", 1},  {"dist", 2},        {"sqrdist", 2},     {"invdist", 2}, {"normalize", 1},
    {"mad", 3},        {"msb", 3},         {"sat", 1},         {"clamp", 3},   {"reflect", 2},
    {"lightatten", 2}, {"matrixmult3", 2}, {"matrixmult4", 2}, {"vector", 4},
};

// A program assigning a call of the built-in with count arguments, its name in upper case; a
// matrix product's first argument is the modelview matrix.
std::string CallProgram(const std::string& name, int count) {
    std::string call;
    for (char c : name)
        call += char(std::toupper(static_cast<unsigned char>(c)));
    call += "(";
    for (int i = 0; i < count; ++i) {
        bool matrix = i == 0 && name.compare(0, 10, "matrixmult") == 0;
        call += (i ? ", " : "") + std::string(matrix ? "state.matrix.modelview" : "v");
    }
    return Vertex("var v: vec4;\nbegin v := " + call + "); end.");
}

TEST(CompilerBuiltIns, KnownInAnyCaseWithExactlyTheirArgumentCount) {
    for (const TBuiltInCase& c : BuiltInCases) {
        TCompiled compiled = CompileText(CallProgram(c.Name, c.ArgCount));
        EXPECT_EQ(compiled.Error, "") << c.Name;
        EXPECT_NE(compiled.Output, "") << c.Name;
        for (int count : {c.ArgCount - 1, c.ArgCount + 1})
            EXPECT_EQ(CompileText(CallProgram(c.Name, count)).Error,
                      "[Error] Line 4:Invalid parameter count")
                << c.Name << " with " << count << " arguments";
    }
}

} // namespace
