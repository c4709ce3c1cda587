/*
 * Interleaves three planar channels into blue, green, red byte triples, using the SSSE3 kernel 16
 * pixels at a time when asked for and available, then finishing the remaining pixels one at a
 * time.
 */
#include "video/PixelInterleave.h"

namespace {

__attribute__((target("ssse3"))) void interleaveSsse3(const uint8_t* blue, const uint8_t* green, const uint8_t* red,
                                                      int n, uint8_t* out, int& x)
{
    __m128i masks[3][3];
    LoadBgrMasks(masks);
    for (; x + 16 <= n; x += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x));
        StoreBgr16(masks, b, g, r, out + 3 * x);
    }
}

}  // namespace

void InterleaveBgr(const uint8_t* blue, const uint8_t* green, const uint8_t* red, int n, uint8_t* out, bool simd)
{
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
    int x = 0;
    if (simd && hasSsse3)
        interleaveSsse3(blue, green, red, n, out, x);
    // x carries on from where the vector loop stopped: for n = 37 the kernel writes pixels 0 to 31
    // and this loop writes the last 5.
    for (; x < n; ++x) {
        out[3 * x] = blue[x];
        out[3 * x + 1] = green[x];
        out[3 * x + 2] = red[x];
    }
}
