// The targets without a driver: what each GLSL target refuses (a table), the same messages on
// every target, registers initialised for blends, glslangValidator's verdict on every GLSL
// output of the program corpus, and the command line's --target.
#include "TargetPrograms.h"
#include "TestSupport.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The source with CR LF line ends, as the application and the command line hand it over.
std::string Compile(const std::string& source, TShaderTarget target,
                    TMessageList* messages = nullptr, TInterfaceList* interface = nullptr) {
    // The first nullptr is the parameter list and the second the list of defines, neither of which
    // these tests look at. Messages and interface are passed on only when the caller asks for
    // them. An ESyntaxError goes through to the caller, and the output is then lost.
    std::string output;
    CompileShader(Crlf(source), nullptr, messages, nullptr, output, target, interface);
    return output;
}

// Turns the exception into a value that a table can hold: the text of the ESyntaxError, or an
// empty string when the source compiles. Any other exception is not caught here and fails the test
// that called it.
std::string ErrorOf(const std::string& source, TShaderTarget target) {
    try {
        Compile(source, target);
    } catch (const ESyntaxError& error) {
        return error.what();
    }
    return {};
}

// One source on one target. The message is compared as a whole, so a row pins the line number and
// the quoted name as well as the fact of the refusal.
struct TRefusal {
    TShaderTarget Target;
    std::string Source;
    std::string Message; // empty: accepted
};

TEST(Targets, RefuseWhatTheTargetLacksOnTheLineThatUsesIt) {
    const std::string depth = Fragment("begin\nresult.color := fragment.color;\n"
                                       "result.depth := fragment.position;\nend.");
    const std::string rect =
        Fragment("begin\nresult.color := texturerect(0, fragment.texcoord);\nend.");
    const std::string tex1d =
        Fragment("begin\nresult.color := texture1d(0, fragment.texcoord);\nend.");
    const std::string tex3d =
        Fragment("begin\nresult.color := texture3d(0, fragment.texcoord);\nend.");
    const std::string index = Vertex(
        "begin\nresult.position := vertex.position;\nresult.color := vertex.matrixindex;\nend.");
    // The statement reads one row of a numbered modelview matrix, but the expected message quotes
    // only the matrix, state.matrix.modelview[2], without the ".row[1]" that follows it in the
    // source.
    const std::string blend = Vertex("begin\nresult.position := vertex.position;\n"
                                     "result.color := state.matrix.modelview[2].row[1];\nend.");
    const std::string weight =
        Vertex("begin\nresult.position := vertex.position;\nresult.color := vertex.weight;\nend.");
    const std::string back = Vertex("begin\nresult.position := vertex.position;\n"
                                    "result.color.back := vertex.color;\nend.");
    const std::string buffers = "program t;\nuses arb_fragment_program, ati_draw_buffers;\n"
                                "begin\nresult.color[0] := fragment.color;\n"
                                "result.color[1] := fragment.color;\nend.";
    // Most sources appear both with a target that refuses them and with one that accepts them, so
    // neither a check that refuses too much nor one that has gone missing can pass. When adding a
    // row, keep the empty message for acceptance, since that is what ErrorOf returns.
    const TRefusal cases[] = {
        {TShaderTarget::Essl100, depth,
         "[Error] Line 5:Not supported by target essl100: \"result.depth\""},
        {TShaderTarget::Essl300, depth, ""},
        {TShaderTarget::Glsl120, depth, ""},
        {TShaderTarget::Essl100, rect,
         "[Error] Line 4:Not supported by target essl100: \"texturerect\""},
        {TShaderTarget::Essl300, rect,
         "[Error] Line 4:Not supported by target essl300: \"texturerect\""},
        {TShaderTarget::Glsl330, rect, ""},
        {TShaderTarget::Glsl120, rect, ""},
        {TShaderTarget::Essl300, tex1d,
         "[Error] Line 4:Not supported by target essl300: \"texture1d\""},
        {TShaderTarget::Essl100, tex3d,
         "[Error] Line 4:Not supported by target essl100: \"texture3d\""},
        {TShaderTarget::Essl300, tex3d, ""},
        {TShaderTarget::Glsl120, index,
         "[Error] Line 5:Not supported by target glsl120: \"vertex.matrixindex\""},
        {TShaderTarget::Glsl330, index,
         "[Error] Line 5:Not supported by target glsl330: \"vertex.matrixindex\""},
        {TShaderTarget::Essl300, index,
         "[Error] Line 5:Not supported by target essl300: \"vertex.matrixindex\""},
        {TShaderTarget::Glsl120, blend,
         "[Error] Line 5:Not supported by target glsl120: \"state.matrix.modelview[2]\""},
        {TShaderTarget::Glsl120, weight,
         "[Error] Line 5:Not supported by target glsl120: \"vertex.weight\""},
        {TShaderTarget::Essl100, weight, ""},
        {TShaderTarget::Glsl330, back,
         "[Error] Line 5:Not supported by target glsl330: \"result.color.back\""},
        {TShaderTarget::Glsl120, back, ""},
        {TShaderTarget::Essl100, buffers,
         "[Error] Line 5:Not supported by target essl100: \"result.color[1]\""},
        {TShaderTarget::Essl300, buffers, ""},
        {TShaderTarget::Arb, depth, ""},
        {TShaderTarget::Arb, index, ""},
    };
    // The target and the source are printed with a failure because the rows have no names, and the
    // same source occurs in several of them.
    for (const TRefusal& c : cases)
        EXPECT_EQ(ErrorOf(c.Source, c.Target), c.Message) << TargetName(c.Target) << "\n"
                                                          << c.Source;
}

