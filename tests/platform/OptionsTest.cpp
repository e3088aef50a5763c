#include "platform/Options.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {
TOptions parse(std::vector<const char*> args) {
    args.insert(args.begin(), "program");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}
} // namespace

TEST(Options, CommonOptionsAndPositionalArgumentsInAnyOrder) {
    const TOptions o = parse({"model.md2", "--frames", "5", "--offscreen", "skin.jpg",
                              "--screenshot", "out.png", "--bench"});
    EXPECT_EQ(o.Frames, 5);
    EXPECT_EQ(o.Screenshot, "out.png");
    EXPECT_TRUE(o.Offscreen);
    EXPECT_TRUE(o.Bench);
    EXPECT_EQ(o.Arguments, (std::vector<std::string>{"model.md2", "skin.jpg"}));
}

TEST(Options, NoArgumentsRunsUntilClosed) {
    const TOptions o = parse({});
    EXPECT_EQ(o.Frames, 0);
    EXPECT_TRUE(o.Screenshot.empty());
    EXPECT_FALSE(o.Offscreen);
    EXPECT_FALSE(o.Bench);
    EXPECT_TRUE(o.Arguments.empty());
}

TEST(Options, DoubleDashEndsOptions) {
    const TOptions o = parse({"--offscreen", "--", "--frames", "-x"});
    EXPECT_TRUE(o.Offscreen);
    EXPECT_EQ(o.Frames, 0);
    EXPECT_EQ(o.Arguments, (std::vector<std::string>{"--frames", "-x"}));
}

TEST(Options, MalformedCommandLinesAreRejected) {
    const std::vector<std::vector<const char*>> cases = {
        {"--frames"},       {"--frames", "x"},         {"--frames", "0"},
        {"--frames", "-3"}, {"--frames", "5x"},        {"--frames", "99999999999"},
        {"--screenshot"},   {"--screenshot", "a.jpg"}, {"--screenshot", ".png"},
        {"--fullscreen"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const char* a : args)
            line += std::string(a) + " ";
        EXPECT_THROW(parse(args), EOptionError) << line;
    }
}

TEST(Options, ErrorNamesTheOption) {
    try {
        parse({"--frobnicate"});
        FAIL();
    } catch (const EOptionError& e) {
        EXPECT_NE(std::string(e.what()).find("--frobnicate"), std::string::npos);
    }
}
