// plover: views Quake 2 models and Quake 3 players with curved PN-triangle tessellation.
#include "plover/MainForm.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* const* args = argv;
    try {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        TForm1 form;
        try {
            form.StartPNLevel = ExtractPNLevel(arguments);
        } catch (const platform::EOptionError& e) {
            std::fprintf(stderr, "plover: %s\n", e.what());
            return 2;
        }
        return platform::Run(argv[0], arguments, form);
    } catch (...) {
        // Nothing leaves main: not even an exception from the form's constructor.
        return platform::ReportFatalError(argc, args, std::current_exception());
    }
}
