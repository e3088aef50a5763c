/*
 * Checks how a command line becomes a TOptions, how a program adds options of its own, and what
 * the usage and help texts say. The helpers put a program name in front of the arguments and call
 * ParseOptions, which returns the common options and writes declared ones straight into the fields
 * they were declared with. Bad input is expected as an EOptionError, and the later tests compare
 * its exact message.
 */
#include "platform/Options.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {
// The arguments as a command line shows them.
std::string Joined(const std::vector<const char*>& args) {
    std::string line;
    for (const char* a : args)
        line += std::string(line.empty() ? "" : " ") + a;
    return line;
}

TOptions parse(std::vector<const char*> args) {
    // The parser skips the first argument as the program's name. The array has no closing null
    // pointer as a real argv has, so the count alone marks its end.
    args.insert(args.begin(), "program");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}
} // namespace

TEST(Options, CommonOptionsAndPositionalArgumentsInAnyOrder) {
    // Positional arguments may stand between options and keep their order; "5" and "out.png" are
    // used up as values and do not appear among them.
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
    // Zero stands for "no limit". It cannot be confused with a request, because "--frames 0" is
    // refused.
    EXPECT_EQ(o.Frames, 0);
    EXPECT_TRUE(o.Screenshot.empty());
    EXPECT_FALSE(o.Offscreen);
    EXPECT_FALSE(o.Bench);
    EXPECT_TRUE(o.Arguments.empty());
}

TEST(Options, DoubleDashEndsOptions) {
    // The "--" itself is dropped, and what follows is kept as plain arguments even where it looks
    // like an option.
    const TOptions o = parse({"--offscreen", "--", "--frames", "-x"});
    EXPECT_TRUE(o.Offscreen);
    EXPECT_EQ(o.Frames, 0);
    EXPECT_EQ(o.Arguments, (std::vector<std::string>{"--frames", "-x"}));
}

TEST(Options, MalformedCommandLinesAreRejected) {
    // A number must be whole, at least 1, without trailing characters ("5x") and small enough for
    // its type ("99999999999" is not). A screenshot name must end in ".png" with something before
    // it, so ".png" alone is refused.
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

namespace {
// A program's own options, as a form declares them.
struct TDeclared {
    bool Glsl = false;
    // Lies outside the accepted range of 0 to 7, so an option that was not given can be told from
    // "--level 0".
    int Level = -1;
    // Ties each option to a field of this object, which must therefore outlive the parse that uses
    // the list.
    std::vector<TProgramOption> Options() {
        return {FlagOption("--glsl", "draw with shaders", Glsl),
                NumberOption("--level", "N", "start at level N", 0, 7, Level)};
    }
};

TOptions parseDeclared(TDeclared& declared, std::vector<const char*> args) {
    args.insert(args.begin(), "program");
    // The object comes in by reference because the parsed values land in it; with a copy the
    // caller would see only the defaults.
    return ParseOptions(static_cast<int>(args.size()), args.data(), declared.Options());
}
} // namespace

TEST(ProgramOptions, AreParsedWithTheCommonOptions) {
    struct Case {
        std::vector<const char*> Args;
        bool Glsl;
        int Level, Frames;
        std::vector<std::string> Arguments;
    };
    // When an option is repeated the last value wins, so "--level 2 --level 3" gives 3. After "--"
    // the declared options are plain arguments too, and Level stays at -1.
    const Case cases[] = {
        {{}, false, -1, 0, {}},
        {{"--glsl"}, true, -1, 0, {}},
        {{"a.md2", "--level", "7", "--frames", "2"}, false, 7, 2, {"a.md2"}},
        {{"--level", "0", "--glsl", "b"}, true, 0, 0, {"b"}},
        {{"--level", "2", "--level", "3"}, false, 3, 0, {}},
        {{"--", "--glsl", "--level", "3"}, false, -1, 0, {"--glsl", "--level", "3"}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps values set by one command line from showing up in the
        // next.
        TDeclared declared;
        const TOptions o = parseDeclared(declared, c.Args);
        const std::string line = Joined(c.Args);
        EXPECT_EQ(declared.Glsl, c.Glsl) << line;
        EXPECT_EQ(declared.Level, c.Level) << line;
        EXPECT_EQ(o.Frames, c.Frames) << line;
        EXPECT_EQ(o.Arguments, c.Arguments) << line;
        EXPECT_FALSE(o.Help) << line;
    }
}

TEST(ProgramOptions, BadValuesAndUnknownOptionsAreRefusedByName) {
    struct Case {
        std::vector<const char*> Args;
        std::string Message;
    };
    // "-1" is taken as the value of "--level" and refused for its range, not reported as an
    // unknown option. A declared number names both its limits in the message, while "--frames"
    // names only the lower one.
    const Case cases[] = {
        {{"--level"}, "--level needs a value"},
        {{"--level", "8"}, "--level needs a whole number from 0 to 7, not \"8\""},
        {{"--level", "-1"}, "--level needs a whole number from 0 to 7, not \"-1\""},
        {{"--level", "2x"}, "--level needs a whole number from 0 to 7, not \"2x\""},
        {{"--glsl", "--vulkan"}, "unknown option --vulkan"},
        {{"--frames", "0", "--glsl"}, "--frames needs a whole number of at least 1, not \"0\""},
    };
    for (const Case& c : cases) {
        TDeclared declared;
        try {
            parseDeclared(declared, c.Args);
            ADD_FAILURE() << Joined(c.Args) << " was taken";
        } catch (const EOptionError& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
    }
    // Undeclared, a program's option is unknown.
    EXPECT_THROW(parse({"--glsl"}), EOptionError);
}

TEST(ProgramOptions, HelpEndsTheParse) {
    TDeclared declared;
    // "--vulkan" and the level 9 would each be an error, but they come after "--help" and are not
    // looked at, so nothing is thrown and Level keeps its default.
    const TOptions o = parseDeclared(declared, {"--glsl", "--help", "--vulkan", "--level", "9"});
    EXPECT_TRUE(o.Help);
    EXPECT_EQ(declared.Level, -1);
}

TEST(ProgramOptions, UsageAndHelpListThem) {
    TDeclared declared;
    EXPECT_EQ(UsageText("tern"), "usage: tern [--frames N] [--screenshot FILE.png] [--offscreen] "
                                 "[--bench] [ARGUMENTS...]");
    // Declared options come after the common ones and before the positional arguments, in the
    // order of declaration.
    EXPECT_EQ(UsageText("kestrel", declared.Options()),
              "usage: kestrel [--frames N] [--screenshot FILE.png] [--offscreen] [--bench] "
              "[--glsl] [--level N] [ARGUMENTS...]");
    const std::string help = HelpText("kestrel", declared.Options());
    // The help text must open with the usage text as a line of its own.
    EXPECT_EQ(help.rfind(UsageText("kestrel", declared.Options()) + "\n", 0), 0u) << help;
    // The leading line break ties each entry to the start of a line, and the blanks check that the
    // descriptions line up in one column. The "--frames" entry has no closing line break, so its
    // description may go on.
    for (const char* line : {"\n  --glsl                 draw with shaders\n",
                             "\n  --level N              start at level N\n",
                             "\n  --frames N             draw N frames, then close",
                             "\n  --help                 print this text and exit\n"})
        EXPECT_NE(help.find(line), std::string::npos) << line << " in\n" << help;
}
