/*
 * Turns an in-memory image into the complete bytes of a TGA, BMP or JPEG file, and puts such bytes
 * on disk as a separate step. Each encoder validates the image first, because the row and pixel
 * code below indexes the buffer without bounds checks. TGA and BMP are built by hand, header then
 * rows, sharing one helper that flips the row order. JPEG goes through libjpeg, whose fatal errors
 * come back by a long jump and leave as C++ exceptions.
 */
#include "ImageWriters.h"
#include "ByteWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <jpeglib.h>
#include <stdexcept>
#include <string>

namespace {

// The sign test comes first so that the casts to size_t below never see a negative side. An exact
// size match is required, so 2 x 2 RGB needs 12 bytes, neither more nor less.
void CheckImage(const TImage& image, const char* writer, bool greyAllowed = false) {
    if (image.Width <= 0 || image.Height <= 0)
        throw std::invalid_argument(std::string(writer) + ": image has no pixels");
    if (image.Channels != 3 && image.Channels != 4 && !(greyAllowed && image.Channels == 1))
        throw std::invalid_argument(std::string(writer) + ": unsupported number of channels");
    const size_t expected =
        static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * image.Channels;
    if (image.Pixels.size() != expected)
        throw std::invalid_argument(std::string(writer) + ": pixel buffer size does not match");
}

// Source row of output row `row` when rows are stored bottom-up.
const uint8_t* BottomUpRow(const TImage& image, int row) {
    const size_t stride = static_cast<size_t>(image.Width) * image.Channels;
    return image.Pixels.data() + static_cast<size_t>(image.Height - 1 - row) * stride;
}

// One pixel in TGA order: B, G, R (, A).
void PutTGAPixel(std::vector<uint8_t>& out, const uint8_t* p, int channels) {
    out.push_back(p[2]);
    out.push_back(p[1]);
    out.push_back(p[0]);
    if (channels == 4) out.push_back(p[3]);
}

// Run-length packets of one row; packets never cross rows.
void PutRLERow(std::vector<uint8_t>& out, const uint8_t* row, int width, int channels) {
    // Takes pixel indices, not byte offsets, and compares alpha too when there are four channels.
    auto same = [&](int a, int b) {
        return std::memcmp(row + a * channels, row + b * channels, channels) == 0;
    };
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 128 && same(x, x + run))
            ++run;
        if (run >= 2) {
            // Bit 7 marks a run and the low seven bits hold the length minus one, which is why
            // both packet kinds stop at 128.
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            PutTGAPixel(out, row + x * channels, channels);
            x += run;
            continue;
        }
        // Raw packet: up to 128 pixels, ending before the next run of two or more.
        int count = 1;
        // The bound on count + 1 keeps the look-ahead inside the row; a last pixel without a
        // neighbour simply joins the raw packet.
        while (x + count < width && count < 128 &&
               !(x + count + 1 < width && same(x + count, x + count + 1)))
            ++count;
        out.push_back(static_cast<uint8_t>(count - 1));
        for (int i = 0; i < count; ++i)
            PutTGAPixel(out, row + (x + i) * channels, channels);
        x += count;
    }
}

// Manager must stay the first member: libjpeg only keeps a pointer to it, and the error handler
// casts that pointer back to the whole struct.
struct TJPEGError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. It must not return, so it saves the
// text and jumps back into EncodeJPEG.
void JPEGErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TJPEGError*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->Message);
    std::longjmp(err->Jump, 1);
}

} // namespace

