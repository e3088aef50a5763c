// The command-line tool: exit status, standard output, standard error and the -D, -o and
// --params options.
#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Status is the exit status of the command, or -1 when it did not exit normally, a value none of
// the tests expects.
struct TRun {
    int Status;
    std::string Out, Err;
};

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is named after the running test, so tests executed in parallel do not
        // overwrite each other's out and err files.
        Dir = fs::temp_directory_path() /
              ("varudazi_cli_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    fs::path Write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps CR and LF as given. The unnamed stream is closed at the end of this
        // statement, so the file is complete before its path is handed to the tool.
        std::ofstream(Dir / name, std::ios::binary) << bytes;
        return Dir / name;
    }

    // The arguments go into a shell command unquoted: callers quote their own paths, and may add a
    // redirection such as "</dev/zero". Each call overwrites out and err, so the texts are read
    // back into the result at once.
    TRun Run(const std::string& arguments) {
        std::string command = std::string("\"") + VARUDAZI_CLI + "\" " + arguments + " >\"" +
                              (Dir / "out").string() + "\" 2>\"" + (Dir / "err").string() + "\"";
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(Dir / "out"),
                ReadFile(Dir / "err")};
    }

    fs::path Dir;
};

// The constant k is never used and result.position never written, which gives one hint and one
// warning. The conditional block lets -D TWICE be seen in the generated code.
const char* const Program =
    "program t;\nuses arb_vertex_program;\nconst k: single = 2;\nparam p: vec4;\n"
    "begin\n{$ifdef TWICE}result.color := p * 2;{$else}result.color := p;{$endif}\nend.\n";

TEST_F(CommandLine, WritesTheProgramAndTheHints) {
    fs::path file = Write("a.txt", Program);
    TRun run = Run("\"" + file.string() + "\"");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "!!ARBvp1.0\r\nPARAM p=program.local[0];\r\nMOV result.color,p;\r\nEND\r\n");
    EXPECT_EQ(run.Err,
              "[Hint] Line 3: Variable \"k\" declared but never used\n"
              "[Warning] Line 8: Variable \"result.position\" might not have been initialized\n");
}

TEST_F(CommandLine, LineEndingsDefinesOutputFileAndParameters) {
    // With CR as the only line ending, the compiler must still see the directive and statements as
    // in the LF version.
    std::string crOnly = Program;
    for (char& c : crOnly)
        if (c == '\n') c = '\r';
    fs::path file = Write("cr.txt", crOnly);
    TRun run = Run("-D TWICE -o \"" + (Dir / "prog.txt").string() + "\" \"" + file.string() + "\"");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(
        ReadFile(Dir / "prog.txt"),
        "!!ARBvp1.0\r\nPARAM p=program.local[0];\r\nMUL result.color,p,{2,2,2,2}.w;\r\nEND\r\n");
    // Here the parameter list takes the place of the program text. Constants and parameters are
    // numbered separately, so k and p both have index 0.
    run = Run("--params \"" + file.string() + "\"");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "k 0\np 0\n");
}

TEST_F(CommandLine, CompileErrorsAndUnreadableFiles) {
    fs::path file = Write("bad.txt", "program t;\nuses arb_vertex_program;\nbegin x := 1; end.\n");
    TRun run = Run("-o \"" + (Dir / "none.txt").string() + "\" \"" + file.string() + "\"");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "[Error] Line 3:Undeclared Identifier: \"x\"\n");
    // A failed compile must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(Dir / "none.txt"));
    run = Run("--help");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("usage: varudazi"), std::string::npos);
}

