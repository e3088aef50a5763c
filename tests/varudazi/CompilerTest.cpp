// The compiler as a whole: exact messages of compile errors (with their line numbers) and the
// exact text of small programs, written with $optimize- so that the code is seen as generated.
#include "CommaLocale.h"
#include "OutputCases.h"
#include "TestSupport.h"

#include <clocale>

#include <gtest/gtest.h>
#include <locale>
#include <stdexcept>

namespace {

// An empty Error means that the source must compile.
struct TErrorCase {
    const char* Name;
    std::string Source;
    std::string Error;
};

TEST(CompilerErrors, ExactMessages) {
    const TErrorCase cases[] = {
        {"NoUsesClause", "program t;\nbegin end.", "Invalid unit"},
        {"LastUnitChoosesTheTarget",
         "program t;\nuses arb_fragment_program, arb_vertex_program;\nbegin end.",
         "[Error] Line 2:Invalid unit \"arb_fragment_program\""},
        {"DirectiveWithoutSign", Vertex("{$optimize} begin end."),
         "[Error] Line 3:Invalid compiler directive \"$optimize\""},
        {"UndefinedType", Vertex("var x: color; y: vec4;\nbegin end."),
         "[Error] Line 3:Undefined type: \"color\""},
        {"ReservedTexture", Vertex("var texture: vec4;\nbegin end."),
         "[Error] Line 3:Identifier redeclared: \"texture\""},
        {"ReservedMov", Vertex("var MOV: vec4;\nbegin end."),
         "[Error] Line 3:Identifier redeclared: \"MOV\""},
        {"ReservedLerp", Vertex("var Lerp: vec4;\nbegin end."),
         "[Error] Line 3:Identifier redeclared: \"Lerp\""},
        {"ReservedMin", Vertex("var min: vec4;\nbegin end."),
         "[Error] Line 3:Identifier redeclared: \"min\""},
        {"ReservedState", Vertex("var state: vec4;\nbegin end."),
         "[Error] Line 3:Identifier redeclared: \"state\""},
        {"Redeclared", Vertex("var a: vec4; a: single;\nbegin end."),
         "[Error] Line 3:Identifier redeclared: \"a\""},
        {"RoutineRedeclared", Vertex("var f: vec4;\nprocedure f; begin end;\nbegin end."),
         "[Error] Line 4: Identfier redeclared: \"f\""},
        {"RepeatedParameter", Vertex("procedure f(a: vec4; a: single); begin end;\nbegin end."),
         "[Error] Line 3:Identifier redeclared: a"},
        {"ParameterNamedResult", Vertex("function f(Result: vec4): vec4; begin end;\nbegin end."),
         "[Error] Line 3:Identifier redeclared: Result"},
        {"RepeatedLocal", Vertex("procedure f;\nvar y: vec4; y: single;\nbegin end;\nbegin end."),
         "[Error] Line 4:Identifier redeclared: \"y\""},
        {"ArrayLowBound", Vertex("const k: array[1..2] of single = (1, 2);\nbegin end."),
         "[Error] Line 3:0 expected but \"1\" found"},
        {"ArraySize", Vertex("const k: array[0..-1] of single = ();\nbegin end."),
         "Line 3:\"integer\" expected but \"-\" found"},
        {"NonConstantArrayElement",
         Vertex(
             "var v: vec4;\nconst k: array[0..1] of single = (1, v); x: single = 1;\nbegin end."),
         "[Error] Line 4:Constant expression expected"},
        {"NonConstantConstant",
         Vertex("var v: vec4;\nconst k: vec4 = v; x: single = 1;\nbegin end."),
         "[Error] Line 4:Constant expression expected"},
        {"IntegerConstant", Vertex("const k: integer = 1.5; x: single = 1;\nbegin end."),
         "[Error] Line 3:Incompatible types"},
        {"IntegerArrayElement",
         Vertex("const k: array[0..1] of integer = (1, 2.5); x: single = 1;\nbegin end."),
         "[Error] Line 3:Incompatible types"},
        {"SemicolonAfterBegin", Vertex("begin ;\nend."),
         "Line "
         "4:\"identifier\",\"integer\",\"float\",\"with\",\"discard\",\"end\",\"if\",\"for\","
         "\"not\",\"+\",\"-\",\"(\" expected but \";\" found"},
        {"TwoPrefixMinus", Vertex("var x: vec4;\nbegin x := - -x; end."),
         "Line 4:\"identifier\",\"integer\",\"float\",\"not\",\"(\" expected but \"-\" found"},
        {"ScalarWithSwizzle", Vertex("var x, s: single;\nbegin x := s.x; end."),
         "[Error] Line 4:Invalid swizzle: \"x\""},
        {"SourceWithMask", Vertex("var x, v: vec4;\nbegin x := v.xy; end."),
         "[Error] Line 4:Invalid swizzle: \"xy\""},
        {"ReadingAnOutput", Vertex("var x: vec4;\nbegin x := result.color; end."),
         "[Error] Line 4:Variable ist writeonly: \"result.color\""},
        {"Undeclared", Vertex("var x: vec4;\nbegin x := y; end."),
         "[Error] Line 4:Undeclared Identifier: \"y\""},
        {"GlobalInsideRoutine",
         Vertex("var g: vec4;\nprocedure p; begin g := vertex.position; end;\nbegin p; end."),
         "[Error] Line 4:Undeclared Identifier: \"g\""},
        {"Recursion",
         Vertex("function f(x: single): single; begin Result := f(x); end;\nbegin result.position "
                ":= vector(f(1), 0, 0, 1); end."),
         "[Error] Line 3:Recursive function call not allowed"},
        {"IndirectRecursion",
         Vertex("procedure q; begin end;\nprocedure p; begin q; end;\nbegin p; end."), ""},
        {"RecursionThroughAnotherRoutine",
         Vertex("procedure q;\nbegin p; end;\nprocedure p;\nbegin q; end;\nbegin p; end."),
         "[Error] Line 4:Recursive function call not allowed"},
        {"ProcedureAsValue", Vertex("var x: vec4;\nprocedure p; begin end;\nbegin x := p; end."),
         "[Error] Line 5:Incompatible types"},
        {"ParameterCount",
         Vertex("var x: vec4;\nfunction f(a: vec4): vec4; begin Result := a; end;\nbegin x := f(x, "
                "x); end."),
         "[Error] Line 5:Invalid parameter count"},
        {"VarArgumentNotAVariable",
         Vertex("procedure p(var a: vec4); begin end;\nbegin p(vertex.position); end."),
         "[Error] Line 4:Types of actual and formal parameters must be identical"},
        {"VarArgumentWithSwizzle",
         Vertex("var v: vec4;\nprocedure p(var a: vec4); begin end;\nbegin p(v.xy); end."),
         "[Error] Line 5:Invalid swizzle:xy"},
        {"IntegerParameter",
         Vertex("var v: vec4;\nprocedure p(i: integer); begin end;\nbegin p(v.x); end."),
         "[Error] Line 5:Incompatible types"},
        {"StatementExpected", Vertex("var v: vec4;\nbegin v; end."),
         "[Error] Line 4:Statement expected"},
        {"IdentifierExpected", Vertex("begin 1; end."), "[Error] Line 3:Identifier expected"},
        {"UnknownCall", Vertex("var v: vec4;\nbegin v := foo(v); end."),
         "[Error] Line 4:Undeclared identifier: \"foo\""},
        {"AssignToParameter", Vertex("param p: vec4;\nbegin p := vertex.position; end."),
         "[Error] Line 4:Left side cannot be assigned to"},
        {"AssignToInput", Vertex("begin vertex.position := vertex.normal; end."),
         "[Error] Line 3:Left side cannot be assigned to"},
        {"IntegerAssignment", Vertex("var i: integer;\nbegin i := 0.5; end."),
         "[Error] Line 4:Incompatible types"},
        {"IntegerPlusFloat", Vertex("var i, j: integer;\nbegin j := 1; i := j + 1.5; end."),
         "[Error] Line 4:Incompatible types"},
        {"FloatPlusInteger", Vertex("var i, j: integer;\nbegin j := 1; i := 1.5 + j; end."),
         "[Error] Line 4:Incompatible types"},
        {"CounterNotInteger", Vertex("var s: single;\nbegin for s := 0 to 1 do s := 1; end."),
         "[Error] Line 4:Integer variable expected"},
        {"CounterAssignedInLoop", Vertex("var i: integer;\nbegin for i := 0 to 1 do i := 1; end."),
         "[Error] Line 4:Left side cannot be assigned to"},
        {"NonConstantBound",
         Vertex("var i: integer; s: single;\nbegin for i := 0 to s do s := 1; end."),
         "[Error] Line 4:Constant expression expected"},
        {"FloatBound",
         Vertex("var i: integer; s: single;\nbegin for i := 0 to 1.5 do s := 1; end."),
         "[Error] Line 4:Integer expression expected"},
        {"WithUndeclared", Vertex("begin with nothing do result.position := vertex.position; end."),
         "[Error] Line 3: Undeclared Identifier: \"nothing\""},
        {"DiscardInVertexProgram", Vertex("begin discard; end."),
         "[Error] Line 3: Discard not allowed"},
        {"MatrixExpected",
         Vertex("var v: vec4;\nbegin v := matrixmult4(state.matrix.foo, v); end."),
         "[Error] Line 4: Matrix expected "},
        {"MatrixNotAName", Vertex("var v: vec4;\nbegin v := matrixmult4(1, v); end."),
         "[Error] Line 4: Identifier expected "},
        {"MatrixRowCount", Vertex("var v: vec4;\nbegin v := matrixmult3(matrix(v, v), v); end."),
         "[Error] Line 4: Invalid parameter count "},
        {"BuiltInArgumentCount", Vertex("var v: vec4;\nbegin v := dot3(v); end."),
         "[Error] Line 4:Invalid parameter count"},
        {"ProgramIsAKeyword",
         Vertex("var v: vec4;\nbegin v := state.matrix.program[0].row[0]; end."),
         "Line 4:\"identifier\" expected but \"program\" found"},
        {"ProgramEnvOutOfRange", Vertex("var v: vec4;\nbegin v := program_env[32]; end."),
         "[Error] Line 4:Undeclared Identifier: \"program_env[32]\""},
        {"TexgenSplitAtR", Vertex("var v: vec4;\nbegin v := state.texgen[0].eye.r; end."),
         "[Error] Line 4:Undeclared Identifier: \"state.texgen[0].eye.r\""},
        {"PositionInvariantRemovesPosition",
         "program t;\nuses arb_vertex_program, ARB_position_invariant;\nbegin result.position := "
         "vertex.position; end.",
         "[Error] Line 3:Undeclared Identifier: \"result.position\""},
        {"FragmentBuiltInInVertexProgram", Vertex("var v: vec4;\nbegin v := texture2d(0, v); end."),
         "[Error] Line 4:Undeclared identifier: \"texture2d\""},
        {"VertexArgumentCount", Vertex("var v: vec4;\nbegin v := lerp(v, v); end."),
         "[Error] Line 4:Invalid parameter count"},
        {"ProjectiveArgumentCount",
         Fragment("var v: vec4;\nbegin v := texture2dproj(0, v, v); end."),
         "[Error] Line 4:Invalid parameter count"},
        {"DrawBuffersNeedTheOption", Fragment("begin result.color[1] := fragment.color; end."),
         "[Error] Line 3:Undeclared Identifier: \"result.color[1]\""},
        {"TextureUnitNotConstant", Fragment("var v: vec4;\nbegin v := texture2d(v.x, v); end."),
         "[Error] Line 4:Constant expression expected"},
        // Mends: outputs written under a condition, divisions by zero, integer ranges,
        // integer operators, counters of empty loops, unsupported operators.
        {"OutputInsideIf",
         Vertex("var s: single;\nbegin if s > 0 then result.color := vertex.color; end."),
         "[Error] Line 4:Variable ist writeonly: \"result.color\""},
        {"DivisionByZero", Vertex("var v: vec4;\nbegin v := v / 0; end."),
         "[Error] Line 4:Division by zero"},
        {"ConstantDivisionByZero",
         Vertex("const k: single = 1 / (2 - 2); x: single = 1;\nbegin end."),
         "[Error] Line 3:Division by zero"},
        {"IntegerOutOfRange",
         Vertex("var v: vec4; i: integer;\nbegin for i := 0 to 99999999999 do v := v; end."),
         "[Error] Line 4:Integer constant out of range: \"99999999999\""},
        {"IntegerDivisionByZero",
         Vertex("var v: vec4; i: integer;\nbegin for i := 0 to 1 div 0 do v := v; end."),
         "[Error] Line 4:Division by zero"},
        {"DivNeedsConstants", Vertex("var s: single;\nbegin s := s div 2; end."),
         "[Error] Line 4:Constant expression expected"},
        {"DotOnExpression", Vertex("var v: vec4;\nbegin v := (v).x; end."),
         "[Error] Line 4:Operator not supported: \".\""},
        {"CounterAfterEmptyLoop",
         Vertex("var v: vec4; i: integer;\nbegin for i := 1 to 0 do v := v;\nv.x := i; end."),
         "[Error] Line 5:Loop counter has no value after a loop without iterations: \"i\""},
        {"ArrayTooLarge", Vertex("param p: array[0..2147483647] of vec4;\nbegin end."),
         "[Error] Line 4:Invalid array size"},
        // Literals must fit a 32-bit float (their text is copied into the output); long ones
        // are shortened in the message.
        {"LiteralBeyondFloat",
         Vertex("var v: vec4;\nbegin v := v *\n" + std::string(10000, '9') + "; end."),
         "[Error] Line 5:Number out of range: \"999999999999999999999999...\""},
        {"LiteralBelowFloat",
         Vertex("var v: vec4;\nbegin v := v * 0." + std::string(50, '0') + "1; end."),
         "[Error] Line 4:Number out of range: \"0.0000000000000000000000...\""},
        {"LargestFloatFits",
         Vertex("var v: vec4;\nbegin v := v * 340282346638528859811704183484516925440; end."), ""},
        // A literal's text is written four times per use: beyond 255 characters it is refused
        // even when its value fits.
        {"LongestLiteralFits",
         Vertex("var v: vec4;\nbegin v := v * 1." + std::string(253, '0') + "; end."), ""},
        {"LiteralTooLong",
         Vertex("var v: vec4;\nbegin v := v * 1." + std::string(254, '0') + "; end."),
         "[Error] Line 4:Number out of range: \"1.0000000000000000000000...\""},
        {"HexLiteralBeyondInteger", Vertex("var v: vec4;\nbegin v := v * $1FFFFFFFF; end."),
         "[Error] Line 4:Integer constant out of range: \"$1FFFFFFFF\""},
        // Bytes outside ASCII (here UTF-8 for an accented letter) are shown as escapes.
        {"StrayByteEscaped", Vertex("var v: vec4;\nbegin v := \xC3\xA9; end."),
         "Line 4:\"identifier\",\"integer\",\"float\",\"not\",\"+\",\"-\",\"(\" expected but "
         "\"\\xC3\" found"},
        {"StringBytesEscaped", Vertex("var v: vec4;\nbegin v := v * '\xC3\xA9\t'; end."),
         "Line 4:\"identifier\",\"integer\",\"float\",\"not\",\"+\",\"-\",\"(\" expected but "
         "\"\\xC3\\xA9\\x09\" found"},
        {"DirectiveBytesEscaped", Vertex("{$optimiz\xC3\xA9}begin end."),
         "[Error] Line 3:Invalid compiler directive \"$optimiz\\xC3\\xA9\""},
        // Real nesting is still refused before it exhausts the stack.
        {"NestingTooDeep",
         Vertex("var v: vec4;\nbegin v := " + std::string(201, '(') + "v" + std::string(201, ')') +
                "; end."),
         "[Error] Line 4:Expression too complex"},
    };
    for (const TErrorCase& c : cases) {
        TCompiled compiled = CompileText(c.Source);
        EXPECT_EQ(compiled.Error, c.Error) << c.Name << "\n" << c.Source;
        // A source that fails must not leave a partly written program in the output. Cases without
        // an error may produce any text, since only their acceptance is tested here.
        if (!c.Error.empty()) {
            EXPECT_EQ(compiled.Output, "") << c.Name;
        }
    }
}

TEST(CompilerText, ByteOrderMarkIsSkipped) {
    const std::string source =
        Vertex("var v: vec4;\nbegin v := vertex.position; result.position := v; end.");
    TCompiled plain = CompileText(source);
    // The three bytes are the UTF-8 byte order mark, placed before the word "program", where any
    // other stray byte would be read as part of the source.
    TCompiled marked = CompileText("\xEF\xBB\xBF" + source);
    EXPECT_EQ(marked.Error, "");
    EXPECT_EQ(marked.Output, plain.Output);
    // Without this check two empty outputs would also count as equal.
    EXPECT_NE(marked.Output, "");
}

// "n" copies of "text", separated by "separator".
std::string Repeated(const std::string& text, const std::string& separator, int n) {
    // The text is there once before the loop starts, so n copies have n - 1 separators and an n
    // below 1 still gives one copy. With an empty text, Repeated("", " / 2", 2001) yields " / 2"
    // 2000 times.
    std::string joined = text;
    for (int i = 1; i < n; ++i)
        joined += separator + text;
    return joined;
}

// Huge sources fail as soon as a limit is passed, with the line where it was passed, before
// the rest is read into a tree: a 15 MB source of statements stops at its line 65541.
TEST(CompilerLimits, ProgramTooLongAsSoonAsALimitIsPassed) {
    const std::string statement = "x := vertex.position;\r\n";
    std::string statements;
    // The text stays below the 16 MB source bound, so the refusal comes from the program's length
    // and not from its size in bytes.
    while (statements.size() < (size_t(15) << 20))
        statements += statement;
    std::string arrays;
    for (int i = 0; i < 70; ++i)
        arrays += "param a" + std::to_string(i) + ": array[0..4095] of vec4;\r\n";
    const std::string head = "program t;\r\nuses arb_vertex_program;\r\nvar x: vec4;\r\n";
    const struct {
        const char* Name;
        std::string Source;
        std::string Error;
    } cases[] = {
        {"Statements", head + "begin\r\n" + statements + "end.",
         "[Error] Line 65541:Program too long"},
        {"OneHugeExpression", head + "begin\r\nx :=\r\n" + Repeated("x", "+", 200000) + ";\r\nend.",
         "[Error] Line 6:Program too long"},
        {"Names", head + arrays + "begin end.", "[Error] Line 67:Program too long"},
        {"SourceBeyondTheBound", head + std::string((size_t(16) << 20) + 1, ' ') + "begin end.",
         "Source text larger than 16 MB"},
    };
    for (const auto& c : cases) {
        // Both strings are new for each case, so an error text cannot carry over into the next
        // one. An exception of another type is not caught and fails the test.
        std::string output;
        std::string error;
        try {
            CompileShader(c.Source, nullptr, nullptr, nullptr, output);
        } catch (const ESyntaxError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.Error) << c.Name;
    }
}

// Long chains of operators compile without recursing once per operator (the sanitizer build
// runs these with its larger stack frames), and a chain compiled in steps gives the same
// instructions, in the same order, as a short one.
TEST(CompilerLimits, LongChainsCompile) {
    const std::string v = "vertex.position";
    // The optimizer is off, so the long code is written as generated. The cases share these
    // variables; s, i and j serve the scalar and integer chains, p the constant index.
    const std::string head =
        "program t;\nuses arb_vertex_program;\n{$optimize-}\n"
        "var x: vec4; s: single; i, j: integer;\nparam p: array[0..3] of vec4;\n"
        "begin\n";
    // In the case with constant index and bound, 2000 ones added and 2000 taken away give 0, so
    // the loop runs once. The index is 1 - 1999 + 2000 = 2, inside p's range 0 to 3; a chain
    // folded wrongly would leave that range or change the number of rounds.
    const struct {
        const char* Name;
        std::string Body;
    } cases[] = {
        {"Sum", "x := " + Repeated(v, " + ", 5000) + ";"},
        {"Differences", "x := " + Repeated(v, " - ", 2000) + ";"},
        {"SumOfProducts", "x := " + Repeated(v + " * s", " + ", 2000) + ";"},
        {"DivisionsByConstants", "x := " + v + Repeated("", " / 2", 2001) + ";"},
        {"Comparisons", "x := " + Repeated(v, " < ", 2000) + ";"},
        {"SquareOfAChain",
         "x := (" + Repeated(v, " + ", 1000) + ") * (" + Repeated(v, " + ", 1000) + ");"},
        {"IntegerChain", "j := 1; i := " + Repeated("j", " + ", 2000) + ";"},
        {"ConstantIndexAndBound", "for i := 0 to " + Repeated("1", " + ", 2000) +
                                      " - 2000 do x := p[" + Repeated("1", " - ", 2000) +
                                      " + 2000];"},
        {"InAnUnrolledLoop", "for i := 0 to 1 do x := " + Repeated(v, " + ", 2000) + ";"},
        {"NestedCalls", "x := " + Repeated("abs(", "", 150) + v + std::string(150, ')') + ";"},
    };
    for (const auto& c : cases) {
        TCompiled compiled = CompileText(head + c.Body + "\nresult.position := x;\nend.");
        EXPECT_EQ(compiled.Error, "") << c.Name;
        // The final move is looked for because it is the last statement: finding it shows that the
        // code after the long chain was generated too.
        EXPECT_NE(compiled.Output.find("MOV result.position,x;"), std::string::npos) << c.Name;
    }

    // Routines that each call the one before: a few hundred compile, thousands are refused
    // before they exhaust the stack.
    for (int count : {300, 3000}) {
        // The routines are procedures with a var parameter, so the nesting is one of statements.
        // Each hands the same variable down until f0 doubles it.
        std::string routines = "procedure f0(var v: vec4); begin v := v * 2; end;\n";
        for (int i = 1; i < count; ++i)
            routines += "procedure f" + std::to_string(i) + "(var v: vec4); begin f" +
                        std::to_string(i - 1) + "(v); end;\n";
        TCompiled compiled =
            CompileText("program t;\nuses arb_vertex_program;\nvar x: vec4;\n" + routines +
                        "begin x := vertex.position; f" + std::to_string(count - 1) +
                        "(x); result.position := x; end.");
        // Nested procedure calls are refused with this message, while chains of functions inside
        // expressions end with "Expression too complex".
        bool refused = compiled.Error.find("Statement nesting too deep") != std::string::npos;
        EXPECT_EQ(refused, count > 1000) << count << ": " << compiled.Error;
        // Any error other than the nesting message fails here, for the short chain as well as for
        // the long one.
        EXPECT_TRUE(refused || compiled.Error.empty()) << compiled.Error;
    }

    // a0 + a1 + ... + a99 over four names: the first ADD adds the first two, every further one
    // adds the previous temporary and the next name, the last writes x.
    const char* const names[] = {"vertex.position", "vertex.color", "vertex.normal",
                                 "vertex.texcoord"};
    // The expected text grows in step with the source, so both use the same name for each term.
    std::string sum = names[0], expected;
    for (int k = 1; k < 100; ++k) {
        sum += std::string(" + ") + names[k % 4];
        // For k = 1 this gives "ADD temp0,vertex.position,vertex.color;", for k = 2 "ADD
        // temp1,temp0,vertex.normal;". The last round, k = 99, writes "ADD
        // x,temp97,vertex.texcoord;" straight into the variable without another temporary.
        std::string dest = k == 99 ? "x" : "temp" + std::to_string(k - 1);
        std::string left = k == 1 ? names[0] : "temp" + std::to_string(k - 2);
        expected += "ADD " + dest + "," + left + "," + names[k % 4] + ";\n";
    }
    TCompiled compiled = CompileText(head + "x := " + sum + ";\nresult.position := x;\nend.");
    std::string code = Lines(compiled.Output);
    // The whole block of 99 instructions is searched for as one text, so their order counts and
    // nothing may stand between them; the declarations before it are free.
    EXPECT_NE(code.find(expected), std::string::npos) << code;
}

// Sums of products whose factors emit instructions of their own (a parenthesised sum, a call,
// a negated, swizzled or clamped factor) compile however many terms they have, in every
// directive setting; parentheses nested thousands deep are still refused before they exhaust
// the stack.
TEST(CompilerLimits, LongSumsOfProductsCompile) {
    const std::string head = "program t;\nuses arb_fragment_program;\nparam a, b: vec4;\n"
                             "function f(x: vec4): vec4; begin Result := x * 2; end;\nbegin\n";
    // Each shape is one term of the sum. They differ in which factor needs an instruction of its
    // own and on which side of the product it stands, and the last two mix products with a plain
    // name or a subtraction.
    const struct {
        const char* Name;
        const char* Term;
    } shapes[] = {
        {"ParenthesisedSum", "a * (b + a)"},
        {"BuiltInCall", "a * abs(b)"},
        {"RoutineCall", "a * f(b)"},
        {"CallFirst", "abs(b) * a"},
        {"NegatedFactor", "-a * b"},
        {"SwizzledFactors", "a.y * (b + a.x)"},
        {"ClampedFactor", "sat(a) * b"},
        {"ProductAndName", "a * (b + a) + b"},
        {"ProductAndDifference", "a * (b - a) - b * a"},
    };
    // The first entry spells out std::pair, and the braced ones after it take their type from it.
    // The directives are put before "program", on the first line, so they leave the line numbers
    // alone. Sums of 5000 terms run with the optimizer off only.
    for (const auto& shape : shapes)
        for (const auto& [terms, directives] : {std::pair{1000, ""},
                                                {1000, "{$regcount+}"},
                                                {1000, "{$optimize-}"},
                                                {5000, "{$optimize-}"}}) {
            TCompiled compiled = CompileText(directives + head + "result.color := " +
                                             Repeated(shape.Term, " + ", terms) + ";\nend.");
            EXPECT_EQ(compiled.Error, "") << shape.Name << " " << terms << " " << directives;
            // The comma after the name shows result.color as the destination of an instruction, so
            // the sum has reached its target.
            EXPECT_NE(compiled.Output.find("result.color,"), std::string::npos) << shape.Name;
        }

    // Here the depth grows instead of the number of terms. In the last two bodies each level opens
    // one parenthesis, directly or in the call of abs, and all of them are closed at the end, so
    // the text is well formed and only its nesting can be refused.
    const struct {
        const char* Name;
        std::string Body;
    } nested[] = {
        {"Parentheses", std::string(5000, '(') + "a" + std::string(5000, ')')},
        {"FactorsInFactors", Repeated("a * (b + ", "", 3000) + "a" + std::string(3000, ')')},
        {"CallsInCalls", Repeated("a * abs(b + ", "", 3000) + "a" + std::string(3000, ')')},
    };
    for (const auto& c : nested) {
        TCompiled compiled = CompileText(head + "result.color :=\n" + c.Body + ";\nend.");
        EXPECT_EQ(compiled.Error, "[Error] Line 7:Expression too complex") << c.Name;
    }
}

// The code of a long sum of products comes out in the order a short one's does: the factors
// that emit instructions, last term first, then the multiply-adds from the first term on,
// each temporary taken when its instruction is emitted.
TEST(CompilerLimits, LongSumOfProductsKeepsTheOrderOfItsCode) {
    const int terms = 1000;
    TCompiled compiled =
        CompileText(Unoptimized(Fragment("param a, b: vec4;\nbegin\nresult.color := " +
                                         Repeated("a * (b + a)", " + ", terms) + ";\nend.")));
    ASSERT_EQ(compiled.Error, "");
    // The terms fold into mad(a, b + a, ...) from the last term in, around the first two:
    // mad(a, b + a, a * (b + a)).
    auto temp = [](int i) { return "temp" + std::to_string(i); };
    // The sums are emitted from the last term to the first, so temp0 belongs to term 999 and
    // temp999 to term 0; in general term k finds its sum in temp(999 - k).
    std::string expected;
    for (int i = 0; i < terms; ++i)
        expected += "ADD " + temp(i) + ",b,a;\n";
    // Term 0 is a plain product in temp1000, and term 1 is added to it in temp1001. From there on
    // each instruction reads the result of the one before.
    expected += "MUL " + temp(terms) + ",a," + temp(terms - 1) + ";\n";
    expected += "MAD " + temp(terms + 1) + ",a," + temp(terms - 2) + "," + temp(terms) + ";\n";
    // For i = 2 this is "MAD temp1002,a,temp997,temp1001;". The last round, i = 998, writes
    // temp1998 from temp1 and temp1997, which leaves only temp0, the sum of the last term, for the
    // final instruction.
    for (int i = 2; i < terms - 1; ++i)
        expected += "MAD " + temp(terms + i) + ",a," + temp(terms - 1 - i) + "," +
                    temp(terms + i - 1) + ";\n";
    // With 1000 terms the running total is in temp1998, and the last multiply-add writes the
    // output directly instead of taking another temporary.
    expected += "MAD result.color,a," + temp(0) + "," + temp(2 * terms - 2) + ";\nEND\n";
    std::string code = Lines(compiled.Output);
    // The length is checked first because the subtraction below is unsigned: with a shorter text
    // it would wrap, and substr would throw instead of reporting a failure.
    ASSERT_GE(code.size(), expected.size());
    // Only the end of the text is compared, as the declarations come before the instructions.
    // Including END in it proves that nothing follows the last multiply-add.
    EXPECT_EQ(code.substr(code.size() - expected.size()), expected);
}

// Integer constants fold from the left, as the operators group: 10 * 3 div 4 is 30 div 4 = 7,
// so the loop runs for 0 to 7, eight times (folding from the right would give 10 * 0 = 0).
TEST(CompilerLimits, IntegerBoundsFoldFromTheLeft) {
    // The other bounds also tell the two directions apart. 20 div 2 div 3 is 10 div 3 = 3, 10 - 4
    // - 3 is 3 and not 10 - 1 = 9, and 17 mod 5 * 2 is 2 * 2 = 4 and not 17 mod 10 = 7. A loop
    // from 0 runs once more than its bound.
    const struct {
        const char* Bound;
        size_t Copies;
    } cases[] = {
        {"10 * 3 div 4", 8}, {"20 div 2 div 3", 4}, {"10 - 4 - 3", 4}, {"17 mod 5 * 2", 5}};
    for (const auto& c : cases) {
        // The loop is unrolled into one ADD per round, so counting them gives the number of
        // rounds. The optimizer stays off so that the copies are counted as generated.
        TCompiled compiled = CompileText(Unoptimized(Vertex(
            "var x: vec4; i: integer;\nbegin x := vertex.position;\nfor i := 0 "
            "to " +
            std::string(c.Bound) + " do x := x + vertex.color;\nresult.position := x; end.")));
        ASSERT_EQ(compiled.Error, "") << c.Bound;
        size_t copies = 0;
        // The search resumes one character after the last hit, so the same instruction is not
        // found twice.
        for (size_t at = compiled.Output.find("ADD x,x,vertex.color;"); at != std::string::npos;
             at = compiled.Output.find("ADD x,x,vertex.color;", at + 1))
            ++copies;
        EXPECT_EQ(copies, c.Copies) << c.Bound;
    }
}

// The source limit counts the bytes of the text: exactly the limit is compiled, one byte more is
// refused.
TEST(CompilerLimits, SourceOfExactlyTheLimitIsCompiled) {
    // The text ends with an opening brace, which makes the padding a comment: the program itself
    // stays the same at both sizes.
    const std::string program = "program t;\r\nuses arb_vertex_program;\r\nbegin "
                                "result.position := vertex.position; end.\r\n{";
    for (size_t size : {MaxSourceSize, MaxSourceSize + 1}) {
        // The 1 taken off is the closing brace. Without it the comment would stay open and the
        // source could fail for a reason other than its size.
        std::string source = program + std::string(size - program.size() - 1, ' ') + "}";
        ASSERT_EQ(source.size(), size);
        std::string output, error;
        try {
            CompileShader(source, nullptr, nullptr, nullptr, output);
        } catch (const ESyntaxError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, size > MaxSourceSize ? "Source text larger than 16 MB" : "") << size;
        // The output must be empty exactly when the source is refused, so a compile that yields
        // nothing without an error fails as well.
        EXPECT_EQ(output.empty(), size > MaxSourceSize) << size;
    }
}

// A source without a unit is refused before the output is touched, so the earlier text is still
// there. Once the unit is known the output is cleared, and the syntax error in the second call
// leaves it empty. Callers therefore cannot rely on the old text after a failure.
TEST(CompilerErrors, InvalidUnitLeavesTheOutputUntouched) {
    std::string output = "before";
    EXPECT_THROW(CompileShader("program t; begin end.", nullptr, nullptr, nullptr, output),
                 ESyntaxError);
    EXPECT_EQ(output, "before");
    EXPECT_THROW(CompileShader("program t; uses arb_vertex_program; begin x end.", nullptr, nullptr,
                               nullptr, output),
                 ESyntaxError);
    EXPECT_EQ(output, "");
}

TEST(CompilerOutput, ExactProgramText) {
    for (const TOutputCase& c : OutputCases()) {
        // Cases without an expected text have nothing to be compared with and are passed over.
        if (c.Expected.empty()) continue;
        TCompiled compiled = CompileText(c.Source);
        EXPECT_EQ(compiled.Error, "") << c.Name;
        EXPECT_EQ(Lines(compiled.Output), c.Expected) << c.Name << "\n" << c.Source;
    }
}

TEST(CompilerOutput, EveryLineEndsWithCarriageReturnAndLineFeed) {
    TCompiled compiled = CompileText(Vertex("begin result.position := vertex.position; end."));
    ASSERT_EQ(compiled.Error, "");
    EXPECT_EQ(compiled.Output.substr(compiled.Output.size() - 5), "END\r\n");
    // The first line feed has to be the second half of the first CR LF pair, so no bare line feed
    // comes before it.
    EXPECT_EQ(compiled.Output.find('\n'), compiled.Output.find("\r\n") + 1);
}

TEST(CompilerOutput, ParameterListHoldsParametersArrayElementsAndConstants) {
    // Parameters and array elements share one numbering: after light 0 and eye 1 the elements of m
    // take 2 and 3. The constant k counts from 0 on its own. None of the names is used by the
    // empty program, yet all are listed.
    TCompiled compiled = CompileText(Vertex(
        "const k: single = 2;\nparam light, eye: vec4; m: array[0..1] of vec4;\nbegin end."));
    ASSERT_EQ(compiled.Error, "");
    std::string list;
    for (const TParamEntry& entry : compiled.Params)
        list += entry.Name + " " + std::to_string(entry.Index) + "\n";
    EXPECT_EQ(list, "k 0\nlight 0\neye 1\nm[0] 2\nm[1] 3\n");
}

TEST(CompilerDirectives, OptimizeAndConditionalSymbols) {
    // Without the optimizer the self move stays; a directive before the heading counts, the
    // last one wins, and one in a skipped block has no effect.
    const std::string body = "program t;\nuses arb_vertex_program;\nvar v: vec4;\nbegin v := "
                             "vertex.position; v := v; result.position := v; end.";
    // A semicolon ends declarations as well as instructions. The two counts compared below come
    // from the same source, so a larger count means more generated text of either kind.
    auto instructions = [](const TCompiled& compiled) {
        return std::count(compiled.Output.begin(), compiled.Output.end(), ';');
    };
    TCompiled off = CompileText("{$optimize-}" + body);
    // The directive is written in two ways to show that its case does not matter, and the second
    // one overrides the first.
    TCompiled on = CompileText("{$OPTIMIZE-}{$Optimize+}" + body);
    TCompiled skipped = CompileText("{$ifdef NOPE}{$optimize-}{$endif}" + body);
    // The symbol is given as "yes" and tested as YES, so conditional symbols are matched without
    // regard to case.
    TCompiled defined = CompileText("{$ifdef YES}{$optimize-}{$endif}" + body, {"yes"});
    ASSERT_EQ(off.Error, "");
    EXPECT_NE(Lines(off.Output).find("MOV v,v;"), std::string::npos);
    EXPECT_EQ(Lines(on.Output).find("MOV v,v;"), std::string::npos);
    EXPECT_EQ(Lines(skipped.Output).find("MOV v,v;"), std::string::npos);
    EXPECT_NE(Lines(defined.Output).find("MOV v,v;"), std::string::npos);
    EXPECT_GT(instructions(off), instructions(on));
}

// The temporaries hold a + b, a - b, b - a and a * b - a, in that order. The second product
// overwrites temp3, since the value in it is not needed again; without the reuse it would take a
// fifth temporary. temp0 and temp1 stay in use until the last instruction reads them.
TEST(CompilerDirectives, RegCountReusesReleasedTemporaries) {
    TCompiled compiled = CompileText(
        "{$optimize-}{$regcount+}" +
        Vertex("var a, b, x: vec4;\nbegin x := (a + b) * (a - b) + (a * b - a) * (b - a); end."));
    ASSERT_EQ(compiled.Error, "");
    EXPECT_EQ(Lines(compiled.Output),
              "!!ARBvp1.0\nTEMP a;\nTEMP b;\nTEMP x;\nTEMP temp0;\nTEMP temp1;\nTEMP temp2;\nTEMP "
              "temp3;\n"
              "ADD temp0,a,b;\nSUB temp1,a,b;\nSUB temp2,b,a;\nMAD temp3,a,b,-a;\n"
              "MUL temp3,temp3,temp2;\n" // the product takes over its operand's register
              "MAD x,temp0,temp1,temp3;\nEND\n");
}

// A temporary handed back twice would be given to two values at once; that is a fault of the
// compiler itself, not of the program, and must not pass silently.
TEST(CompilerDirectives, ReleasingATemporaryTwiceIsAnInternalError) {
    std::unique_ptr<TVertexProgram> program =
        TVertexProgram::Create(Vertex("{$regcount+}\nbegin end."));
    // The test makes sense only with the reuse of registers on, so it stops here if the directive
    // was not taken.
    ASSERT_TRUE(program->RegCountOn);
    std::string temp = program->AllocTemp();
    // A temporary may be handed back with a swizzle attached; the register as a whole is released,
    // as the next release by its plain name shows.
    program->ReleaseTemp(temp + ".xy");
    // The type is std::logic_error and not the ESyntaxError used for faults in a source text, so
    // this cannot pass for a user's mistake.
    EXPECT_THROW(program->ReleaseTemp(temp), std::logic_error);
    EXPECT_EQ(program->AllocTemp(), temp); // still free exactly once
    // If the refused release had entered the register a second time, this call would hand out the
    // same name again.
    EXPECT_NE(program->AllocTemp(), temp);
}

TEST(CompilerMessages, OrderedByLine) {
    std::unique_ptr<TVertexProgram> program =
        TVertexProgram::Create("program t; uses arb_vertex_program; begin end.");
    // Messages from compiling the program itself are removed, so that only the three added below
    // are counted.
    program->Messages.clear();
    program->AddMessage(9, "[Hint]", "nine");
    program->AddMessage(3, "[Hint]", "three");
    program->AddMessage(3, "[Warning]", "three again");
    ASSERT_EQ(program->Messages.size(), 3u);
    EXPECT_EQ(program->Messages[0].Text, "[Hint] Line 3: three");
    EXPECT_EQ(program->Messages[1].Text, "[Warning] Line 3: three again");
    EXPECT_EQ(program->Messages[2].Text, "[Hint] Line 9: nine");
}

TEST(CompilerSymbols, BindingsAreKnownByTheirFullNames) {
    std::unique_ptr<TVertexProgram> program = TVertexProgram::Create(Vertex("begin end."));
    EXPECT_NE(program->FindSymbolByName("state.matrix.mvp.row[0]"), nullptr);
    EXPECT_NE(program->FindSymbolByName("state.matrix.program[31].invtrans.row[3]"), nullptr);
    // Program matrices run from 0 to 31, so 31 is found with all its parts and 32 is unknown.
    EXPECT_EQ(program->FindSymbolByName("state.matrix.program[32].row[0]"), nullptr);
    // The totals are exact on purpose: a name added to or dropped from the tables fails here and
    // has to be counted anew.
    EXPECT_EQ(program->MatrixNames.size(), 196u);
    // IsBuiltin counts as 0 or 1, so names that a program declares would not enter the sum.
    size_t bindings = 0;
    for (const auto& symbol : program->Symbols)
        bindings += symbol->IsBuiltin;
    EXPECT_EQ(bindings, 1037u + 61u); // target-independent ones and the vertex target's
}

TEST(CompilerSymbols, ParameterModesAndTypes) {
    // The four parameters cover the modes var, plain, const and out, while "a, b" tests that two
    // names can share one type.
    std::unique_ptr<TVertexProgram> program =
        TVertexProgram::Create(Vertex("var a, b: vec4;\nprocedure p(var x: vec4; y: vec4; const z: "
                                      "single; out w: integer); begin end;\nbegin end."));
    TSymbolInfo* a = program->FindSymbolByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ValueType, vtVec4);
    EXPECT_NE(program->FindSymbolByName("b"), nullptr);
    // Parameters are stored under the routine's name, an underscore and their own name, so x of p
    // is found as "p_x" and cannot clash with a global x.
    TSymbolInfo* x = program->FindSymbolByName("p_x");
    TSymbolInfo* y = program->FindSymbolByName("p_y");
    TSymbolInfo* z = program->FindSymbolByName("p_z");
    TSymbolInfo* w = program->FindSymbolByName("p_w");
    // The pointers are read below, so a missing symbol has to end the test here.
    ASSERT_TRUE(x && y && z && w);
    EXPECT_TRUE(x->ByRef);
    // A plain parameter carries none of the three marks; each mode in the heading sets its own
    // one.
    EXPECT_FALSE(y->ByRef || y->ReadOnly || y->IsOut);
    EXPECT_TRUE(z->ReadOnly);
    EXPECT_EQ(z->ValueType, vtSingle);
    EXPECT_TRUE(w->IsOut);
    EXPECT_EQ(w->ValueType, vtInteger);
}

