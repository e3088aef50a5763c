#include "base/FileBytes.h"

#include "base/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TDescriptor {
  public:
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor() {
        if (Fd >= 0) ::close(Fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Fd;
};

TFileBytes Failure(TFileRead result, std::string reason) {
    TFileBytes failed;
    failed.Result = result;
    failed.Reason = std::move(reason);
    return failed;
}

} // namespace

std::string TFileBytes::Message(const std::string& fileName) const {
    switch (Result) {
    case TFileRead::Read:
        return {};
    case TFileRead::CannotOpen:
        return "Cannot open file \"" + fileName + "\". " + Reason;
    case TFileRead::CannotRead:
    case TFileRead::TooLarge:
        break;
    }
    return "Cannot read file \"" + fileName + "\". " + Reason;
}

std::string DescribeSize(uint64_t bytes) {
    constexpr uint64_t MB = uint64_t{1} << 20, KB = uint64_t{1} << 10;
    if (bytes >= MB && bytes % MB == 0) return std::to_string(bytes / MB) + " MB";
    if (bytes >= KB && bytes % KB == 0) return std::to_string(bytes / KB) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

TFileBytes ReadFileBytes(const std::string& fileName, uint64_t limit, TOverLimit overLimit,
                         TNothingRead nothingRead) {
    // Opened without waiting: a pipe nobody writes to then reads as empty instead of blocking.
    TDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Fd < 0) return Failure(TFileRead::CannotOpen, std::strerror(errno));
    struct stat info {};
    if (::fstat(file.Fd, &info) != 0) return Failure(TFileRead::CannotRead, std::strerror(errno));
    // A folder opens, but cannot be read.
    if (S_ISDIR(info.st_mode)) return Failure(TFileRead::CannotRead, std::strerror(EISDIR));
    const int flags = ::fcntl(file.Fd, F_GETFL);
    if (flags >= 0) ::fcntl(file.Fd, F_SETFL, flags & ~O_NONBLOCK);

    const bool regular = S_ISREG(info.st_mode);
    // A file that says it is too long is refused without reading it (a sparse file of gigabytes
    // costs nothing on disk, but would cost its size in memory).
    if (regular && overLimit == TOverLimit::Fail && static_cast<uint64_t>(info.st_size) > limit)
        return Failure(TFileRead::TooLarge, "The file is larger than " + DescribeSize(limit));

    TFileBytes result;
    std::vector<uint8_t>& bytes = result.Bytes;
    // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one.
    const uint64_t wanted = limit == UINT64_MAX ? limit : limit + 1;
    constexpr uint64_t LargestReservation = uint64_t{1} << 30;
    if (regular && info.st_size > 0)
        bytes.reserve(static_cast<size_t>(std::min<uint64_t>(
            static_cast<uint64_t>(info.st_size), std::min<uint64_t>(limit, LargestReservation))));
    else if (!regular && wanted <= LargestReservation)
        // A device or pipe tells no size. Room for all it may give, reserved at once, is only
        // address space until written; growing step by step would hold two copies at the end.
        bytes.reserve(static_cast<size_t>(wanted));
    uint8_t chunk[65536];
    while (bytes.size() < wanted) {
        const size_t ask =
            static_cast<size_t>(std::min<uint64_t>(sizeof chunk, wanted - bytes.size()));
        const ssize_t got = ::read(file.Fd, chunk, ask);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Failure(TFileRead::CannotRead, std::strerror(errno));
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (bytes.size() > limit) {
        if (overLimit == TOverLimit::Fail)
            return Failure(TFileRead::TooLarge, "The file is larger than " + DescribeSize(limit));
        bytes.resize(static_cast<size_t>(limit));
    }
    if (bytes.empty() && !regular && nothingRead == TNothingRead::CannotRead)
        return Failure(TFileRead::CannotRead, "Nothing could be read from it.");
    return result;
}

std::string ReadFileText(const std::string& fileName, uint64_t limit) {
    const TFileBytes file = ReadFileBytes(fileName, limit);
    if (file.Result == TFileRead::CannotOpen) throw EFOpenError(file.Message(fileName));
    if (!file.Ok()) throw EReadError(file.Message(fileName));
    return std::string(file.Bytes.begin(), file.Bytes.end());
}
