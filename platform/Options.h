// The command line: the options every program understands, the options a program declares for
// itself, and the program's own arguments.
//   --frames N          draw N frames (N >= 1), then close as if the user closed the window
//   --screenshot F.png  write the last frame drawn (client area) to F.png before closing (without
//                       --frames every frame is read back, since any one may be the last)
//   --offscreen         render without a window (SDL's off-screen driver)
//   --bench             at exit print one JSON line: frames, seconds, fps and the program's figures
//   --help              print the usage line and every option with its help, then exit (status 0)
// A program's own options ("kestrel --glsl", "plover --pn-level N") are declared by its form
// (TForm::ProgramOptions); the command line is parsed once, with them. Everything that does not
// start with "--" is a positional argument handed to the program, in order ("heron FILE.uc",
// "plover FILE.md2 SKIN"); "--" ends the options.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

struct TOptions {
    std::string Program; // the program's name: argv[0] without its folder
    int Frames = 0;      // 0: run until the user closes the window
    std::string Screenshot;
    bool Offscreen = false;
    bool Bench = false;
    bool Help = false; // --help: nothing runs; the help text is printed
    std::vector<std::string> Arguments;
};

// A malformed command line; the message names the offending option.
class EOptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An option of the program's own: "--glsl", "--pn-level N".
struct TProgramOption {
    std::string Name;     // "--pn-level"
    std::string Argument; // the value's name in the usage text ("N"); empty: the option has none
    std::string Help;     // its line in --help
    // Takes the value ("" for an option without one) while the command line is parsed, before
    // the window is made; raises EOptionError for a value it refuses.
    std::function<void(const std::string& value)> Take;
};

// An option without a value that sets flag.
TProgramOption FlagOption(std::string name, std::string help, bool& flag);
// An option whose value is a whole number from min to max, stored in value.
TProgramOption NumberOption(std::string name, std::string argument, std::string help, int min,
                            int max, int& value);
// text as a whole number from min to max; else EOptionError "OPTION needs a whole number from
// MIN to MAX, not "TEXT"".
int WholeNumberValue(const std::string& option, const std::string& text, int min, int max);

// The program's name from argv[0], without its folder ("program" when there is none).
std::string ProgramName(int argc, const char* const* argv);

// Parses argv[1 .. argc-1] (the name from argv[0]) with the common options and the program's
// own. Raises EOptionError for an unknown option, a missing or malformed value ("--frames x",
// "--frames 0") or a screenshot name that does not end in ".png". "--help" ends the parse.
TOptions ParseOptions(int argc, const char* const* argv,
                      const std::vector<TProgramOption>& programOptions = {});

// The usage line, without a line end: "usage: NAME [--frames N] [--screenshot FILE.png]
// [--offscreen] [--bench] [PROGRAM'S OPTIONS] [ARGUMENTS...]".
std::string UsageText(const std::string& program,
                      const std::vector<TProgramOption>& programOptions = {});
// What --help prints: the usage line, then a line for each option with its help.
std::string HelpText(const std::string& program,
                     const std::vector<TProgramOption>& programOptions = {});

} // namespace platform