// Whatever fails while reading (a folder, an endless stream, a file beyond the size bound)
// ends in one line naming the file and the reason, and status 2; nothing aborts.
TEST_F(CommandLine, ReadFailuresAreReportedInOneLine) {
    fs::create_directories(Dir / "folder");
    fs::path big = Write("big.txt", std::string((size_t(16) << 20) + 1, ' '));
    // The endless stream has no size that could be looked up beforehand, so the bound has to stop
    // the reading itself. The redirection in its arguments is carried out by the shell that Run
    // starts.
    const struct {
        const char* Name;
        std::string Arguments;
        std::string Err;
    } cases[] = {
        {"Folder", "\"" + (Dir / "folder").string() + "\"",
         "varudazi: cannot read \"" + (Dir / "folder").string() + "\": Is a directory\n"},
        {"EndlessStream", "/dev/stdin </dev/zero",
         "varudazi: cannot read \"/dev/stdin\": larger than 16 MB\n"},
        {"BeyondTheBound", "\"" + big.string() + "\"",
         "varudazi: cannot read \"" + big.string() + "\": larger than 16 MB\n"},
        {"Missing", "\"" + (Dir / "missing.txt").string() + "\"",
         "varudazi: cannot read \"" + (Dir / "missing.txt").string() +
             "\": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        TRun run = Run(c.Arguments);
        EXPECT_EQ(run.Status, 2) << c.Name;
        EXPECT_EQ(run.Out, "") << c.Name;
        EXPECT_EQ(run.Err, c.Err) << c.Name;
    }
}

// The 16 MB bound counts the file's bytes: a file of exactly that size with LF line endings is
// compiled (its lines are not lengthened past the bound on the way), one byte more is refused.
TEST_F(CommandLine, FileOfExactlyTheSizeLimitIsCompiled) {
    const std::string program =
        "program t;\nuses arb_vertex_program;\nbegin result.position := vertex.position; end.\n";
    // One filler line is 64 bytes: 3 for the slashes and blank, 60 dashes and the line feed.
    const std::string line = "// " + std::string(60, '-') + "\n";
    for (size_t size : {MaxSourceSize, MaxSourceSize + 1}) {
        std::string bytes = program;
        while (bytes.size() + line.size() <= size)
            bytes += line;
        // The program is 83 bytes, so the 64-byte lines leave 45 bytes up to the limit: 44
        // slashes, again a comment, and a line feed. A changed program must still leave at least 3
        // bytes here; with none left, the unsigned subtraction would wrap.
        bytes += std::string(size - bytes.size() - 1, '/') + "\n";
        ASSERT_EQ(bytes.size(), size);
        fs::path file = Write("limit.txt", bytes);
        TRun run = Run("\"" + file.string() + "\"");
        if (size == MaxSourceSize) {
            EXPECT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(run.Out, "!!ARBvp1.0\r\nMOV result.position,vertex.position;\r\nEND\r\n");
        } else {
            EXPECT_EQ(run.Status, 2);
            EXPECT_EQ(run.Err,
                      "varudazi: cannot read \"" + file.string() + "\": larger than 16 MB\n");
        }
    }
}

// Standard output that cannot take the program (a full device, or closed) ends with a message
// and status 2.
TEST_F(CommandLine, UnwritableStandardOutputIsReported) {
    fs::path file = Write("a.txt", Program);
    for (const char* output : {">/dev/full", ">&-"}) {
        // Run cannot be used, since it sends standard output to a file of its own. Writing to
        // /dev/full fails for lack of space, and ">&-" starts the tool with the descriptor closed.
        std::string command = std::string("\"") + VARUDAZI_CLI + "\" \"" + file.string() + "\" " +
                              output + " 2>\"" + (Dir / "err").string() + "\"";
        int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << output;
        std::string err = ReadFile(Dir / "err");
        // The message is searched for rather than compared, because the hints for this program go
        // to standard error as well.
        EXPECT_NE(err.find("varudazi: cannot write standard output\n"), std::string::npos)
            << output << ": " << err;
    }
}

// Routines that each call the one before expand inside one another: chains of a few hundred
// compile and longer ones end with the nesting message, in every build, even when the caller's
// stack is 2 MB.
TEST_F(CommandLine, RoutineChainsWithinASmallStack) {
    const struct {
        int Count;
        int Status;
        std::string Err;
    } cases[] = {
        {300, 0, ""},
        {450, 0, ""},
        {600, 1, "[Error] Line 206:Expression too complex\n"},
        {900, 1, "[Error] Line 806:Expression too complex\n"},
    };
    for (const auto& c : cases) {
        std::string source = "program t;\nuses arb_vertex_program;\n"
                             "function f0(x: single): single;\nbegin Result := x; end;\n";
        for (int i = 1; i < c.Count; ++i)
            source += "function f" + std::to_string(i) +
                      "(x: single): single;\nbegin Result := x + f" + std::to_string(i - 1) +
                      "(x); end;\n";
        source += "begin\nresult.position := vertex.position * f" + std::to_string(c.Count - 1) +
                  "(vertex.position.x);\nend.\n";
        fs::path file = Write("chain.txt", source);
        // The limit is given in kilobytes and set in a shell of its own, so it holds for the tool
        // alone. The command is wrapped in single quotes below, so it may contain double quotes
        // only.
        std::string command = "ulimit -s 2048 && exec \"" + std::string(VARUDAZI_CLI) + "\" \"" +
                              file.string() + "\" >/dev/null 2>\"" + (Dir / "err").string() + "\"";
        int status = std::system(("sh -c '" + command + "'").c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.Status) << c.Count;
        std::string err = ReadFile(Dir / "err");
        // A successful run may still write hints, so only the absence of an error is checked; a
        // refused one must write exactly its message.
        if (c.Status == 0)
            EXPECT_EQ(err.find("[Error]"), std::string::npos) << c.Count << ": " << err;
        else
            EXPECT_EQ(err, c.Err) << c.Count;
    }
}

} // namespace