// Only the decimal point is changed; the rest of the number format is inherited from the standard
// facet.
struct TCommaPunctuation : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(CompilerNumbers, IndependentOfTheStreamLocale) {
    // The new locale owns the facet and deletes it. It has no name, so making it global affects
    // C++ streams created from then on but leaves the C locale alone; the test after this one
    // covers that.
    std::locale saved =
        std::locale::global(std::locale(std::locale::classic(), new TCommaPunctuation));
    // Both values are computed while compiling, 1 / 2 and 0.25 * 3, so they have to be turned into
    // text anew. A stream using the global locale would write 0,5, and the comma would split the
    // vector into more components.
    TCompiled compiled =
        CompileText(Unoptimized(Vertex("var v: vec4;\nbegin v.x := 1 / 2; v.y := 0.25 * 3; end.")));
    // The old locale is put back before the checks, so their own messages are formatted as usual.
    std::locale::global(saved);
    EXPECT_NE(Lines(compiled.Output)
                  .find("MOV v.x,{0.5,0.5,0.5,0.5}.w;\nMOV v.y,{0.75,0.75,0.75,0.75}.w;"),
              std::string::npos);
}

TEST(CompilerNumbers, IndependentOfTheLocale) {
    TCommaLocale comma;
    // Which locales are installed depends on the machine, so the test is skipped where none has a
    // decimal comma.
    if (!comma.CLocale) GTEST_SKIP() << "no locale with a decimal comma";
    // If the C library still used a point, the compile below would prove nothing.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    // This source holds a computed value and a literal with a fraction, so both the writing and
    // the reading of numbers meet the comma. Read by the locale's rules, 7.5 would end at the
    // point and become 7.
    TCompiled compiled =
        CompileText(Unoptimized(Vertex("var v: vec4;\nbegin v.x := 1 / 2; v.y := 7.5; end.")));
    EXPECT_NE(
        Lines(compiled.Output).find("MOV v.x,{0.5,0.5,0.5,0.5}.w;\nMOV v.y,{7.5,7.5,7.5,7.5}.w;"),
        std::string::npos)
        << compiled.Output;
}

} // namespace
