// Parsing the common command-line options.
#include "platform/Options.h"

#include <charconv>
#include <string_view>

namespace platform {

std::string ProgramName(int argc, const char* const* argv) {
    std::string name = argc > 0 && argv && argv[0] ? argv[0] : "program";
    return name.substr(name.find_last_of('/') + 1);
}

TOptions ParseOptions(int argc, const char* const* argv) {
    TOptions options;
    options.Program = ProgramName(argc, argv);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg.substr(0, 2) != "--") {
            options.Arguments.emplace_back(arg);
            continue;
        }
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) throw EOptionError(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--frames") {
            const std::string_view text = value();
            int frames = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
            if (error != std::errc() || end != text.data() + text.size() || frames < 1)
                throw EOptionError("--frames needs a whole number of at least 1, not \"" +
                                   std::string(text) + "\"");
            options.Frames = frames;
        } else if (arg == "--screenshot") {
            const std::string_view file = value();
            if (file.size() < 5 || file.substr(file.size() - 4) != ".png")
                throw EOptionError("--screenshot needs a file name ending in .png, not \"" +
                                   std::string(file) + "\"");
            options.Screenshot = file;
        } else if (arg == "--offscreen") {
            options.Offscreen = true;
        } else if (arg == "--bench") {
            options.Bench = true;
        } else {
            throw EOptionError("unknown option " + std::string(arg));
        }
    }
    return options;
}

} // namespace platform
