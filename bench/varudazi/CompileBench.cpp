// Compile time of the shader compiler: each program of the example corpus, straight-line
// programs of 100, 1,000 and 10,000 statements to show how the cost grows with program size,
// programs of 25,000 to 200,000 variable declarations, $define directives and predefined
// symbols, whose cost must grow linearly, and the straight-line programs written for each target
// (arb, glsl120, glsl330, essl100, essl300). The compiler runs on a thread of its own, so every
// figure is the CPU time of the whole process.
#include "base/FileBytes.h"
#include "varudazi/varudazi.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadSource(const std::filesystem::path& path) {
    return ReadFileText(path.string());
}

void Compile(benchmark::State& state, const std::string& source,
             TShaderTarget target = TShaderTarget::Arb) {
    for (auto _ : state) {
        std::string output;
        CompileShader(source, nullptr, nullptr, nullptr, output, target);
        benchmark::DoNotOptimize(output);
    }
}

// Registers one benchmark per example program, named after its file.
const bool CorpusRegistered = [] {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VARUDAZI_EXAMPLES))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::string source = ReadSource(path);
        benchmark::RegisterBenchmark(("Corpus/" + path.filename().string()).c_str(),
                                     [source](benchmark::State& state) { Compile(state, source); })
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

// A vertex program of n assignments that each read the previous results.
std::string StraightLine(int statements) {
    std::ostringstream source;
    source << "program straight;\r\nuses arb_vertex_program;\r\nparam a, b: vec4;\r\n"
              "var x, y: vec4; s: single;\r\nbegin\r\nx := vertex.position;\r\ny := "
              "vertex.normal;\r\n";
    for (int i = 0; i < statements; ++i) {
        switch (i % 4) {
        case 0:
            source << "x := x * a + y;\r\n";
            break;
        case 1:
            source << "y := y - x * " << (i % 7 + 1) << ";\r\n";
            break;
        case 2:
            source << "s := dot3(x, y) + s;\r\n";
            break;
        default:
            source << "x := x + s * b;\r\n";
            break;
        }
    }
    source << "result.position := x + y;\r\nend.\r\n";
    return source.str();
}

void BM_StraightLine(benchmark::State& state) {
    Compile(state, StraightLine(int(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StraightLine)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// A vertex program that declares n variables (each on its own line, none used).
std::string Declarations(int count) {
    std::string source = "program decl;\r\nuses arb_vertex_program;\r\nvar\r\n";
    for (int i = 0; i < count; ++i)
        source += "v" + std::to_string(i) + ": vec4;\r\n";
    return source + "begin\r\nresult.position := vertex.position;\r\nend.\r\n";
}

// A vertex program that defines n conditional symbols, one directive per line.
std::string Defines(int count) {
    std::string source = "program defs;\r\nuses arb_vertex_program;\r\n";
    for (int i = 0; i < count; ++i)
        source += "{$define d" + std::to_string(i) + "}\r\n";
    return source + "begin\r\nresult.position := vertex.position;\r\nend.\r\n";
}

void BM_Declarations(benchmark::State& state) {
    Compile(state, Declarations(int(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Declarations)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_Defines(benchmark::State& state) {
    Compile(state, Defines(int(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Defines)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same number of symbols given to the compiler as a predefined list (the CLI's -D).
void BM_PredefinedSymbols(benchmark::State& state) {
    std::vector<std::string> symbols;
    for (int i = 0; i < state.range(0); ++i)
        symbols.push_back("d" + std::to_string(i));
    std::string source = Defines(0);
    for (auto _ : state) {
        std::string output;
        CompileShader(source, nullptr, nullptr, &symbols, output);
        benchmark::DoNotOptimize(output);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PredefinedSymbols)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same programs for each target: the second argument is the target (0 arb, 1 glsl120,
// 2 glsl330, 3 essl100, 4 essl300).
void BM_StraightLineTarget(benchmark::State& state) {
    TShaderTarget target = TShaderTarget(state.range(1));
    state.SetLabel(TargetName(target));
    Compile(state, StraightLine(int(state.range(0))), target);
}
BENCHMARK(BM_StraightLineTarget)
    ->ArgsProduct({{1000, 10000}, {0, 1, 2, 3, 4}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Fragment programs of one shape each, n long: one sum of n terms, one product of n factors,
// n statements, n variables each written once and read by the next, n groups of parentheses
// nested four deep, a for loop of n passes (unrolled by the compiler), a sum of n products whose
// second factor is a parenthesised sum (multiply-adds that compile that factor first). Compile
// time must grow linearly with n: the figure at 2n about twice the one at n.
std::string Shape(int shape, int n) {
    std::string source = "program shape;\r\nuses arb_fragment_program;\r\nparam p0: vec4;\r\n";
    auto repeat = [n](const std::string& text, const std::string& separator) {
        std::string joined;
        for (int i = 0; i < n; ++i)
            joined += (i ? separator : "") + text;
        return joined;
    };
    switch (shape) {
    case 0:
        source += "begin\r\nresult.color := " + repeat("p0", " + ");
        break;
    case 1:
        source += "begin\r\nresult.color := " + repeat("p0", " * ");
        break;
    case 2:
        source += "var x: vec4;\r\nbegin\r\nx := p0;\r\n" + repeat("x := x + p0;\r\n", "") +
                  "result.color := x";
        break;
    case 3:
        source += "var\r\n";
        for (int i = 0; i < n; ++i)
            source += "v" + std::to_string(i) + ": vec4;\r\n";
        source += "begin\r\nv0 := p0;\r\n";
        for (int i = 1; i < n; ++i)
            source += "v" + std::to_string(i) + " := v" + std::to_string(i - 1) + " + p0;\r\n";
        source += "result.color := v" + std::to_string(n - 1);
        break;
    case 4:
        source += "begin\r\nresult.color := " + repeat("(p0 - (p0 + (p0 - (p0 + p0))))", " + ");
        break;
    case 5:
        source += "var x: vec4; i: integer;\r\nbegin\r\nx := p0;\r\nfor i := 1 to " +
                  std::to_string(n) + " do x := x + p0;\r\nresult.color := x";
        break;
    default:
        source += "begin\r\nresult.color := " + repeat("p0 * (p0 + p0)", " + ");
        break;
    }
    return source + ";\r\nend.\r\n";
}

const char* const ShapeNames[] = {"sum",         "product", "statements",     "variables",
                                  "parentheses", "for",     "sum of products"};

// First argument the shape (0 to 6, in the order above), second n; the sum of products also at
// 1,000 terms.
void BM_Shape(benchmark::State& state) {
    state.SetLabel(ShapeNames[state.range(0)]);
    Compile(state, Shape(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_Shape)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {5000, 10000}})
    ->Args({6, 1000})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
