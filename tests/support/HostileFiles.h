// Data files that are no files: a folder, a pipe nobody writes to, an endless device and a sparse
// file of gigabytes, put in place of one data file of a program that is then run off-screen from
// a folder of its own (the programs find their data beside themselves).
#pragma once

#include "ChildProcess.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

enum class THostileKind { Folder, PipeWithoutWriter, EndlessDevice, SparseHuge };

inline const char* HostileKindName(THostileKind kind) {
    switch (kind) {
    case THostileKind::Folder:
        return "Folder";
    case THostileKind::PipeWithoutWriter:
        return "Pipe";
    case THostileKind::EndlessDevice:
        return "DevZero";
    case THostileKind::SparseHuge:
        return "Sparse4GB";
    }
    return "?";
}

inline const THostileKind AllHostileKinds[] = {
    THostileKind::Folder, THostileKind::PipeWithoutWriter, THostileKind::EndlessDevice,
    THostileKind::SparseHuge};

inline void MakeHostileFile(const std::filesystem::path& path, THostileKind kind) {
    switch (kind) {
    case THostileKind::Folder:
        std::filesystem::create_directory(path);
        break;
    case THostileKind::PipeWithoutWriter:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case THostileKind::EndlessDevice:
        std::filesystem::create_symlink("/dev/zero", path);
        break;
    case THostileKind::SparseHuge:
        std::ofstream(path).put('x');
        std::filesystem::resize_file(path, uint64_t{4} << 30); // no disk, 4 GB to read
        break;
    }
}

struct THostileRun {
    int Status = -1; // exit status, -1 when the program was stopped by the test
    std::string Err;
    double Seconds = 0;
    long PeakMegabytes = 0;
};

// A folder holding a copy of the program and links to its real data files, except for one file,
// which is `kind`. The folder lies beside the built program (a hard link is enough there).
class THostileProgramFolder {
  public:
    THostileProgramFolder(const std::filesystem::path& binDir, const std::string& program,
                          const std::vector<std::string>& dataFiles, const std::string& hostile,
                          THostileKind kind)
        : Path(binDir.parent_path() / "tests" /
               ("hostile_" + program + "_" + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::remove_all(Path);
        fs::create_directories(Path);
        std::error_code linked;
        fs::create_hard_link(binDir / program, Path / program, linked);
        if (linked) fs::copy_file(binDir / program, Path / program);
        for (const std::string& file : dataFiles) {
            fs::create_directories((Path / file).parent_path());
            if (file != hostile) fs::create_symlink(fs::absolute(binDir / file), Path / file);
        }
        MakeHostileFile(Path / hostile, kind);
        Program = (Path / program).string();
    }
    ~THostileProgramFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    THostileProgramFolder(const THostileProgramFolder&) = delete;
    THostileProgramFolder& operator=(const THostileProgramFolder&) = delete;

    // Runs the program off-screen for one frame, naming the folder's file `opened` on its command
    // line when one is given. It is stopped when it runs longer than `deadline` or its resident
    // set grows past `memoryLimitMB` (so that a program that reads without end cannot take the
    // machine's memory).
    THostileRun Run(std::chrono::seconds deadline, long memoryLimitMB,
                    const std::string& opened = {}) const {
        using namespace std::chrono;
        THostileRun run;
        const auto start = steady_clock::now();
        std::vector<std::string> arguments = {"--offscreen", "--frames", "1"};
        if (!opened.empty()) arguments.push_back((Path / opened).string());
        TChildProcess child(Program, arguments);
        std::optional<int> status;
        while (!(status = child.Wait(milliseconds(100)))) {
            if (steady_clock::now() - start > deadline ||
                ResidentMegabytes(child.Pid) > memoryLimitMB) {
                child.Signal(SIGKILL);
                status = child.Wait(seconds(10));
                run.Status = -1;
                run.Err = child.Err;
                run.PeakMegabytes = child.PeakKilobytes / 1024;
                run.Seconds = duration<double>(steady_clock::now() - start).count();
                return run;
            }
        }
        run.Seconds = duration<double>(steady_clock::now() - start).count();
        run.Status = TChildProcess::ExitCode(*status);
        run.Err = child.Err;
        run.PeakMegabytes = child.PeakKilobytes / 1024;
        return run;
    }

    std::filesystem::path Path;
    std::string Program;

  private:
    static long ResidentMegabytes(pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
        return 0;
    }
};

// One data file of a program in place of which each kind of hostile file is put; Message gives
// what the program must say for a kind, the file's path in the run's folder given.
struct THostileCase {
    std::string File;
    THostileKind Kind;
    std::string (*Message)(const std::string& path, THostileKind kind);
    std::string Opened = {}; // a data file named on the command line, if any
};

inline void PrintTo(const THostileCase& c, std::ostream* out) {
    *out << c.File << " as " << HostileKindName(c.Kind);
}

inline std::string HostileCaseName(const THostileCase& c) {
    std::string name;
    for (char ch : c.File)
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    return name + "_" + HostileKindName(c.Kind);
}

// The cases of `files`, each with every kind.
inline std::vector<THostileCase> HostileCases(const std::vector<std::string>& files,
                                              std::string (*message)(const std::string& path,
                                                                     THostileKind kind)) {
    std::vector<THostileCase> cases;
    for (const std::string& file : files)
        for (THostileKind kind : AllHostileKinds)
            cases.push_back({file, kind, message});
    return cases;
}

// The program ends at once with its own message naming what went wrong and exit status 1,
// without reading more than it needs: the deadline and the memory bound are far above what the
// program takes (sanitizer build, loaded machine) and far below what reading a 4 GB file or an
// endless device would take. Time and memory are printed for the record.
inline void ExpectHostileFileRefused(const std::filesystem::path& binDir,
                                     const std::string& program,
                                     const std::vector<std::string>& dataFiles,
                                     const THostileCase& c) {
    THostileProgramFolder folder(binDir, program, dataFiles, c.File, c.Kind);
    const THostileRun run = folder.Run(std::chrono::seconds(90), 1500, c.Opened);
    std::printf("%s with %s as %s: exit %d, %.2f s, %ld MB\n", program.c_str(), c.File.c_str(),
                HostileKindName(c.Kind), run.Status, run.Seconds, run.PeakMegabytes);
    ASSERT_NE(run.Status, -1) << "stopped after " << run.Seconds << " s at " << run.PeakMegabytes
                              << " MB: " << run.Err;
    EXPECT_EQ(run.Status, 1) << run.Err;
    const std::string message = c.Message((folder.Path / c.File).string(), c.Kind);
    EXPECT_NE(run.Err.find(message), std::string::npos)
        << "expected: " << message << "\nstderr: " << run.Err;
}