// The ARB output serves as the yardstick: each program is compiled for it once, then for each GLSL
// target, and both the error text and the list of messages must agree. Messages are collected even
// when compilation ends in an error, because the list is filled through a pointer and outlives the
// exception.
TEST(Targets, GiveTheSameMessagesOnEveryTarget) {
    std::vector<TNamedProgram> programs = TargetPrograms(10);
    // Assigns from a name the body does not declare, so that the error text is compared too, and
    // not just the hints and warnings of programs that compile.
    programs.push_back({"error", Vertex("begin\nresult.position := nothing;\nend.")});
    for (const TNamedProgram& program : programs) {
        TMessageList arbMessages;
        std::string arbError;
        try {
            Compile(program.Source, TShaderTarget::Arb, &arbMessages);
        } catch (const ESyntaxError& error) {
            arbError = error.what();
        }
        for (TShaderTarget target : GlslTargets) {
            TMessageList messages;
            std::string error;
            try {
                Compile(program.Source, target, &messages);
            } catch (const ESyntaxError& e) {
                error = e.what();
            }
            // A refusal belongs to one target and has no counterpart on ARB, so it is left out
            // before the comparison. An ordinary syntax error is not skipped and must match.
            if (RefusedByTarget(error)) continue;
            EXPECT_EQ(error, arbError) << program.Name << " on " << TargetName(target);
            // This has to be an ASSERT: the loop below indexes both lists with one counter and
            // would run past the end of arbMessages if that list were shorter.
            ASSERT_EQ(messages.size(), arbMessages.size()) << program.Name;
            for (size_t i = 0; i < messages.size(); ++i)
                EXPECT_EQ(messages[i].Text, arbMessages[i].Text) << program.Name;
        }
    }
}

// A blend that reads a register no instruction has written gets the register set to zero once,
// at the start; a register read before it is written outside a blend is left as it is.
TEST(Targets, InitialiseOnlyWhatABlendReadsBeforeAnyWrite) {
    // The expected text is all the initialising lines joined together, or empty when there must be
    // none. In the first case b is written only under the condition, so the blend needs its old
    // value. In the second b := p comes first and nothing is added. In the fourth only b.x was
    // written before b.xy is blended, so y is still unset and the whole register is cleared. In
    // the fifth r is already written, but the function's own result register is not, so f_Result
    // gets the line.
    struct TCase {
        std::string Source;
        std::string Initialisations;
    } cases[] = {
        {Vertex("param p: vec4; var b: vec4;\nbegin\nif p.x > 0 then b := p;\n"
                "result.position := b;\nend."),
         "MOV b,{0,0,0,0};\n"},
        {Vertex("param p: vec4; var b: vec4;\nbegin\nb := p;\nif p.x > 0 then b := p * 2;\n"
                "result.position := b;\nend."),
         ""},
        {Vertex("param p: vec4; var b: vec4;\nbegin\nb := b + p;\nresult.position := b;\nend."),
         ""},
        {Vertex("param p: vec4; var b: vec4;\nbegin\nb.x := p.x;\nif p.x > 0 then b.xy := p;\n"
                "result.position := b;\nend."),
         "MOV b,{0,0,0,0};\n"},
        {Vertex(
             "param p: vec4; var r: vec4;\nfunction f(a: vec4): vec4;\nbegin\nResult := a;\n"
             "end;\nbegin\nr := p;\nif p.x > 0 then r := f(p * 2);\nresult.position := r;\nend."),
         "MOV f_Result,{0,0,0,0};\n"},
        {Fragment("var b: vec4;\nbegin\nif fragment.color.x > 0 then b := fragment.color;\n"
                  "result.color := b;\nend."),
         "MOV b,{0,0,0,0};\n"},
    };
    for (const TCase& c : cases) {
        // The optimizer is switched off so that the moves appear as they were generated. ARB
        // output is used because one instruction stands on each line there, which makes the lines
        // easy to pick out.
        std::string text = Lines(Compile("{$optimize-}" + c.Source, TShaderTarget::Arb));
        std::string initialisations;
        // Cuts the text into lines that keep their "\n", which the expected strings contain as
        // well. Text after the last line end is not looked at.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::string line = text.substr(start, end - start + 1);
            // Both conditions are needed: the zero constant must be the source operand, and rfind
            // with position 0 accepts "MOV " only at the very start of the line. Counting every
            // such line also catches an initialisation that is written twice.
            if (line.find(",{0,0,0,0};") != std::string::npos && line.rfind("MOV ", 0) == 0)
                initialisations += line;
        }
        EXPECT_EQ(initialisations, c.Initialisations) << c.Source << "\n" << text;
    }
}

