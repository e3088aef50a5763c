// The heron program itself, run off-screen as a script runs it: the exit status after a model
// named on the command line fails, and termination signals while a model loads.
#include "ChildProcess.h"
#include "UnrealMeshFixtures.h"
#include "base/FileBytes.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

std::string Heron() {
    return std::string(BIRDS_BIN_DIR) + "/heron";
}

void WriteGoodModel(const TTempFolder& folder, const std::string& base, const char* script) {
    WriteMeshFiles(folder, base, OneTriangleFaces(), 3, OneTriangleFrames(2), script);
    ::TImage skin{4, 4, 3, std::vector<uint8_t>(4 * 4 * 3, 200)};
    WriteFile(folder / (base + ".jpg"), EncodeJPEG(skin));
}

struct TCommandLineCase {
    const char* Name;
    // Prepares the folder; returns the script to name on the command line.
    std::function<std::string(const TTempFolder&)> Prepare;
    int Status;
    std::string Message; // expected on stderr ("" : stderr stays empty)
};

class HeronCommandLine : public ::testing::TestWithParam<TCommandLineCase> {};

// Off-screen a failure at start-up is one line on stderr and exit status 1, after the frames.
TEST_P(HeronCommandLine, ExitStatusTellsWhetherTheModelOpened) {
    TTempFolder folder;
    const TCommandLineCase& c = GetParam();
    const std::string script = c.Prepare(folder);
    TChildProcess heron(Heron(), {"--offscreen", "--frames", "3", script});
    const auto status = heron.Wait(120s);
    ASSERT_TRUE(status) << "heron did not end";
    EXPECT_EQ(TChildProcess::ExitCode(*status), c.Status) << heron.Err;
    if (c.Message.empty())
        EXPECT_EQ(heron.Err, "");
    else
        EXPECT_THAT(heron.Err, HasSubstr(c.Message));
}

const char* const OneSequence = "#exec MESH SEQUENCE MESH=M SEQ=Still STARTFRAME=0 NUMFRAMES=1\n";

INSTANTIATE_TEST_SUITE_P(
    Models, HeronCommandLine,
    ::testing::Values(
        TCommandLineCase{"Opens",
                         [](const TTempFolder& f) {
                             WriteGoodModel(f, "Good", OneSequence);
                             return f / "Good.uc";
                         },
                         0, ""},
        TCommandLineCase{"Missing", [](const TTempFolder& f) { return f / "Missing.uc"; }, 1,
                         "heron: Cannot open file \""},
        TCommandLineCase{"ScriptIsEndless",
                         [](const TTempFolder& f) {
                             WriteGoodModel(f, "Zero", nullptr);
                             std::filesystem::create_symlink("/dev/zero", f / "Zero.uc");
                             return f / "Zero.uc";
                         },
                         1, ". The file is larger than 16 MB."},
        TCommandLineCase{"NumberOutOfRange",
                         [](const TTempFolder& f) {
                             WriteGoodModel(f, "Range",
                                            "#exec MESH SEQUENCE MESH=M SEQ=A STARTFRAME=0 "
                                            "NUMFRAMES=100000\n");
                             return f / "Range.uc";
                         },
                         1, "heron: '100000' is out of range (0 to 65535)\n"},
        TCommandLineCase{"TriangleFileIsAFolder",
                         [](const TTempFolder& f) {
                             WriteGoodModel(f, "Dir", OneSequence);
                             std::filesystem::remove(f / "Dir_d.3d");
                             std::filesystem::create_directory(f / "Dir_d.3d");
                             return f / "Dir.uc";
                         },
                         1, "_d.3d\". Is a directory."}),
    [](const auto& c) { return std::string(c.param.Name); });

// True when the process has the file open.
bool HasOpen(pid_t pid, const std::string& file) {
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(fd.path(), ignored) == file) return true;
    }
    return false;
}

class HeronSignal : public ::testing::TestWithParam<int> {};

// A triangle file that is a pipe whose writer sends nothing: the load waits for ever, as on a
// stalled network share. The signal still ends the program, with the status a shell expects.
TEST_P(HeronSignal, EndsTheProgramWhileAModelLoads) {
    TTempFolder folder;
    WriteGoodModel(folder, "Stalled", OneSequence);
    const std::string pipe = folder / "Stalled_d.3d";
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int writer = ::open(pipe.c_str(), O_RDWR); // keeps the pipe open, writes nothing
    ASSERT_GE(writer, 0);

    TChildProcess heron(Heron(), {"--offscreen", folder / "Stalled.uc"});
    ASSERT_TRUE(heron.WaitFor([&] { return HasOpen(heron.Pid, pipe); }, 120s))
        << "heron never opened the triangle file: " << heron.Err;
    heron.Signal(GetParam());
    const auto status = heron.Wait(30s);
    ::close(writer);
    ASSERT_TRUE(status) << "heron still runs after the signal";
    EXPECT_EQ(TChildProcess::ExitCode(*status), 128 + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, HeronSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& c) {
                             return std::string(c.param == SIGTERM ? "TERM" : "INT");
                         });

} // namespace
