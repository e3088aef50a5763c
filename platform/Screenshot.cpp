// Writing a frame as a PNG file with libpng. The picture goes to a temporary file beside the
// target, which is renamed over it only once the whole file is on disk: a reader, or another
// program writing the same name at the same time, sees the old file or a whole new one, and a
// write that fails (a full file system, the file-size limit, no permission) leaves the old file
// as it was.
#include "platform/Screenshot.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

namespace platform {

namespace {

// Where the bytes go, and the first error met on the way.
struct TTarget {
    int Fd = -1;
    int Error = 0;
};

void WriteBytes(png_structp png, png_bytep data, size_t length) {
    auto* target = static_cast<TTarget*>(png_get_io_ptr(png));
    while (length > 0) {
        const ssize_t written = ::write(target->Fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            target->Error = written < 0 ? errno : ENOSPC;
            png_error(png, "write failed");
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void FlushNothing(png_structp) {}

// The caller reports failures in its own words (the write's error is kept in TTarget): libpng's
// texts go nowhere.
[[noreturn]] void QuietError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void QuietWarning(png_structp, png_const_charp) {}

// Encodes the picture into target's file; false when libpng or a write failed.
bool Encode(TTarget& target, int width, int height, const std::vector<uint8_t>& rgba) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &target, WriteBytes, FlushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const uint8_t* source = rgba.data() + static_cast<size_t>(y) * width * 4;
            for (int x = 0; x < width; ++x) {
                row[x * 3 + 0] = source[x * 4 + 0];
                row[x * 3 + 1] = source[x * 4 + 1];
                row[x * 3 + 2] = source[x * 4 + 2];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

// A new file beside fileName for the picture, created with the permissions a new file of that
// name would get; its name in temporary. -1 with errno set when none can be made.
int CreateTemporary(const std::string& fileName, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : fileName.substr(0, slash + 1);
    // The name stays well within a file name's limit whatever the target's length.
    const std::string base = fileName.substr(folder.size()).substr(0, 64);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "." + base + "." + std::to_string(::getpid()) + "." +
                    std::to_string(counter++) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// While it lives, exceeding the file-size limit makes write() fail with EFBIG instead of
// ending the process with SIGXFSZ.
class TFileSizeSignalIgnored {
  public:
    TFileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        Saved = ::sigaction(SIGXFSZ, &ignore, &Previous) == 0;
    }
    ~TFileSizeSignalIgnored() {
        if (Saved) ::sigaction(SIGXFSZ, &Previous, nullptr);
    }
    TFileSizeSignalIgnored(const TFileSizeSignalIgnored&) = delete;
    TFileSizeSignalIgnored& operator=(const TFileSizeSignalIgnored&) = delete;

  private:
    struct sigaction Previous {};
    bool Saved = false;
};

} // namespace

bool WritePNG(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "no picture to write";
        return false;
    }
    TFileSizeSignalIgnored fileSizeSignal;
    std::string temporary;
    TTarget target;
    target.Fd = CreateTemporary(fileName, temporary);
    if (target.Fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = Encode(target, width, height, rgba);
    // The bytes reach the disk before the name does: a full disk shows here at the latest.
    if (ok && ::fsync(target.Fd) != 0) {
        target.Error = errno;
        ok = false;
    }
    if (::close(target.Fd) != 0 && ok) {
        target.Error = errno;
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), fileName.c_str()) != 0) {
        target.Error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = target.Error ? std::strerror(target.Error) : "the PNG could not be written";
    }
    return ok;
}

} // namespace platform
