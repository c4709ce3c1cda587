#pragma once
// The writing side of the old enciphered-frame format, built from the plain primitives, so tests
// can make the files that older versions of the program wrote.
#include <nettle/des.h>
#include <nettle/md5.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cipherfixtures {

inline std::array<uint8_t, 16> md5Of(const std::string& text)
{
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    std::array<uint8_t, 16> d;
    md5_digest(&ctx, d.size(), d.data());
    return d;
}

// The writing side of the old format, from the plain primitives: add the tweak to each whole
// block's first little-endian word, then DES-encipher it under d[0..7] of the phrase's digest.
inline std::vector<uint8_t> encipher(std::vector<uint8_t> frame, uint32_t index, const std::string& phrase)
{
    const auto d = md5Of(phrase);
    des_ctx ctx;
    des_set_key(&ctx, d.data());
    for (size_t o = 0; o + 8 <= frame.size(); o += 8) {
        uint8_t* b = frame.data() + o;
        uint32_t word = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        word += index + uint32_t(o);
        for (int i = 0; i < 4; ++i)
            b[i] = uint8_t(word >> (8 * i));
        des_encrypt(&ctx, 8, b, b);
    }
    return frame;
}

} // namespace cipherfixtures
