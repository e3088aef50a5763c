// Screenshot files under contention and failure: programs writing one name at the same time, a
// file-size limit and a full file system. The writers run in child processes of their own (this
// binary starts no threads, so forking is safe).
#include "platform/Screenshot.h"
#include "PNGFile.h"
#include "base/FileBytes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The exit status of a child that could not set up its limit: the case does not apply here.
constexpr int CannotSetUp = 77;

class ScreenshotFile : public ::testing::Test {
  protected:
    void SetUp() override {
        Folder = fs::temp_directory_path() /
                 ("screenshot-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        Shot = (Folder / "shot.png").string();
    }
    void TearDown() override { fs::remove_all(Folder); }

    // width x height RGBA pixels of one grey level.
    static std::vector<uint8_t> Plain(int width, int height, uint8_t level) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, level);
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
        return rgba;
    }
    // Pixels that do not compress: the file is about as large as the picture.
    static std::vector<uint8_t> Noise(int width, int height) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        uint32_t state = 12345;
        for (uint8_t& byte : rgba) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        return rgba;
    }
    static std::string Bytes(const std::string& file) { return ReadFileText(file, ImageFileLimit); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Runs body in a child process; its wait status.
    static int InChild(const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 3;
            try {
                code = body();
            } catch (...) {
            }
            std::fflush(stderr);
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    // Writes a small picture to Shot, then, in a child after limit() (false: the limit cannot be
    // set up here), a large one that cannot fit: the write fails with error and the small file
    // is left as it was, with no temporary beside it. Returns false when limit() failed.
    bool ExpectOldFileKept(const std::function<bool()>& limit, const std::string& expectedError) {
        const int status = InChild([&] {
            if (!limit()) return CannotSetUp;
            std::string error;
            if (!platform::WritePNG(Shot, 16, 12, Plain(16, 12, 90), error)) {
                std::fprintf(stderr, "the small picture failed: %s\n", error.c_str());
                return 1;
            }
            const std::string before = Bytes(Shot);
            if (platform::WritePNG(Shot, 256, 256, Noise(256, 256), error)) return 2;
            if (error != expectedError) {
                std::fprintf(stderr, "error: %s\n", error.c_str());
                return 4;
            }
            if (Bytes(Shot) != before) return 5;
            const TPNG old = ReadPNG(Shot);
            if (old.Width != 16 || old.Height != 12 || old.At(3, 3)[0] != 90) return 6;
            if (Entries() != std::vector<std::string>{"shot.png"}) return 7;
            return 0;
        });
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        if (WIFEXITED(status) && WEXITSTATUS(status) == CannotSetUp) return false;
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "1: no first file, 2: the large one was written, 4: another error, 5: the old "
               "file changed, 6: the old file is not whole, 7: a temporary was left";
        return true;
    }

    fs::path Folder;
    std::string Shot;
};

// Three programs each write their own picture to one name twenty times while this process reads
// the name over and over: every read finds a whole picture of one of the writers.
TEST_F(ScreenshotFile, ProgramsWritingOneNameLeaveAWholePictureEveryTime) {
    constexpr int Writers = 3, Times = 20;
    const auto width = [](int writer) { return 40 + 8 * writer; };
    const auto height = [](int writer) { return 30 + 6 * writer; };
    const auto level = [](int writer) { return static_cast<uint8_t>(60 + 70 * writer); };
    std::vector<pid_t> writers;
    for (int w = 0; w < Writers; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::vector<uint8_t> picture = Plain(width(w), height(w), level(w));
            int failed = 0;
            for (int i = 0; i < Times; ++i) {
                std::string error;
                failed += !platform::WritePNG(Shot, width(w), height(w), picture, error);
            }
            ::_exit(failed);
        }
        writers.push_back(pid);
    }
    const auto whole = [&](const TPNG& png) {
        for (int w = 0; w < Writers; ++w)
            if (png.Width == width(w) && png.Height == height(w))
                return png.At(png.Width - 1, png.Height - 1)[0] == level(w) &&
                       png.At(0, 0)[2] == level(w);
        return false;
    };
    int reads = 0, torn = 0;
    for (size_t ended = 0; ended < writers.size();) {
        if (fs::exists(Shot)) {
            ++reads;
            torn += !whole(ReadPNG(Shot));
        }
        ended = 0;
        for (pid_t& pid : writers) {
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "a writer failed " << WEXITSTATUS(status) << " times";
                pid = 0;
            }
            ended += pid == 0;
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_TRUE(whole(ReadPNG(Shot)));
    EXPECT_EQ(Entries(), std::vector<std::string>{"shot.png"}) << "no temporary is left";
}

// Past the file-size limit the write fails (no SIGXFSZ) and the old file stays.
TEST_F(ScreenshotFile, FileSizeLimitKeepsTheOldFile) {
    ExpectOldFileKept(
        [] {
            rlimit limit{};
            if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
            limit.rlim_cur = 4096;
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        "File too large");
}

// A small tmpfs of this process's own, mounted where the pictures go: the large one does not
// fit. Mounting needs root, or a user namespace where the system offers them.
TEST_F(ScreenshotFile, FullFileSystemKeepsTheOldFile) {
    const std::string folder = Folder.string();
    const auto mountSmallFileSystem = [&folder] {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (uid == 0) {
            if (::unshare(CLONE_NEWNS) != 0) return false;
        } else {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
            // Files made in the new namespace belong to this user.
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
        }
        // The mount stays within this process's namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    };
    if (!ExpectOldFileKept(mountSmallFileSystem, "No space left on device"))
        GTEST_SKIP() << "a tmpfs cannot be mounted here (neither root nor user namespaces)";
}

// A folder that cannot take the file: the write fails with the system's reason.
TEST_F(ScreenshotFile, MissingFolderIsAnErrorAndNoFile) {
    std::string error;
    const std::string target = (Folder / "missing" / "shot.png").string();
    EXPECT_FALSE(platform::WritePNG(target, 4, 4, Plain(4, 4, 1), error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_TRUE(Entries().empty());
    // A target that is a folder stays one, and the temporary goes.
    fs::create_directory(Shot);
    EXPECT_FALSE(platform::WritePNG(Shot, 4, 4, Plain(4, 4, 1), error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_EQ(Entries(), std::vector<std::string>{"shot.png"});
    EXPECT_TRUE(fs::is_directory(Shot));
}

} // namespace
