#include "render/JPEGDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs size_t and FILE
#include <jpeglib.h>

namespace {

// Every 8 x 8 block of a Huffman-coded image costs at least one bit of scan data (a baseline
// block two: its DC code and its end-of-block code; a progressive one its DC code in the first
// scan), so no file holds more than 64 * 8 = 512 pixels per byte of its scans. A frame header
// that claims more belongs to a damaged (or hostile) file. Arithmetic coding can go below one
// bit per block; such files are held to MaxImagePixels only.
constexpr uint64_t MaxPixelsPerByte = 512;
// Progressive files have a few scans; thousands only make decoding crawl.
constexpr int MaxScans = 1000;

struct TErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<TErrorManager*>(cinfo->err);
    cinfo->err->format_message(cinfo, manager->Message);
    std::longjmp(manager->Jump, 1);
}

// Warnings (such as a file that ends early, whose rest is filled with grey) are not reported.
void OutputMessage(j_common_ptr) {}

void CheckScanCount(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->is_decompressor && dinfo->input_scan_number > MaxScans) {
        std::snprintf(reinterpret_cast<TErrorManager*>(cinfo->err)->Message, JMSG_LENGTH_MAX,
                      "Too many scans");
        std::longjmp(reinterpret_cast<TErrorManager*>(cinfo->err)->Jump, 1);
    }
}

// The bytes of scan data from `rest` (which starts right after the first scan's header) up to the
// end-of-image marker: the entropy-coded bytes of every scan, without the tables and scan
// headers between them and without whatever follows the image's end. A file that ends inside a
// scan counts to its end.
uint64_t ScanDataBytes(const uint8_t* rest, size_t size) {
    uint64_t count = 0;
    size_t i = 0;
    while (i < size) {
        if (rest[i] != 0xFF) {
            ++count;
            ++i;
            continue;
        }
        size_t m = i + 1;
        while (m < size && rest[m] == 0xFF) // fill bytes before a marker
            ++m;
        if (m >= size) break;
        const uint8_t marker = rest[m];
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) { // a stuffed 0xFF, a restart
            count += 2;
            i = m + 1;
        } else if (marker == 0xD9) { // end of image
            break;
        } else if (marker == 0x01 || marker == 0xD8) { // markers without a length
            i = m + 1;
        } else { // a marker segment (tables, the next scan's header): skipped by its length
            if (m + 2 >= size) break;
            i = m + 1 + (size_t{rest[m + 1]} << 8 | rest[m + 2]);
        }
    }
    return count;
}

// Every libjpeg call lives in this frame, which holds nothing with a destructor, so the jump
// back from an error skips no clean-up. `image` is reached only through its pointer.
bool Decode(jpeg_decompress_struct* cinfo, TErrorManager* errors, jpeg_progress_mgr* progress,
            std::span<const uint8_t> bytes, TDecodedImage* image) {
    if (setjmp(errors->Jump)) return false;
    jpeg_create_decompress(cinfo);
    cinfo->progress = progress; // after creation, which clears everything but the error manager
    jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(errors->Message, JMSG_LENGTH_MAX, "No image in the file");
        return false;
    }
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        std::snprintf(errors->Message, JMSG_LENGTH_MAX, "CMYK images are not supported");
        return false;
    }
    // The header is read up to the first scan's data: nothing is allocated for the pixels yet.
    const uint64_t pixelCount = uint64_t{cinfo->image_width} * cinfo->image_height;
    const uint64_t scanBytes =
        ScanDataBytes(cinfo->src->next_input_byte, cinfo->src->bytes_in_buffer);
    if (pixelCount == 0 || (!cinfo->arith_code && pixelCount > scanBytes * MaxPixelsPerByte) ||
        cinfo->image_width > MaxTextureSide || cinfo->image_height > MaxTextureSide) {
        std::snprintf(errors->Message, JMSG_LENGTH_MAX, "Image size does not match the data");
        return false;
    }
    if (pixelCount > MaxImagePixels) {
        std::snprintf(errors->Message, JMSG_LENGTH_MAX, "Image larger than %llu pixels",
                      static_cast<unsigned long long>(MaxImagePixels));
        return false;
    }
    cinfo->out_color_space = JCS_EXT_RGBA; // alpha 255; grey becomes red = green = blue
    jpeg_start_decompress(cinfo);

    const size_t width = cinfo->output_width;
    const size_t height = cinfo->output_height;
    const size_t stride = width * 4;
    image->Width = static_cast<int>(width);
    image->Height = static_cast<int>(height);
    image->Format = TPixelFormat::RGBA;
    image->Pixels.resize(stride * height);
    // Row r of the picture (top first) lands in output row height - 1 - r.
    while (cinfo->output_scanline < height) {
        JSAMPROW rows[4];
        const size_t next = cinfo->output_scanline;
        const size_t count = std::min<size_t>(4, height - next);
        for (size_t i = 0; i < count; ++i)
            rows[i] = image->Pixels.data() + (height - 1 - (next + i)) * stride;
        jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

TDecodedImage DecodeJPEG(std::span<const uint8_t> bytes) {
    jpeg_decompress_struct cinfo{};
    TErrorManager errors{};
    jpeg_progress_mgr progress{};
    cinfo.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = ErrorExit;
    errors.Base.output_message = OutputMessage;
    progress.progress_monitor = CheckScanCount;

    TDecodedImage image;
    const bool ok = Decode(&cinfo, &errors, &progress, bytes, &image);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        TDecodedImage failed;
        failed.Error = TDecodeError::Corrupt;
        failed.Detail = errors.Message;
        return failed;
    }
    return image;
}
