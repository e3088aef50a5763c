// plover started off-screen with each of its files replaced by something that is no file to read:
// a folder, a pipe nobody writes to, /dev/zero, a sparse file larger than the file's bound. Each
// case ends at once with the program's message naming the file and status 1, without reading
// the thing whole.
#include "PloverFixtures.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string Bin = PLOVER_BIN_DIR;

#if defined(__SANITIZE_ADDRESS__)
constexpr long MostKilobytes = 1024 * 1024; // the sanitizers' own memory comes on top
#else
constexpr long MostKilobytes = 200 * 1024;
#endif

enum class TKind { Folder, Pipe, Zero, Sparse };

// Replaces the file at path by a thing of the kind.
void MakeHostile(const fs::path& path, TKind kind) {
    fs::remove_all(path);
    switch (kind) {
    case TKind::Folder:
        fs::create_directory(path);
        break;
    case TKind::Pipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case TKind::Zero:
        fs::create_symlink("/dev/zero", path);
        break;
    case TKind::Sparse:
        std::ofstream(path).close();
        fs::resize_file(path, uint64_t{6} << 30); // 6 GB, far above every bound
        break;
    }
}

struct TRun {
    int Status = -1;    // the exit status, or -1 when the program had to be ended
    long Kilobytes = 0; // peak resident memory
    std::string Errors;
};

// Runs program off-screen for one frame with the arguments; ended by force after 20 seconds,
// far beyond the moment a failing start-up ends.
TRun RunPlover(const std::string& program, const std::vector<std::string>& arguments,
               const fs::path& errors) {
    std::vector<std::string> words = {program, "--offscreen", "--frames", "1"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    TRun run;
    if (spawned != 0) return run;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.Status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Kilobytes = usage.ru_maxrss;
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    run.Errors = text.str();
    return run;
}

TEST(PloverHostileFiles, EveryFileItReadsFailsAtOnceWithItsName) {
    TTempFolder folder;
    // A program folder of its own (the program finds its lists and start model beside itself),
    // and a copy of the knight's folder.
    const fs::path programFolder = folder.Path / "program";
    fs::create_directories(programFolder);
    const fs::path program = programFolder / "plover";
    std::error_code error;
    fs::create_hard_link(Bin + "plover", program, error);
    if (error) fs::copy_file(Bin + "plover", program);
    for (const char* data : {"pknight", "players"})
        fs::create_directory_symlink(Bin + data, programFolder / data);
    const fs::path knight = folder.Path / "knight";

    struct TRole {
        std::string File;  // below the program folder or the player's folder
        bool InProgram;    // a file beside the program
        std::string Named; // the model named on the command line
    };
    const std::vector<TRole> roles = {
        {"tris.md2", false, "tris.md2"},
        {"lower.md3", false, "lower.md3"},
        {"upper.md3", false, "lower.md3"},
        {"head.md3", false, "head.md3"},
        {"lower_default.skin", false, "upper.md3"},
        {"upper_default.skin", false, "lower.md3"},
        {"head_default.skin", false, "lower.md3"},
        {"animation.cfg", false, "lower.md3"},
        {"anims_md2.txt", true, ""},
        {"anims_md3.txt", true, "lower.md3"},
    };
    const std::pair<TKind, const char*> kinds[] = {{TKind::Folder, "a folder"},
                                                   {TKind::Pipe, "a pipe without a writer"},
                                                   {TKind::Zero, "/dev/zero"},
                                                   {TKind::Sparse, "a sparse 6 GB file"}};
    for (const TRole& role : roles)
        for (const auto& [kind, kindName] : kinds) {
            SCOPED_TRACE(role.File + " as " + kindName);
            fs::remove_all(knight);
            fs::copy(Bin + "players/knight", knight);
            for (const char* list : {"anims_md2.txt", "anims_md3.txt"}) {
                fs::remove_all(programFolder / list);
                fs::copy_file(Bin + list, programFolder / list);
            }
            const fs::path hostile = (role.InProgram ? programFolder : knight) / role.File;
            MakeHostile(hostile, kind);
            std::vector<std::string> arguments;
            if (!role.Named.empty()) arguments.push_back((knight / role.Named).string());
            const TRun run = RunPlover(program.string(), arguments, folder.Path / "errors.txt");
            EXPECT_EQ(run.Status, 1) << run.Errors;
            EXPECT_NE(run.Errors.find("Cannot read file \"" + hostile.string() + "\""),
                      std::string::npos)
                << run.Errors;
            EXPECT_LT(run.Kilobytes, MostKilobytes);
            fs::remove_all(hostile);
        }
}

} // namespace
