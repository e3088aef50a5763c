// Compile time with the optimizer on (and off, for comparison): every example program, and
// straight-line programs of 100, 1,000 and 10,000 statements with conditionals among them.
#include "base/FileBytes.h"
#include "varudazi/PascalShader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A vertex program of the given number of statements over eight vec4 and two single variables;
// every eighth statement is an if/else, so the optimizer sees predicated code as well.
std::string GeneratedProgram(int statements, bool optimize) {
    std::ostringstream text;
    text << (optimize ? "{$optimize+}" : "{$optimize-}") << "\r\n"
         << "program generated;\r\nuses arb_vertex_program;\r\n"
         << "var v0, v1, v2, v3, v4, v5, v6, v7: vec4;\r\n    s0, s1: single;\r\nbegin\r\n"
         << "  v0 := vertex.position; v1 := vertex.normal; v2 := vertex.color;\r\n"
         << "  v3 := vertex.texcoord[0]; v4 := vertex.texcoord[1]; v5 := program_env[0];\r\n"
         << "  v6 := program_env[1]; v7 := program_env[2]; s0 := v0.x; s1 := v1.y;\r\n";
    for (int k = 0; k < statements; ++k) {
        // The names depend only on k % 8, because 3 * k modulo 8 repeats with it, so the same
        // eight statements recur through the whole program. For k = 1, v(1) is v4 and v(4) is v7,
        // giving "s0 := dot(v4, v7) + s1"; k = 9 gives the same line.
        auto v = [k](int step) { return "v" + std::to_string((k * 3 + step) % 8); };
        switch (k % 8) {
        case 0:
            text << "  " << v(0) << " := (" << v(1) << " + " << v(2) << ") * " << v(3)
                 << ".yzwx;\r\n";
            break;
        case 1:
            text << "  s0 := dot(" << v(1) << ", " << v(4) << ") + s1;\r\n";
            break;
        case 2:
            text << "  " << v(0) << " := max(" << v(5) << ", " << v(6) << ") - " << v(0)
                 << " * 0.5;\r\n";
            break;
        case 3:
            text << "  " << v(0) << ".xy := " << v(2) << ".zwxy * s0;\r\n";
            break;
        case 4:
            text << "  s1 := " << v(3) << ".w * " << v(1) << ".x - s0;\r\n";
            break;
        case 5:
            text << "  " << v(0) << " := " << v(0) << " + normalize(" << v(7) << ");\r\n";
            break;
        case 6:
            text << "  " << v(0) << " := min(" << v(1) << ", " << v(2) << ") + frac(" << v(3)
                 << ");\r\n";
            break;
        // Reached for k = 7, 15, 23 and so on, so 100 statements hold 12 conditionals. Both
        // branches assign the same variable, v5.
        default:
            text << "  if " << v(1) << ".x < " << v(2) << ".y then " << v(0) << " := " << v(3)
                 << " * 2 else " << v(0) << " := " << v(4) << " + s1;\r\n";
        }
    }
    // The results read all eight vectors and both singles, so the last value of each variable is
    // needed and cannot be dropped as unused.
    text << "  result.position := v0;\r\n  result.color := v1 + v2 * s0;\r\n"
         << "  result.texcoord[0] := v3 - v4 + v5 * s1;\r\n  result.texcoord[1] := v6 + "
            "v7;\r\nend.\r\n";
    return text.str();
}

// Shared timing loop of both kinds of benchmark. The source text is ready before the loop starts,
// so generating or reading it is not part of the measured time.
void Compile(benchmark::State& state, const std::string& source) {
    std::string output;
    for (auto _ : state) {
        CompileShader(source, nullptr, nullptr, nullptr, output);
        benchmark::DoNotOptimize(output);
    }
}

void BM_Generated(benchmark::State& state) {
    // The first argument is the statement count, the second the optimizer switch. The switch
    // travels inside the source text as a directive, so both settings go through the same call.
    Compile(state, GeneratedProgram(int(state.range(0)), state.range(1) != 0));
}
BENCHMARK(BM_Generated)
    ->ArgNames({"statements", "optimize"})
    ->ArgsProduct({{100, 1000, 10000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

std::string ReadText(const std::filesystem::path& path) {
    return ReadFileText(path.string());
}

// One benchmark per example program, compiled as written (optimizer on unless it says otherwise).
int RegisterExamples() {
    std::filesystem::path folder = std::filesystem::path(BIRDS_SOURCE_DIR) / "examples" / "shaders";
    std::vector<std::filesystem::path> files;
    // Without this test a missing folder would make the iterator throw; with it, no example
    // benchmarks are registered.
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no specified order; sorting keeps the list of benchmarks the same
    // from run to run.
    std::sort(files.begin(), files.end());
    // Each lambda owns its program's text, read once at registration, because it runs long after
    // this function has returned.
    for (const auto& file : files)
        benchmark::RegisterBenchmark(
            ("BM_Example/" + file.filename().string()).c_str(),
            [source = ReadText(file)](benchmark::State& state) { Compile(state, source); })
            ->Unit(benchmark::kMicrosecond);
    return 0;
}
// The value is unused: initialising this constant is what makes the registration run.
const int Registered = RegisterExamples();

} // namespace
