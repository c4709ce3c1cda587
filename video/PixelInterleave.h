#pragma once
// Byte shuffles that interleave sixteen blue, green and red bytes into 48 bytes of pixels: output
// block o (16 bytes) takes from channel vector c the bytes at[o][c] (0x80: none). For SSSE3 and
// later kernels, which check the processor before they run.
#include <immintrin.h>

#include <cstdint>

struct BgrInterleaveMasks {
    alignas(16) uint8_t at[3][3][16];
    constexpr BgrInterleaveMasks() : at{}
    {
        for (int o = 0; o < 3; ++o) {
            for (int k = 0; k < 16; ++k) {
                const int n = 16 * o + k;
                for (int c = 0; c < 3; ++c)
                    at[o][c][k] = n % 3 == c ? uint8_t(n / 3) : 0x80;
            }
        }
    }
};
inline constexpr BgrInterleaveMasks kBgrInterleave;

// The shuffles in registers, and 16 pixels stored with them (48 bytes at `out`).
__attribute__((target("ssse3"), always_inline)) inline void LoadBgrMasks(__m128i masks[3][3])
{
    for (int o = 0; o < 3; ++o) {
        for (int c = 0; c < 3; ++c)
            masks[o][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(kBgrInterleave.at[o][c]));
    }
}
__attribute__((target("ssse3"), always_inline)) inline void StoreBgr16(const __m128i masks[3][3], __m128i blue,
                                                                       __m128i green, __m128i red, uint8_t* out)
{
    for (int o = 0; o < 3; ++o) {
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(blue, masks[o][0]), _mm_shuffle_epi8(green, masks[o][1])),
            _mm_shuffle_epi8(red, masks[o][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * o), v);
    }
}

// Pixels blue, green, red of `n` bytes of each channel; SSSE3 where the processor has it.
void InterleaveBgr(const uint8_t* blue, const uint8_t* green, const uint8_t* red, int n, uint8_t* out, bool simd);
