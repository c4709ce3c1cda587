#pragma once
// Byte shuffles that interleave sixteen blue, green and red bytes into 48 bytes of pixels: output
// block o (16 bytes) takes from channel vector c the bytes at[o][c] (0x80: none). For SSSE3 and
// later kernels, which check the processor before they run.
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

// Pixels blue, green, red of `n` bytes of each channel; SSSE3 where the processor has it.
void InterleaveBgr(const uint8_t* blue, const uint8_t* green, const uint8_t* red, int n, uint8_t* out, bool simd);
