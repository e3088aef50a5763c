// Reading a file whole into memory, with a bound. Every reader of a program's files goes through
// here, so that no file (a link to /dev/zero, an endless pipe, a folder given as a file) can make
// a program read without end or fail with a library's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text files the programs read (scripts, shader sources, lists) are refused above this size:
// far above any real one.
inline constexpr uint64_t TextFileLimit = uint64_t{16} << 20;
// Image files (textures, heightmaps: BMP, JPEG, TGA) are refused above this size: an image of
// 16 megapixels at 32 bits a pixel with its headers fits, and none of the loaders takes more
// pixels from a compressed file.
inline constexpr uint64_t ImageFileLimit = uint64_t{65} << 20;

enum class TFileRead {
    Read,       // Bytes holds the file (or its first `limit` bytes, see ReadFileBytes)
    CannotOpen, // missing or not permitted
    CannotRead, // opened, but a read failed (also: a folder)
    TooLarge,   // more bytes than the limit
};

struct TFileBytes {
    TFileRead Result = TFileRead::Read;
    std::vector<uint8_t> Bytes;
    // Why it failed, in words: the system's error text, or that the file is too large.
    std::string Reason;

    bool Ok() const { return Result == TFileRead::Read; }
    // The failure as one sentence naming the file: Cannot open file "NAME". REASON, or
    // Cannot read file "NAME". REASON. Empty when the read succeeded.
    std::string Message(const std::string& fileName) const;
};

// What to do with a file longer than the limit.
enum class TOverLimit {
    Fail, // TooLarge: the file is refused
    Keep, // the first `limit` bytes are the result (formats whose counts cannot reach further)
};

// What a file that is not a regular one (a pipe without a writer, a device) and gives no bytes at
// all counts as.
enum class TNothingRead {
    Empty,      // an empty file
    CannotRead, // CannotRead: "Nothing could be read from it."
};

// Reads the file named fileName. Never reads more than limit + 1 bytes and never blocks on a
// pipe without a writer.
TFileBytes ReadFileBytes(const std::string& fileName, uint64_t limit,
                         TOverLimit overLimit = TOverLimit::Fail,
                         TNothingRead nothingRead = TNothingRead::Empty);

// The text of the file named fileName (at most limit bytes): what tests, benchmarks and tools read
// whole. Raises EFOpenError or EReadError with the read's Message when it cannot be read.
std::string ReadFileText(const std::string& fileName, uint64_t limit = TextFileLimit);

// A limit as people write it: "16 MB", "1500 bytes".
std::string DescribeSize(uint64_t bytes);