// Constants are named k0, k1, ... in the order the statements first read them, left to right, on
// every build, whichever order the C++ compiler evaluates operands in.
TEST(Targets, NumberConstantsInTheOrderTheStatementsReadThem) {
    // Each statement has at least two different constants, placed as operands of nested
    // expressions or as arguments of one call. In the second statement vector(1, 2, 3, 4) must be
    // k0, although the multiplication to its right has to be computed before the addition.
    const std::string statements[] = {
        "result.position := vector(1, 2, 3, 4) * vertex.position + vector(5, 6, 7, 8);",
        "result.position := vector(1, 2, 3, 4) + vector(5, 6, 7, 8) * vertex.position;",
        "result.color := min(vector(0.5, 0.25, 1, 1), vector(1, 0.5, 0.25, 1));",
        "result.color := lerp(vector(0.5, 0.25, 1, 1), vertex.color, vector(1, 0.5, 0.25, 1));",
        "result.color := vector(dot3(vector(0.5, 0.25, 1, 1), vector(1, 0.5, 0.25, 1)), 0, 0, 1);",
    };
    for (TShaderTarget target : GlslTargets)
        for (const std::string& statement : statements) {
            std::string text = Compile(
                Vertex("begin\nresult.position := vertex.position;\n" + statement + "\nend."),
                target);
            // Only the text from main onwards is searched. Declarations of the constants ahead of
            // it would otherwise count as first uses and hide a wrong order in the statements.
            std::string body = text.substr(text.find("void main()"));
            std::vector<int> order;
            // A 'k' counts as a constant only when a digit follows and no letter or digit precedes
            // it, so a 'k' inside a longer word is passed over. Reading body[at + 1] is allowed
            // even for the last character, where it yields the terminating null. Numbers already
            // seen are not added again: k0, k1, k0 gives 0, 1.
            for (size_t at = 0; (at = body.find('k', at)) != std::string::npos; ++at)
                if (at > 0 && !std::isalnum(static_cast<unsigned char>(body[at - 1])) &&
                    std::isdigit(static_cast<unsigned char>(body[at + 1])))
                    if (int k = std::atoi(body.c_str() + at + 1);
                        std::find(order.begin(), order.end(), k) == order.end())
                        order.push_back(k);
            // First uses: k0, k1, ... in turn.
            EXPECT_GE(order.size(), 2u) << statement << "\n" << text;
            // The position in the list must equal the number found there. If k1 were read before
            // k0, order[0] would be 1 and the check would fail at i = 0.
            for (size_t i = 0; i < order.size(); ++i)
                EXPECT_EQ(order[i], int(i)) << statement << "\n" << text;
        }
}

