// The bounded file reader: what it gives for files that are no files, and for pipes, that it
// opens without waiting for a writer and then waits for every byte a writer sends.
#include "base/FileBytes.h"

#include "base/Errors.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <typeinfo>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FileBytes : public ::testing::Test {
  protected:
    void SetUp() override {
        Folder = fs::temp_directory_path() / ("filebytes_test_" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Reads `file` on another thread; when that has not returned after `deadline`, a writer
    // opens and closes the pipe so that the read ends, and nothing is returned.
    std::optional<TFileBytes> ReadWithin(const fs::path& file, std::chrono::seconds deadline,
                                         uint64_t limit = TextFileLimit) {
        auto read = std::async(std::launch::async, [&] { return ReadFileBytes(file, limit); });
        if (read.wait_for(deadline) == std::future_status::ready) return read.get();
        const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        read.wait();
        return std::nullopt;
    }

    fs::path Folder;
};

struct TKindCase {
    const char* Name;
    void (*Make)(const fs::path& file);
    TFileRead Result;
    const char* Reason;
};

const TKindCase KindCases[] = {
    {"missing", [](const fs::path&) {}, TFileRead::CannotOpen, "No such file or directory"},
    {"folder", [](const fs::path& f) { fs::create_directory(f); }, TFileRead::CannotRead,
     "Is a directory"},
    {"endless device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
     TFileRead::TooLarge, "The file is larger than 1 MB"},
    // 4 GB that cost no disk: refused by its size, before anything is read.
    {"sparse file",
     [](const fs::path& f) {
         std::ofstream(f).put('x');
         fs::resize_file(f, uint64_t{4} << 30);
     },
     TFileRead::TooLarge, "The file is larger than 1 MB"},
    {"pipe without writer", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
     TFileRead::Read, ""},
};

TEST_F(FileBytes, FilesThatAreNoFilesEndTheReadAtOnce) {
    for (const TKindCase& c : KindCases) {
        SCOPED_TRACE(c.Name);
        const fs::path file = Folder / c.Name;
        c.Make(file);
        const auto read = ReadWithin(file, 10s, uint64_t{1} << 20);
        ASSERT_TRUE(read) << "the read did not end";
        EXPECT_EQ(read->Result, c.Result);
        EXPECT_EQ(read->Reason, c.Reason);
        EXPECT_TRUE(read->Bytes.empty());
    }
}

TEST_F(FileBytes, AFileOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
    std::ofstream(Folder / "exact") << std::string(1000, 'a');
    std::ofstream(Folder / "over") << std::string(1001, 'a');
    const TFileBytes exact = ReadFileBytes(Folder / "exact", 1000);
    EXPECT_TRUE(exact.Ok());
    EXPECT_EQ(exact.Bytes.size(), 1000u);
    EXPECT_EQ(ReadFileBytes(Folder / "over", 1000).Result, TFileRead::TooLarge);
    const TFileBytes kept = ReadFileBytes(Folder / "over", 1000, TOverLimit::Keep);
    EXPECT_TRUE(kept.Ok());
    EXPECT_EQ(kept.Bytes.size(), 1000u);
}

// Reading a file whole as text, as tests, benchmarks and tools do: a file that cannot be read
// ends the read with the reader's message instead of giving an empty text.
TEST_F(FileBytes, ATextIsReadWholeOrTheReadFailsWithItsMessage) {
    std::ofstream(Folder / "text", std::ios::binary) << std::string("a\0b\r\n", 5);
    std::ofstream(Folder / "long") << std::string(1001, 'a');
    fs::create_directory(Folder / "folder");
    EXPECT_EQ(ReadFileText(Folder / "text"), std::string("a\0b\r\n", 5));
    const auto message = [](const std::function<void()>& read) -> std::string {
        try {
            read();
        } catch (const std::exception& e) {
            return typeid(e).name() + std::string(": ") + e.what();
        }
        return "no failure";
    };
    const std::string missing = Folder / "missing", folder = Folder / "folder";
    const std::string longFile = Folder / "long";
    EXPECT_EQ(message([&] { ReadFileText(missing); }), typeid(EFOpenError).name() +
                                                           (": Cannot open file \"" + missing) +
                                                           "\". No such file or directory");
    EXPECT_EQ(message([&] { ReadFileText(folder); }), typeid(EReadError).name() +
                                                          (": Cannot read file \"" + folder) +
                                                          "\". Is a directory");
    EXPECT_EQ(message([&] { ReadFileText(longFile, 1000); }),
              typeid(EReadError).name() + (": Cannot read file \"" + longFile) +
                  "\". The file is larger than 1000 bytes");
}

// The open does not wait for a writer, but the reads do: a writer that sends its bytes with
// pauses between them has them all read, up to the moment it closes the pipe.
TEST_F(FileBytes, APipeIsReadWholeWhenItsWriterIsSlow) {
    const fs::path pipe = Folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The writer's end is open before the read starts, as a program's producer would be.
    const int writer = ::open(pipe.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    std::thread slowWriter([writer] {
        for (const char* part : {"first ", "second ", "third"}) {
            std::this_thread::sleep_for(200ms);
            ASSERT_EQ(::write(writer, part, std::strlen(part)),
                      static_cast<ssize_t>(std::strlen(part)));
        }
        std::this_thread::sleep_for(200ms);
        ::close(writer);
    });
    const auto read = ReadWithin(pipe, 60s);
    slowWriter.join();
    ASSERT_TRUE(read) << "the read did not end";
    ASSERT_TRUE(read->Ok()) << read->Reason;
    EXPECT_EQ(std::string(read->Bytes.begin(), read->Bytes.end()), "first second third");
}

// A file that gives no bytes is an empty file, or, when the caller asks, unreadable unless it
// is a regular file: an empty pipe or device is then no file to show.
TEST_F(FileBytes, NothingReadFromAPipeOrDeviceIsAnEmptyFileOrUnreadable) {
    std::ofstream(Folder / "empty").flush();
    ASSERT_EQ(::mkfifo((Folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", Folder / "null");
    const struct {
        const char* File;
        TNothingRead NothingRead;
        TFileRead Result;
        const char* Reason;
    } cases[] = {
        {"empty", TNothingRead::Empty, TFileRead::Read, ""},
        {"empty", TNothingRead::CannotRead, TFileRead::Read, ""},
        {"pipe", TNothingRead::Empty, TFileRead::Read, ""},
        {"pipe", TNothingRead::CannotRead, TFileRead::CannotRead, "Nothing could be read from it."},
        {"null", TNothingRead::Empty, TFileRead::Read, ""},
        {"null", TNothingRead::CannotRead, TFileRead::CannotRead, "Nothing could be read from it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) +
                     (c.NothingRead == TNothingRead::Empty ? "" : ", refused"));
        const TFileBytes read =
            ReadFileBytes(Folder / c.File, TextFileLimit, TOverLimit::Fail, c.NothingRead);
        EXPECT_EQ(read.Result, c.Result);
        EXPECT_EQ(read.Reason, c.Reason);
        EXPECT_TRUE(read.Bytes.empty());
    }
    EXPECT_EQ(
        ReadFileBytes(Folder / "pipe", TextFileLimit, TOverLimit::Fail, TNothingRead::CannotRead)
            .Message("pipe"),
        "Cannot read file \"pipe\". Nothing could be read from it.");
}

} // namespace
