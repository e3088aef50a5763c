// The command-line options every program understands, and the program's own arguments.
//   --frames N          draw N frames (N >= 1), then close as if the user closed the window
//   --screenshot F.png  write the last frame drawn (client area) to F.png before closing (without
//                       --frames every frame is read back, since any one may be the last)
//   --offscreen         render without a window (SDL's off-screen driver)
//   --bench             at exit print one JSON line: frames, seconds, fps and the program's figures
// Everything that does not start with "--" is a positional argument handed to the program, in
// order ("heron FILE.uc", "plover FILE.md2 SKIN"); "--" ends the options.
#pragma once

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
    std::vector<std::string> Arguments;
};

// A malformed command line; the message names the offending option.
class EOptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program's name from argv[0], without its folder ("program" when there is none).
std::string ProgramName(int argc, const char* const* argv);

// Parses argv[1 .. argc-1] (the name from argv[0]). Raises EOptionError for an unknown option, a
// missing or malformed value ("--frames x", "--frames 0") or a screenshot name that does not end in
// ".png".
TOptions ParseOptions(int argc, const char* const* argv);

} // namespace platform