// Every GLSL output of the corpus, validated by glslangValidator for its stage and version.
TEST(Targets, EveryGlslOutputPassesGlslangValidator) {
    // A missing validator fails the test instead of skipping it. The check comes before the folder
    // is made, so the early return leaves nothing behind.
    ASSERT_EQ(std::system("glslangValidator --version >/dev/null 2>&1"), 0)
        << "glslangValidator (glslang-tools) is not installed";
    // The process id keeps test processes that run at the same time out of each other's folder. A
    // folder left from an earlier process with the same id is removed first.
    fs::path dir = fs::temp_directory_path() / ("varudazi_glslang_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<TNamedProgram> programs = TargetPrograms(RandomProgramsOnGlslTargets(40));
    // Each program's stage, the same on every target: compiled once.
    std::vector<TArbStage> stages;
    for (const TNamedProgram& program : programs)
        stages.push_back(ArbStage(Crlf(program.Source)));
    for (TShaderTarget target : GlslTargets) {
        std::string files;
        std::string refused;
        for (size_t i = 0; i < programs.size(); ++i) {
            // An error found while determining the stage stands in for a compile error, so that
            // program is not compiled again and goes straight to the error handling below.
            std::string glsl, error = stages[i].Error;
            if (error.empty()) {
                try {
                    glsl = Compile(programs[i].Source, target);
                } catch (const ESyntaxError& e) {
                    error = e.what();
                }
            }
            if (!error.empty()) {
                // Names are collected in program order with a space after each, which is why the
                // expected strings further down end with a space. Reordering the corpus changes
                // the expected text.
                if (RefusedByTarget(error)) {
                    refused += programs[i].Name + " ";
                    continue;
                }
                // Any other error is a failure, but the loop goes on, so the remaining programs
                // still reach the validator.
                ADD_FAILURE() << programs[i].Name << " on " << TargetName(target) << ": " << error;
                continue;
            }
            bool vertex = stages[i].Vertex;
            // The validator takes the shader stage from the file extension. The index makes each
            // file name unique within a target, and the target's name does so between targets.
            fs::path file = dir / (std::string(TargetName(target)) + "_" + std::to_string(i) +
                                   (vertex ? ".vert" : ".frag"));
            // The stream is a temporary that is closed at the end of this statement, so the file
            // is complete on disk before the validator starts.
            std::ofstream(file, std::ios::binary) << glsl;
            files += " \"" + file.string() + "\"";
        }
        // Only the programs with 1D and rectangle textures (and on essl100 more than one colour
        // buffer) are refused, and only by the ES targets.
        const char* expected = target == TShaderTarget::Essl100
                                   ? "textures.fp TextureLookups DrawBuffers "
                               : target == TShaderTarget::Essl300 ? "textures.fp TextureLookups "
                                                                  : "";
        EXPECT_EQ(refused, expected) << TargetName(target);
        // One validator run checks all files of a target. The log is overwritten for each target
        // and is read straight after the run, so a failure shows the output that belongs to it.
        fs::path log = dir / "log.txt";
        int status =
            std::system(("glslangValidator" + files + " >\"" + log.string() + "\" 2>&1").c_str());
        EXPECT_EQ(status, 0) << TargetName(target) << ":\n" << ReadText(log);
    }
    fs::remove_all(dir);
}

TEST(Targets, TheCommandLineChoosesTheTargetAndListsTheInterface) {
    fs::path dir =
        fs::temp_directory_path() / ("varudazi_cli_target_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "a.txt", std::ios::binary)
        << "program t;\nuses arb_vertex_program;\nparam p: vec4; q: array[0..1] of vec4;\n"
           "begin\nresult.position := matrixmult4(state.matrix.mvp, vertex.position);\n"
           "result.color := p + q[1] + program_env[2] + vertex.texcoord[1];\nend.\n";
    // Gives the exit code and the standard output of one run; error output is discarded. An end by
    // a signal is returned as -1, which no expected code equals. The output file is replaced on
    // each run.
    auto run = [&](const std::string& arguments) {
        std::string command = std::string("\"") + VARUDAZI_CLI + "\" " + arguments + " \"" +
                              (dir / "a.txt").string() + "\" >\"" + (dir / "out").string() +
                              "\" 2>/dev/null";
        int status = std::system(command.c_str());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "out"));
    };
    auto [status, out] = run("--target glsl330 --params");
    EXPECT_EQ(status, 0);
    // The array q has two elements, so its line ends in 2, and it starts at program_local[1]
    // because p takes slot 0. For attributes the last number is an index instead: 0 for the
    // position and 9 for texcoord[1].
    EXPECT_EQ(out, "uniform p program_local[0] 1\n"
                   "uniform program.env[2] program_env[2] 1\n"
                   "uniform q program_local[1] 2\n"
                   "uniform state.matrix.mvp state_matrix_mvp 1\n"
                   "attribute vertex.position vertex_position 0\n"
                   "attribute vertex.texcoord[1] vertex_texcoord1 9\n");
    std::tie(status, out) = run("--target essl300");
    EXPECT_EQ(status, 0);
    // rfind with position 0 tests how the output begins. GLSL output is expected with a bare "\n"
    // after the version line, ARB output with CR LF after its header.
    EXPECT_EQ(out.rfind("#version 300 es\n", 0), 0u) << out;
    std::tie(status, out) = run("--target arb");
    EXPECT_EQ(out.rfind("!!ARBvp1.0\r\n", 0), 0u) << out;
    // An unknown target name must end the program with code 2; what it writes is not compared.
    std::tie(status, out) = run("--target glsl999");
    EXPECT_EQ(status, 2);
    fs::remove_all(dir);
}

} // namespace
