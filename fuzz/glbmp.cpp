// Fuzz target: any bytes given to TGLBMP as a BMP, TGA or JPEG file either load exactly
// Width x Height pixels of 4 bytes or fail cleanly (false, or the file layer's error for a
// truncated BMP).
#include "egret/glBMP.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(const TGLBMP& image, bool loaded) {
    if (loaded && (image.Width <= 0 || image.Height <= 0 || image.BitsPerPixel != 32 ||
                   image.Data.size() != static_cast<size_t>(image.Width) * image.Height * 4))
        std::abort();
    if (!loaded && !image.Data.empty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    TGLBMP image;
    try {
        Check(image, image.LoadBMPData(bytes));
    } catch (const EInOutError&) {
        if (!image.Data.empty()) std::abort();
    }
    Check(image, image.LoadTGAData(bytes));
    Check(image, image.LoadJPGData(bytes));
    return 0;
}
