// The compiler's one entry point for the browser: compiles source text for a target and hands
// back a JSON object with the output text, the messages and the parameter list.
//
//   {"ok":true|false, "output":"...", "messages":[{"kind":"hint|warning|error","line":N,
//    "text":"..."}], "params":[{"name":"p0","index":0}], "interface":[{"attribute":false,
//    "source":"p0","binding":"program_local[0]","size":1}]}
//
// The source is read as the command-line tool reads a file (its lines ended by carriage
// returns), so that both give the same text and the same messages. The optimize and regcount
// switches set what the $optimize and $regcount directives set; a directive in the text still
// has the last word.
#include "varudazi/SourceText.h"
#include "varudazi/varudazi.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

// The line of an error message: "[Error] Line N:..." or the scanner's "Line N:..."; 0 when the
// message names no line ("Invalid unit").
int32_t ErrorLine(const std::string& message) {
    size_t at = message.rfind("Line ", 8);
    if (at == std::string::npos || (at != 0 && message.compare(0, at, "[Error] ") != 0)) return 0;
    int32_t line = 0;
    for (size_t i = at + 5; i < message.size() && message[i] >= '0' && message[i] <= '9'; ++i) {
        if (line > 100000000) return 0;
        line = line * 10 + (message[i] - '0');
    }
    return line;
}

std::string MessageJson(const char* kind, int32_t line, const std::string& text) {
    return std::string("{\"kind\":\"") + kind + "\",\"line\":" + std::to_string(line) +
           ",\"text\":" + JsonString(text) + "}";
}

std::vector<std::string> SplitDefines(const std::string& text) {
    std::vector<std::string> names;
    std::string name;
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == ';' || c == '\n' || c == '\t' || c == '\r') {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

std::string Result;

} // namespace

extern "C" const char* varudazi_compile(const char* source, const char* targetName,
                                        const char* defineText, int optimize, int regCount) {
    TShaderTarget target = TShaderTarget::Arb;
    std::string output;
    TParamList params;
    TMessageList messages;
    TInterfaceList interfaceList;
    std::string error;
    try {
        if (!FindTarget(targetName, target)) {
            error = "Unknown target \"" + std::string(targetName) + "\"";
        } else {
            std::vector<std::string> defines = SplitDefines(defineText);
            // The switches as directives at the very start, on the first line, so that line
            // numbers stay as they are.
            std::string text = JoinLines(source);
            std::string switches =
                std::string(optimize ? "" : "{$optimize-}") + (regCount ? "{$regcount+}" : "");
            if (text.size() <= MaxSourceSize) text = switches + text;
            CompileShader(text, &params, &messages, &defines, output, target, &interfaceList);
        }
    } catch (const ESyntaxError& e) {
        error = e.what();
    } catch (const std::bad_alloc&) {
        error = "varudazi: out of memory";
    } catch (const std::exception& e) {
        error = std::string("varudazi: ") + e.what();
    }
    Result = "{\"ok\":" + std::string(error.empty() ? "true" : "false") +
             ",\"output\":" + JsonString(error.empty() ? output : "") + ",\"messages\":[";
    bool first = true;
    for (const TMessage& message : messages) {
        Result += first ? "" : ",";
        first = false;
        Result += MessageJson(message.Text.compare(0, 6, "[Hint]") == 0 ? "hint" : "warning",
                              message.Line, message.Text);
    }
    if (!error.empty())
        Result += (first ? "" : ",") + MessageJson("error", ErrorLine(error), error);
    Result += "],\"params\":[";
    first = true;
    for (const TParamEntry& entry : params) {
        Result += std::string(first ? "" : ",") + "{\"name\":" + JsonString(entry.Name) +
                  ",\"index\":" + std::to_string(entry.Index) + "}";
        first = false;
    }
    Result += "],\"interface\":[";
    first = true;
    for (const TInterfaceEntry& entry : interfaceList) {
        Result += std::string(first ? "" : ",") +
                  "{\"attribute\":" + (entry.Attribute ? "true" : "false") +
                  ",\"source\":" + JsonString(entry.SourceName) +
                  ",\"binding\":" + JsonString(entry.Binding) +
                  ",\"size\":" + std::to_string(entry.Size) + "}";
        first = false;
    }
    Result += "]}";
    return Result.c_str();
}
