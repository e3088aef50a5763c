// kestrel: the cel-shaded terrain demo.
#include "kestrel/MainForm.h"
#include "kestrel/VertexPrograms.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* const* args = argv;
    try {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        TGLForm form;
        form.Glsl = ExtractGlslOption(arguments);
        return platform::Run(argv[0], arguments, form);
    } catch (...) {
        // Nothing leaves main: not even an exception from the form's constructor.
        return platform::ReportFatalError(argc, args, std::current_exception());
    }
}
