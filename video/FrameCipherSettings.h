#pragma once
// The cipher settings a video view holds for its frames: five 32-bit words that the frame-callback
// streams read afresh on every frame, so a change (a key entered, deciphering switched off) takes
// effect at the next frame without re-creating any stream.
#include <cstdint>

struct FrameCipherSettings {
    enum Flag : uint32_t {
        kEncipherWritten = 1u,  // frames read for a save are enciphered
        kDecipherRead = 2u,     // frames read from the source are deciphered
    };
    uint32_t flags = 0;
    uint32_t decipherKeyRecord = 0;  // 0: no key record
    uint32_t decipherKey = 0;
    uint32_t encipherKeyRecord = 0;  // 0: no key record
    uint32_t encipherKey = 0;
};
static_assert(sizeof(FrameCipherSettings) == 20, "five 32-bit words");
