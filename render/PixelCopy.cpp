#include "render/PixelCopy.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define BIRDS_HAVE_SSSE3_PATH 1
#endif

namespace {

void CopySwapPlain(uint8_t* dst, const uint8_t* src, size_t count) {
    for (size_t i = 0; i < count; ++i, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

#ifdef BIRDS_HAVE_SSSE3_PATH
// Five pixels per byte shuffle: 16 bytes are loaded and stored, 15 of them are the five pixels;
// the sixteenth is the next pixel's first byte, which the next step rewrites. Runs only while a
// sixth pixel follows, so no byte outside either buffer is touched.
__attribute__((target("ssse3"))) void CopySwapSSSE3(uint8_t* dst, const uint8_t* src,
                                                    size_t count) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t i = 0;
    for (; i + 6 <= count; i += 5, src += 15, dst += 15) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, order));
    }
    CopySwapPlain(dst, src, count - i);
}

bool HaveSSSE3() {
    static const bool supported = [] {
        __builtin_cpu_init(); // may run before the run-time library's own start-up code
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return supported;
}
#endif

} // namespace

void CopySwapRB3(uint8_t* dst, const uint8_t* src, size_t count) {
#ifdef BIRDS_HAVE_SSSE3_PATH
    if (HaveSSSE3()) return CopySwapSSSE3(dst, src, count);
#endif
    CopySwapPlain(dst, src, count);
}
