// Parsing the command line: the common options and the program's own, from one table.
#include "platform/Options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace platform {

namespace {

// The options every program understands, storing into options.
std::vector<TProgramOption> CommonOptions(TOptions& options) {
    // The Take functions below hold a reference to options, so the table must not outlive it.
    return {
        {"--frames", "N", "draw N frames, then close as if the window were closed",
         [&options](const std::string& text) {
             int frames = 0;
             auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
             // from_chars stops at the first character it cannot use, so end tells "12x" from
             // "12". An empty text, a leading plus sign and an overflowing number are refused too.
             if (error != std::errc() || end != text.data() + text.size() || frames < 1)
                 throw EOptionError("--frames needs a whole number of at least 1, not \"" + text +
                                    "\"");
             options.Frames = frames;
         }},
        {"--screenshot", "FILE.png", "write the last frame drawn to FILE.png before closing",
         [&options](const std::string& file) {
             // At least 5 characters means a name before the ending, and keeps size() - 4 from
             // wrapping: ".png" alone is refused. So is "a.PNG", as case counts.
             if (file.size() < 5 || file.substr(file.size() - 4) != ".png")
                 throw EOptionError("--screenshot needs a file name ending in .png, not \"" + file +
                                    "\"");
             options.Screenshot = file;
         }},
        {"--offscreen", "", "render without a window",
         [&options](const std::string&) { options.Offscreen = true; }},
        {"--bench", "",
         "at exit print a JSON line with frames per second and the program's figures",
         [&options](const std::string&) { options.Bench = true; }},
    };
}

// The common options, then the program's own.
std::vector<TProgramOption> AllOptions(TOptions& options,
                                       const std::vector<TProgramOption>& programOptions) {
    // ParseOptions takes the first match, so with this order a program cannot replace a common
    // option by declaring the same name.
    std::vector<TProgramOption> all = CommonOptions(options);
    all.insert(all.end(), programOptions.begin(), programOptions.end());
    return all;
}

std::string OptionWithArgument(const TProgramOption& option) {
    return option.Argument.empty() ? option.Name : option.Name + " " + option.Argument;
}

} // namespace

// Only a reference to flag is kept, so flag must live as long as the option can be taken.
TProgramOption FlagOption(std::string name, std::string help, bool& flag) {
    return {std::move(name), "", std::move(help), [&flag](const std::string&) { flag = true; }};
}

TProgramOption NumberOption(std::string name, std::string argument, std::string help, int min,
                            int max, int& value) {
    // Copied before name is moved from: the initialisers run left to right, so the lambda would
    // otherwise capture a moved-from string.
    const std::string option = name;
    return {std::move(name), std::move(argument), std::move(help),
            [option, min, max, &value](const std::string& text) {
                value = WholeNumberValue(option, text, min, max);
            }};
}

int WholeNumberValue(const std::string& option, const std::string& text, int min, int max) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both bounds are allowed: with 0 to 7, "7" passes and "8" throws. NumberOption stores the
    // result only after this returns, so a refused text leaves the program's setting as it was.
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw EOptionError(option + " needs a whole number from " + std::to_string(min) + " to " +
                           std::to_string(max) + ", not \"" + text + "\"");
    return value;
}

std::string ProgramName(int argc, const char* const* argv) {
    std::string name = argc > 0 && argv && argv[0] ? argv[0] : "program";
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "bin/heron" gives "heron".
    return name.substr(name.find_last_of('/') + 1);
}

TOptions ParseOptions(int argc, const char* const* argv,
                      const std::vector<TProgramOption>& programOptions) {
    TOptions options;
    options.Program = ProgramName(argc, argv);
    const std::vector<TProgramOption> known = AllOptions(options, programOptions);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A single dash does not make an option: "-x" and "-" are handed to the program.
        if (optionsEnded || arg.size() < 2 || arg.substr(0, 2) != "--") {
            options.Arguments.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Options before --help have already been taken, and may have thrown; whatever follows it
        // is not looked at.
        if (arg == "--help") {
            options.Help = true;
            break;
        }
        const auto option = std::find_if(known.begin(), known.end(),
                                         [arg](const TProgramOption& o) { return o.Name == arg; });
        if (option == known.end()) throw EOptionError("unknown option " + std::string(arg));
        std::string value;
        if (!option->Argument.empty()) {
            if (i + 1 >= argc) throw EOptionError(std::string(arg) + " needs a value");
            // The next word is the value even if it looks like an option: in "--frames --bench"
            // Take gets "--bench" and refuses it.
            value = argv[++i];
        }
        if (option->Take) option->Take(value);
    }
    return options;
}

std::string UsageText(const std::string& program,
                      const std::vector<TProgramOption>& programOptions) {
    // Gives the table's lambdas something to refer to; none of them is called here.
    TOptions unused;
    std::string text = "usage: " + program;
    for (const TProgramOption& option : AllOptions(unused, programOptions))
        text += " [" + OptionWithArgument(option) + "]";
    return text + " [ARGUMENTS...]";
}

std::string HelpText(const std::string& program,
                     const std::vector<TProgramOption>& programOptions) {
    TOptions unused;
    std::vector<TProgramOption> all = AllOptions(unused, programOptions);
    // Added just for the listing: ParseOptions handles --help before it searches the table, so
    // this entry needs no Take.
    all.push_back({"--help", "", "print this text and exit", {}});
    size_t width = 0;
    for (const TProgramOption& option : all)
        width = std::max(width, OptionWithArgument(option).size());
    std::string text = UsageText(program, programOptions) + "\n";
    for (const TProgramOption& option : all) {
        const std::string name = OptionWithArgument(option);
        // width is the longest name, so the subtraction cannot wrap. "--frames N" has 10
        // characters and "--screenshot FILE.png" 21; at width 21 the first is followed by 13
        // spaces.
        text += "  " + name + std::string(width - name.size() + 2, ' ') + option.Help + "\n";
    }
    return text;
}

} // namespace platform
