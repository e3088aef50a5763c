// A program's run from its command line: options (the common ones and the form's own), signals,
// start, loop, end and exit status; and the last-resort report of an error that would end the
// program.
#include "platform/Application.h"

#include "platform/Forms.h"
#include "platform/Signals.h"
#include "platform/Video.h"

#include <cstdio>

namespace platform {

namespace {
int RunForm(int argc, const char* const* argv, TForm& form) {
    TApplication& app = Application();
    const std::string name = ProgramName(argc, argv);
    TOptions options;
    try {
        options = ParseOptions(argc, argv, form.ProgramOptions);
    } catch (const EOptionError& e) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        std::fprintf(stderr, "%s\n", UsageText(name, form.ProgramOptions).c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(HelpText(name, form.ProgramOptions).c_str(), stdout);
        std::fflush(stdout);
        return 0;
    }
    InstallSignalHandlers();
    try {
        app.Start(form, options);
    } catch (const std::exception& e) {
        EndSignalHandling();
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        return 1;
    }
    app.Loop();
    int status = app.Finish();
    QuitVideo();
    if (const int signal = EndSignalHandling()) status = 128 + signal;
    return status;
}
} // namespace

int ReportFatalError(int argc, const char* const* argv, std::exception_ptr error) {
    std::string text = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "%s: %s\n", ProgramName(argc, argv).c_str(), text.c_str());
    std::fflush(stderr);
    return 1;
}

int Run(int argc, const char* const* argv, TForm& form) {
    try {
        return RunForm(argc, argv, form);
    } catch (...) {
        return ReportFatalError(argc, argv, std::current_exception());
    }
}

} // namespace platform