std::vector<uint8_t> EncodeTGA(const TImage& image, bool rle) {
    CheckImage(image, "EncodeTGA");
    // The header stores both sides as 16-bit fields.
    if (image.Width > 0xFFFF || image.Height > 0xFFFF)
        throw std::invalid_argument("EncodeTGA: image larger than 65535 pixels");
    std::vector<uint8_t> out;
    // Only raw packets can add bytes, one header each, since a run of two already saves at least
    // two. Most are paid for by the run that follows; the extra term covers full packets and row
    // ends.
    out.reserve(18 + image.Pixels.size() + (rle ? image.Pixels.size() / 64 + image.Height : 0));
    out.push_back(0);            // image-identification length
    out.push_back(0);            // no colour map
    out.push_back(rle ? 10 : 2); // true colour, run-length encoded or not
    out.insert(out.end(), 5, 0); // colour-map first entry, length, entry size
    Put16(out, 0);               // x origin
    Put16(out, 0);               // y origin
    Put16(out, static_cast<uint32_t>(image.Width));
    Put16(out, static_cast<uint32_t>(image.Height));
    out.push_back(static_cast<uint8_t>(image.Channels * 8));
    out.push_back(image.Channels == 4 ? 8 : 0); // alpha bits; origin bottom-left
    for (int row = 0; row < image.Height; ++row) {
        const uint8_t* src = BottomUpRow(image, row);
        if (rle)
            PutRLERow(out, src, image.Width, image.Channels);
        else
            for (int x = 0; x < image.Width; ++x)
                PutTGAPixel(out, src + x * image.Channels, image.Channels);
    }
    return out;
}

std::vector<uint8_t> EncodeBMP(const TImage& image) {
    CheckImage(image, "EncodeBMP");
    // Rounds the row up to a multiple of 4: width 5 gives 15 bytes, stored as 16.
    const uint64_t stride = (static_cast<uint64_t>(image.Width) * 3 + 3) & ~uint64_t(3);
    const uint64_t dataSize = stride * static_cast<uint64_t>(image.Height);
    // Computed in 64 bits so that an oversized image is caught here before the casts to 32-bit
    // header fields. 54 is the 14-byte file header plus the 40-byte info header.
    if (54 + dataSize > 0xFFFFFFFFu || image.Width > 0x7FFFFFFF)
        throw std::invalid_argument("EncodeBMP: image too large");
    std::vector<uint8_t> out;
    out.reserve(54 + dataSize);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(54 + dataSize));
    Put32(out, 0);
    Put32(out, 54);
    // BITMAPINFOHEADER
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(image.Width));
    Put32(out, static_cast<uint32_t>(image.Height)); // positive: bottom-up rows
    Put16(out, 1);                                   // planes
    Put16(out, 24);                                  // bits per pixel
    Put32(out, 0);                                   // BI_RGB
    Put32(out, static_cast<uint32_t>(dataSize));
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    Put32(out, 0); // colours used
    Put32(out, 0); // colours important
    const size_t padding = stride - static_cast<size_t>(image.Width) * 3;
    for (int row = 0; row < image.Height; ++row) {
        const uint8_t* src = BottomUpRow(image, row);
        for (int x = 0; x < image.Width; ++x) {
            // Steps by the source's channel count, so a fourth channel is passed over.
            const uint8_t* p = src + x * image.Channels;
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        out.insert(out.end(), padding, 0);
    }
    return out;
}

std::vector<uint8_t> EncodeJPEG(const TImage& image, int quality) {
    CheckImage(image, "EncodeJPEG", true);
    // What libjpeg receives per pixel, which differs from Channels for RGBA input: 3 against 4.
    const int components = image.Channels == 1 ? 1 : 3;
    jpeg_compress_struct cinfo{};
    TJPEGError err{};
    cinfo.err = jpeg_std_error(&err.Manager);
    err.Manager.error_exit = JPEGErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Built before setjmp, because a long jump must not skip the destructor of an object created
    // after it.
    std::vector<uint8_t> row(static_cast<size_t>(image.Width) * components);
    // Returns 0 on the direct call and 1 after a libjpeg error, when the compressor and output
    // buffer are released before throwing.
    if (setjmp(err.Jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error(std::string("EncodeJPEG: ") + err.Message);
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates the output and updates buffer and size through these pointers; freeing it
    // is left to this function.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.Width);
    cinfo.image_height = static_cast<JDIMENSION>(image.Height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Needs in_color_space already set, and must precede the quality call, which would otherwise
    // have its tables overwritten.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(image.Width) * image.Channels;
    // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = image.Pixels.data() + cinfo.next_scanline * stride;
        for (int x = 0; x < image.Width; ++x)
            std::memcpy(&row[x * components], src + x * image.Channels, components);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Flushes the remaining data and settles buffer and size, so the copy has to come after it and
    // before the free.
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// Replaces an existing file and creates missing parent directories; a bare file name has no parent
// to create.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + path.string());
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so the check after it also catches a write that fails only
    // at that point.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}
