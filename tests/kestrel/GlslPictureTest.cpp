// The kestrel program run off-screen both ways: its passes as ARB vertex programs and, with
// --glsl, as GLSL 1.20 shaders linked with the fixed-function pipeline's fragment stage. Both
// paths show the same picture.
#include "ChildProcess.h"
#include "PNGFile.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts kestrel as a child process and judges it by its exit code, its error output and the PNG
// it writes. Shoot makes one run per call and returns the decoded picture, so a test can compare a
// plain run with one given --glsl; TearDown deletes the files listed in Shots. The last test
// instead builds a throwaway program folder with one bad shader and expects the run to fail.
class KestrelGlsl : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const std::string& file : Shots)
            fs::remove(file);
    }

    // Runs kestrel off-screen for three frames with the extra arguments; its screenshot.
    TPNG Shoot(const std::vector<std::string>& extra) {
        // Shots.size() is read before the push, so the first file ends in _0 and the second in _1;
        // the process id keeps test processes running side by side apart.
        const std::string shot =
            (fs::temp_directory_path() / ("kestrel_glsl_" + std::to_string(::getpid()) + "_" +
                                          std::to_string(Shots.size()) + ".png"))
                .string();
        Shots.push_back(shot);
        std::vector<std::string> arguments = extra;
        for (const char* a : {"--offscreen", "--frames", "3", "--screenshot"})
            arguments.emplace_back(a);
        arguments.push_back(shot);
        TChildProcess kestrel(std::string(BIRDS_BIN_DIR) + "/kestrel", arguments);
        const auto status = kestrel.Wait(120s);
        EXPECT_TRUE(status) << "kestrel did not end";
        if (status) {
            EXPECT_EQ(TChildProcess::ExitCode(*status), 0) << kestrel.Err;
        }
        EXPECT_EQ(kestrel.Err, "");
        return ReadPNG(shot);
    }

    std::vector<std::string> Shots;
};

TEST_F(KestrelGlsl, ShowsThePictureOfTheArbPath) {
    const TPNG arb = Shoot({});
    const TPNG glsl = Shoot({"--glsl"});
    ASSERT_GT(arb.Width, 0);
    ASSERT_EQ(glsl.Width, arb.Width);
    ASSERT_EQ(glsl.Height, arb.Height);
    int largest = 0;
    size_t pixels = 0;
    // A pixel counts once, by its worst channel: (10, 20, 30) against (10, 21, 28) gives 2, which
    // is over the limit of 1.
    for (size_t p = 0; p + 2 < arb.Rgb.size(); p += 3) {
        int difference = 0;
        for (size_t c = p; c < p + 3; ++c)
            difference = std::max(difference, std::abs(int{arb.Rgb[c]} - int{glsl.Rgb[c]}));
        largest = std::max(largest, difference);
        pixels += difference > 0;
    }
    EXPECT_LE(largest, 1) << pixels << " pixels differ";
}

// The option reaches the passes: a shader the glsl120 target refuses ends start-up with the
// compiler's message.
TEST(KestrelGlslOption, CompilesThePassesForGlsl120) {
    const fs::path bin = BIRDS_BIN_DIR;
    const fs::path folder =
        bin.parent_path() / "tests" / ("glsl_kestrel_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "shader");
    // With an error code a refused hard link, as between two file systems, does not throw and the
    // copy takes over.
    std::error_code linked;
    fs::create_hard_link(bin / "kestrel", folder / "kestrel", linked);
    if (linked) fs::copy_file(bin / "kestrel", folder / "kestrel");
    for (const char* file : {"texture", "models", "shader/vshader_pass2.txt"})
        fs::create_symlink(fs::absolute(bin / file), folder / file);
    // A real file, not a link, so the built shader stays untouched; the temporary stream closes at
    // the semicolon, before kestrel starts.
    std::ofstream(folder / "shader/vshader_pass1.txt")
        << "program Weighted; uses arb_vertex_program;\n"
           "begin result.position := vertex.weight; end.\n";

    TChildProcess kestrel((folder / "kestrel").string(),
                          {"--glsl", "--offscreen", "--frames", "1"});
    const auto status = kestrel.Wait(120s);
    // Removed before the assertions, because a failing ASSERT_TRUE leaves the test at once.
    fs::remove_all(folder);
    ASSERT_TRUE(status) << "kestrel did not end";
    EXPECT_EQ(TChildProcess::ExitCode(*status), 1) << kestrel.Err;
    EXPECT_THAT(kestrel.Err, ::testing::HasSubstr("glsl120"));
}

} // namespace
