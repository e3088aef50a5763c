// Hints and warnings of the usage checks and the optimizer's effect on whole programs, from
// source text to the exact message lines and program text.
#include "varudazi/PascalShader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the text of each message is kept, so that a whole list can be compared with a braced list
// of strings in the tables below.
struct TCompiled {
    std::string Output;
    std::vector<std::string> Messages;
};

// Compiles source written with "\n" line ends; the compiler counts lines by carriage returns,
// so the text is passed with CR LF as shader files are.
TCompiled Compile(const std::string& source) {
    // Each "\n" becomes CR LF and other characters are copied unchanged. Sources must therefore
    // not contain "\r\n" themselves, or the carriage return would be doubled.
    std::string text;
    for (char c : source)
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TCompiled result;
    TMessageList messages;
    // No parameter list and no defines are handed over. An ESyntaxError is not caught, so a table
    // entry that does not compile fails its test instead of yielding an empty result that might
    // look correct.
    CompileShader(text, nullptr, &messages, nullptr, result.Output);
    for (const TMessage& message : messages)
        result.Messages.push_back(message.Text);
    return result;
}

// The instruction and declaration lines between the header and "END", without line endings.
std::vector<std::string> Lines(const std::string& output) {
    // Splits at CR LF and steps over both characters. The header and END come back as lines too,
    // and the program table expects them. Text after the last CR LF is dropped, so a final line
    // counts only if it is terminated.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

// The order of Messages matters, since the vectors are compared element by element; an empty
// vector demands that the compiler reports nothing at all.
struct TMessageCase {
    const char* Name;
    const char* Source;
    std::vector<std::string> Messages;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter of
// a failing case. Without it the struct would be printed as raw bytes.
void PrintTo(const TMessageCase& messageCase, std::ostream* out) {
    *out << messageCase.Name;
}

class UsageChecks : public ::testing::TestWithParam<TMessageCase> {};

// The same messages with and without the optimizer.
TEST_P(UsageChecks, ReportsTheseMessages) {
    const TMessageCase& messageCase = GetParam();
    // The directive in the second compilation is put in front of the source without a line end, so
    // the line numbers stay the same and one expected list serves both runs. A hint that depended
    // on instructions the optimizer removes would show up as a difference here.
    EXPECT_EQ(Compile(messageCase.Source).Messages, messageCase.Messages);
    EXPECT_EQ(Compile(std::string("{$optimize-}") + messageCase.Source).Messages,
              messageCase.Messages);
}

const TMessageCase MessageCases[] = {
    {"ReadBeforeWrite",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "var v, w: vec4;\n"
     "begin\n"
     "  result.position := vertex.position;\n"
     "  w := v * vertex.color;\n"
     "  result.color := v - w;\n"
     "  v := w;\n"
     "  result.texcoord := v;\n"
     "end.\n",
     {"[Warning] Line 6: Variable \"v\" might not have been initialized",
      "[Warning] Line 7: Variable \"v\" might not have been initialized"}},
    {"EverySourceReadingIt",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "var v: vec4;\n"
     "begin\n"
     "  result.position := vertex.position;\n"
     "  result.color := v + v;\n"
     "end.\n",
     {"[Warning] Line 6: Variable \"v\" might not have been initialized",
      "[Warning] Line 6: Variable \"v\" might not have been initialized"}},
    {"PositionNeverWritten",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "begin\n"
     "  result.color := vertex.color;\n"
     "end.\n",
     // The scanner has stepped past the final line end: the empty line after it.
     {"[Warning] Line 6: Variable \"result.position\" might not have been initialized"}},
    {"PositionNeverWrittenLastLine",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "begin\n"
     "  result.color := vertex.color;\n"
     "end.",
     {"[Warning] Line 5: Variable \"result.position\" might not have been initialized"}},
    {"PositionInvariant",
     "program p;\n"
     "uses arb_vertex_program, arb_position_invariant;\n"
     "begin\n"
     "  result.color := vertex.color;\n"
     "end.\n",
     {}},
    {"ColorNeverWritten",
     "program p;\n"
     "uses arb_fragment_program;\n"
     "var c: vec4;\n"
     "begin\n"
     "  c := fragment.color;\n"
     "  result.depth := fragment.position;\n"
     "end.\n",
     {"[Hint] Line 5: Value assigned to \"c\" never used",
      "[Warning] Line 8: Variable \"result.color\" might not have been initialized"}},
    {"ConstantsAlwaysReported",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "const k: single = 2;\n"
     "const unused: vec4 = vector(1, 0, 0, 1);\n"
     "const a: array[0..2] of single = (1, 2, 3);\n"
     "const b: array[0..1] of single = (4, 5);\n"
     "param light: vec4;\n"
     "param m: array[0..3] of vec4;\n"
     "begin\n"
     "  result.position := vertex.position * k;\n"
     "  result.color := vertex.color * b[1];\n"
     "end.\n",
     {"[Hint] Line 3: Variable \"k\" declared but never used",
      "[Hint] Line 4: Variable \"unused\" declared but never used",
      "[Hint] Line 5: Variable \"a[0]\" declared but never used",
      "[Hint] Line 7: Variable \"light\" declared but never used",
      "[Hint] Line 8: Variable \"m[0]\" declared but never used"}},
    {"RoutineRegisters",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "function f(x: vec4): vec4;\n"
     "var y: vec4;\n"
     "begin\n"
     "  f_Result := x;\n"
     "end;\n"
     "begin\n"
     "  result.position := vertex.position;\n"
     "  result.color := vertex.color;\n"
     "end.\n",
     {"[Hint] Line 3: Variable \"f_Result\" declared but never used",
      "[Hint] Line 3: Variable \"f_x\" declared but never used",
      "[Hint] Line 4: Variable \"f_y\" declared but never used"}},
    {"AssignedTwice",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "var v: single;\n"
     "begin\n"
     "  v := vertex.position.x;\n"
     "  v := vertex.position.y;\n"
     "  result.position := vertex.position;\n"
     "  result.color := v;\n"
     "end.\n",
     {"[Hint] Line 5: Value assigned to \"v.w\" never used"}},
    // The inverse of a condition without an else branch is computed and never read: a value
    // only the compiler made, so no hint names its temporary (the author's dead value is still
    // reported).
    {"ConditionTemporariesNeverNamed",
     "program p;\n"
     "uses arb_fragment_program;\n"
     "var c: vec4;\n"
     "begin\n"
     "  c := fragment.color;\n"
     "  if fragment.color.x < 0.1 then\n"
     "    discard;\n"
     "  c := fragment.color;\n"
     "  result.color := c;\n"
     "end.\n",
     {"[Hint] Line 5: Value assigned to \"c\" never used"}},
};

// The generator makes the case name part of the test name, so names must be unique and consist of
// letters and digits only; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Cases, UsageChecks, ::testing::ValuesIn(MessageCases),
                         [](const auto& param) { return std::string(param.param.Name); });

// Unlike the message table, this one pins the complete program text, including the declared
// temporaries and the order of the instructions, so any change to code generation or optimisation
// shows up here.
struct TProgramCase {
    const char* Name;
    const char* Source;
    std::vector<std::string> Lines; // the whole output, header to END
};

void PrintTo(const TProgramCase& programCase, std::ostream* out) {
    *out << programCase.Name;
}

class OptimizedPrograms : public ::testing::TestWithParam<TProgramCase> {};

TEST_P(OptimizedPrograms, WritesThisProgram) {
    const TProgramCase& programCase = GetParam();
    // Messages are not compared here. A case that wants unoptimized output carries the directive
    // in its own source.
    EXPECT_EQ(Lines(Compile(programCase.Source).Output), programCase.Lines);
}

// The first two cases are the same program without and with the optimizer. Optimized, v disappears
// and its reads become vertex.color.xyzw, but temp0 and temp1 both stay because the MUL needs them
// together. In DisjointTemporariesShareOneName the first sum is finished with once result.color is
// written, so the difference can reuse temp1. In IdenticalDotProductsMerged one DP3 remains and
// its result is added to itself. In ZeroAdditionsBecomeMoves zero minus vertex.color becomes a
// move of the negated colour, not of the colour itself.
const TProgramCase ProgramCases[] = {
    {"UnoptimizedKeepsEverything",
     "{$optimize-}\n"
     "program p;\n"
     "uses arb_vertex_program;\n"
     "var v: vec4;\n"
     "begin\n"
     "  v := vertex.color;\n"
     "  v := v;\n"
     "  result.position := vertex.position;\n"
     "  result.color := (v + vertex.normal) * (v - vertex.normal);\n"
     "end.\n",
     {"!!ARBvp1.0", "TEMP v;", "TEMP temp0;", "TEMP temp1;", "MOV v,vertex.color;", "MOV v,v;",
      "MOV result.position,vertex.position;", "SUB temp0,v,vertex.normal;",
      "ADD temp1,v,vertex.normal;", "MUL result.color,temp1,temp0;", "END"}},
    {"OptimizedDropsMovesAndKeepsOverlappingTemporaries",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "var v: vec4;\n"
     "begin\n"
     "  v := vertex.color;\n"
     "  v := v;\n"
     "  result.position := vertex.position;\n"
     "  result.color := (v + vertex.normal) * (v - vertex.normal);\n"
     "end.\n",
     {"!!ARBvp1.0", "TEMP temp0;", "TEMP temp1;", "MOV result.position,vertex.position;",
      "SUB temp0,vertex.color.xyzw,vertex.normal;", "ADD temp1,vertex.color.xyzw,vertex.normal;",
      "MUL result.color,temp1,temp0;", "END"}},
    {"IdenticalDotProductsMerged",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "begin\n"
     "  result.position := vertex.position;\n"
     "  result.color := dot(vertex.color, vertex.normal) + dot(vertex.color, vertex.normal);\n"
     "end.\n",
     {"!!ARBvp1.0", "TEMP temp1;", "MOV result.position,vertex.position;",
      "DP3 temp1,vertex.color,vertex.normal;", "ADD result.color,temp1.xyzw,temp1;", "END"}},
    {"DisjointTemporariesShareOneName",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "begin\n"
     "  result.position := vertex.position;\n"
     "  result.color := (vertex.color + vertex.normal) * 2;\n"
     "  result.texcoord[0] := (vertex.color - vertex.normal) * 3;\n"
     "end.\n",
     {"!!ARBvp1.0", "TEMP temp1;", "MOV result.position,vertex.position;",
      "ADD temp1,vertex.color,vertex.normal;", "MUL result.color,temp1,{2,2,2,2}.w;",
      "SUB temp1,vertex.color,vertex.normal;", "MUL result.texcoord[0],temp1,{3,3,3,3}.w;", "END"}},
    {"ZeroAdditionsBecomeMoves",
     "program p;\n"
     "uses arb_vertex_program;\n"
     "begin\n"
     "  result.position := vertex.position + vector(0, 0, 0, 0);\n"
     "  result.color := vector(0, 0, 0, 0) - vertex.color;\n"
     "end.\n",
     {"!!ARBvp1.0", "MOV result.position,vertex.position;", "MOV result.color,-vertex.color;",
      "END"}},
};

// A separate fixture class lets this suite use the same prefix, Cases, as the message suite above,
// because the suite name keeps the full test names apart.
INSTANTIATE_TEST_SUITE_P(Cases, OptimizedPrograms, ::testing::ValuesIn(ProgramCases),
                         [](const auto& param) { return std::string(param.param.Name); });

} // namespace
