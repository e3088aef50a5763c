// The texture decoders against stb_image on the same 1024 x 1024 files, made by the image
// writers; the JPEG decoder also against libjpeg-turbo decoding alone into one buffer.
#include "render/BMPDecoder.h"
#include "render/JPEGDecoder.h"
#include "render/TGADecoder.h"

#include "ImageWriters.h"

#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace {

constexpr int Side = 1024;

// A terrain-like picture: smooth hills in 32 grey-green bands, so that run-length encoding
// finds runs, with a little noise in every fourth band.
const TImage& Picture() {
    // Built on the first call and kept, so all three files are encoded from the same pixels.
    static const TImage image = [] {
        TImage p;
        p.Width = p.Height = Side;
        p.Channels = 3;
        p.Pixels.reserve(size_t{Side} * Side * 3);
        // A fixed seed gives the same noise, and so the same files, on each run.
        uint32_t seed = 7;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const double h =
                    std::sin(x * 0.011) * std::cos(y * 0.017) + 0.5 * std::sin((x + 2 * y) * 0.005);
                // h lies between -1.5 and 1.5, which maps to bands 0 to 32; h = 0 gives 16, and 32
                // is reached only at the very top.
                int band = static_cast<int>((h + 1.5) / 3.0 * 32);
                seed = seed * 1103515245 + 12345;
                // The top three bits give noise of 0 to 7; the low bits of such a generator repeat
                // after short periods. Bands not divisible by 4 stay flat and supply the runs.
                const int noise = band % 4 == 0 ? static_cast<int>(seed >> 29) : 0;
                // No channel overflows its byte: the largest value is the second one in band 32,
                // 32 * 7 + 20 + 7 = 251.
                p.Pixels.push_back(static_cast<uint8_t>(band * 5 + noise));
                p.Pixels.push_back(static_cast<uint8_t>(band * 7 + 20 + noise));
                p.Pixels.push_back(static_cast<uint8_t>(band * 3 + 10));
            }
        return p;
    }();
    return image;
}

const std::vector<uint8_t>& BMPFile() {
    static const std::vector<uint8_t> bytes = EncodeBMP(Picture());
    return bytes;
}
const std::vector<uint8_t>& TGAFile() {
    static const std::vector<uint8_t> bytes = EncodeTGA(Picture(), true);
    return bytes;
}
const std::vector<uint8_t>& JPEGFile() {
    static const std::vector<uint8_t> bytes = EncodeJPEG(Picture(), 90);
    return bytes;
}

// Decoder and file are template arguments, so each pair becomes a plain function that can be
// registered. File() is called ahead of the loop, which keeps the encoding out of the time.
template <TDecodedImage (*Decode)(std::span<const uint8_t>), const std::vector<uint8_t>& (*File)()>
void OwnDecoder(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = File();
    for (auto _ : state) {
        TDecodedImage image = Decode(bytes);
        if (!image.Ok()) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(image.Pixels.data());
    }
    // Counts three bytes a pixel of the picture, not the size of the file or of the output, as the
    // other two functions do, so the rates can be compared across formats and decoders.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Side * Side * 3);
}

template <const std::vector<uint8_t>& (*File)()> void StbImage(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = File();
    for (auto _ : state) {
        int width, height, channels;
        // The final 0 asks for the channels the file has, without conversion.
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                &width, &height, &channels, 0);
        if (!pixels) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(pixels);
        // Freed within the loop, so releasing the pixels is timed here as it is in OwnDecoder,
        // where the image goes out of scope on each pass.
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Side * Side * 3);
}

// libjpeg-turbo alone: the same output (RGBA, default settings) into one buffer, top row first.
void LibJPEGTurbo(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = JPEGFile();
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        // The error handler must be in place before jpeg_create_decompress, which may already
        // report through it.
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        // Set between the two calls: jpeg_read_header fills in the default colour space, and
        // jpeg_start_decompress acts on the one it finds.
        cinfo.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo);
        // The output size is known only after jpeg_start_decompress. Four bytes a pixel make a row
        // of 4096 bytes here. The buffer is allocated anew on each pass, so that cost is timed
        // too.
        const size_t stride = size_t{cinfo.output_width} * 4;
        std::vector<uint8_t> pixels(stride * cinfo.output_height);
        // jpeg_read_scanlines advances output_scanline itself, so it is both the loop's counter
        // and the index of the next row.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + cinfo.output_scanline * stride;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        // Allowed only once all rows have been read, which the loop above ensures.
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Side * Side * 3);
}

// The name starts with the format, so decoders of the same file can be picked out together by a
// filter.
BENCHMARK(OwnDecoder<DecodeBMP, BMPFile>)->Name("BMP/Textures")->Unit(benchmark::kMicrosecond);
BENCHMARK(StbImage<BMPFile>)->Name("BMP/stb_image")->Unit(benchmark::kMicrosecond);
BENCHMARK(OwnDecoder<DecodeTGA, TGAFile>)->Name("TGA_RLE/Textures")->Unit(benchmark::kMicrosecond);
BENCHMARK(StbImage<TGAFile>)->Name("TGA_RLE/stb_image")->Unit(benchmark::kMicrosecond);
BENCHMARK(OwnDecoder<DecodeJPEG, JPEGFile>)->Name("JPEG/Textures")->Unit(benchmark::kMicrosecond);
BENCHMARK(LibJPEGTurbo)->Name("JPEG/libjpeg-turbo")->Unit(benchmark::kMicrosecond);
BENCHMARK(StbImage<JPEGFile>)->Name("JPEG/stb_image")->Unit(benchmark::kMicrosecond);

} // namespace
