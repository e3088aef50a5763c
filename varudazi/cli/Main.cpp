// varudazi [-D SYMBOL]... [--target NAME] [--params] [-o OUT] FILE
// Compiles a varudazi shader file into ARB program text or GLSL: the program (or, with --params,
// its parameter list) on stdout or in OUT, hints and warnings on stderr. Exit status 0 on success,
// 1 for a compile error (its message on stderr), 2 for a file that cannot be read (larger than
// 16 MB among others) or written.
#include "varudazi/SourceText.h"
#include "varudazi/varudazi.h"

#include "base/FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: varudazi [-D SYMBOL]... [--target NAME] [--params] [-o OUT] FILE\n"
    "Compiles a varudazi shader into ARB vertex or fragment program text or GLSL.\n"
    "  -D SYMBOL      define a conditional symbol for $ifdef (may be repeated)\n"
    "  --target NAME  arb (the default), glsl120, glsl330, essl100 or essl300\n"
    "  --params       write the parameter list (\"NAME INDEX\" per line) instead of the\n"
    "                 program; on a GLSL target \"uniform NAME BINDING SIZE\" and\n"
    "                 \"attribute NAME BINDING LOCATION\" lines\n"
    "  -o OUT         write to OUT instead of standard output\n"
    "Hints and warnings go to standard error. Exit status: 0 compiled, 1 compile error,\n"
    "2 file not readable (or larger than 16 MB) or bad usage.\n";

// Reads the whole file, at most MaxSourceSize bytes; false with the reason on failure. An
// endless stream stops at the bound instead of exhausting the memory.
bool ReadSource(const std::string& fileName, std::string& bytes, std::string& reason) {
    const TFileBytes file = ReadFileBytes(fileName, MaxSourceSize);
    if (file.Result == TFileRead::TooLarge) {
        reason = "larger than " + DescribeSize(MaxSourceSize);
        return false;
    }
    if (!file.Ok()) {
        reason = file.Reason;
        return false;
    }
    bytes.assign(file.Bytes.begin(), file.Bytes.end());
    return true;
}

int Run(int argc, char** argv) {
    std::vector<std::string> defines;
    bool params = false;
    TShaderTarget target = TShaderTarget::Arb;
    std::string outName, fileName;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        } else if (arg == "-D" && i + 1 < argc) {
            defines.push_back(argv[++i]);
        } else if (arg.size() > 2 && arg.compare(0, 2, "-D") == 0) {
            defines.push_back(arg.substr(2));
        } else if (arg == "--target" && i + 1 < argc) {
            if (!FindTarget(argv[++i], target)) {
                std::cerr << Usage;
                return 2;
            }
        } else if (arg == "--params") {
            params = true;
        } else if (arg == "-o" && i + 1 < argc) {
            outName = argv[++i];
        } else if (fileName.empty() && (arg.empty() || arg[0] != '-')) {
            fileName = arg;
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    if (fileName.empty()) {
        std::cerr << Usage;
        return 2;
    }
    std::string bytes, reason;
    if (!ReadSource(fileName, bytes, reason)) {
        std::cerr << "varudazi: cannot read \"" << fileName << "\": " << reason << "\n";
        return 2;
    }

    std::string output;
    TParamList paramList;
    TMessageList messages;
    TInterfaceList interfaceList;
    try {
        CompileShader(JoinLines(bytes), &paramList, &messages, &defines, output, target,
                      &interfaceList);
    } catch (const ESyntaxError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    // Standard error is unbuffered: the messages go out in one write, not two per message.
    std::string messageText;
    for (const TMessage& message : messages)
        messageText += message.Text + "\n";
    std::cerr << messageText;
    if (params) {
        std::ostringstream list;
        if (target == TShaderTarget::Arb)
            for (const TParamEntry& entry : paramList)
                list << entry.Name << " " << entry.Index << "\n";
        for (const TInterfaceEntry& entry : interfaceList)
            list << (entry.Attribute ? "attribute " : "uniform ") << entry.SourceName << " "
                 << entry.Binding << " " << entry.Size << "\n";
        output = list.str();
    }
    if (outName.empty()) {
        std::cout.write(output.data(), std::streamsize(output.size()));
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "varudazi: cannot write standard output\n";
            return 2;
        }
        return 0;
    }
    std::ofstream out(outName, std::ios::binary);
    out.write(output.data(), std::streamsize(output.size()));
    out.close();
    if (!out) {
        std::cerr << "varudazi: cannot write \"" << outName << "\"\n";
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Nothing may leave main unhandled: running out of memory or a library failure ends with one
    // line and status 2, like a file that cannot be read.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "varudazi: out of memory\n";
    } catch (const std::exception& error) {
        std::cerr << "varudazi: " << error.what() << "\n";
    }
    return 2;
}
