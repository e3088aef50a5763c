// Fuzz target: any bytes given to the JPEG decoder either fail cleanly or give exactly
// Width x Height pixels.
#include "render/JPEGDecoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TDecodedImage image = DecodeJPEG(std::span<const uint8_t>(data, size));
    if (image.Ok() && (image.Width <= 0 || image.Height <= 0 ||
                       image.Pixels.size() !=
                           static_cast<size_t>(image.Width) * image.Height * image.BytesPerPixel()))
        std::abort();
    return 0;
}
