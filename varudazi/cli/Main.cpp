// varudazi [-D SYMBOL]... [--params] [-o OUT] FILE
// Compiles a varudazi shader file into ARB program text: the program (or, with --params, its
// parameter list) on stdout or in OUT, hints and warnings on stderr. Exit status 0 on success,
// 1 for a compile error (its message on stderr), 2 for a file that cannot be read or written.
#include "varudazi/varudazi.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: varudazi [-D SYMBOL]... [--params] [-o OUT] FILE\n"
    "Compiles a varudazi shader into ARB vertex or fragment program text.\n"
    "  -D SYMBOL  define a conditional symbol for $ifdef (may be repeated)\n"
    "  --params   write the parameter list (\"NAME INDEX\" per line) instead of the program\n"
    "  -o OUT     write to OUT instead of standard output\n"
    "Hints and warnings go to standard error. Exit status: 0 compiled, 1 compile error,\n"
    "2 file not readable or bad usage.\n";

// The file's lines (LF, CR LF or CR endings), each followed by CR LF, as the application reads
// shader files.
std::string JoinLines(const std::string& bytes) {
    std::string text;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            text += bytes.substr(start) + "\r\n";
            break;
        }
        text += bytes.substr(start, end - start) + "\r\n";
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> defines;
    bool params = false;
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
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        std::cerr << "varudazi: cannot read \"" << fileName << "\"\n";
        return 2;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        std::cerr << "varudazi: cannot read \"" << fileName << "\"\n";
        return 2;
    }

    std::string output;
    TParamList paramList;
    TMessageList messages;
    try {
        CompileShader(JoinLines(bytes), &paramList, &messages, &defines, output);
    } catch (const ESyntaxError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    for (const TMessage& message : messages)
        std::cerr << message.Text << "\n";
    if (params) {
        std::ostringstream list;
        for (const TParamEntry& entry : paramList)
            list << entry.Name << " " << entry.Index << "\n";
        output = list.str();
    }
    if (outName.empty()) {
        std::cout.write(output.data(), std::streamsize(output.size()));
        std::cout.flush();
        return std::cout ? 0 : 2;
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
