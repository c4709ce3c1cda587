/*
 * Converts between receiver reply bytes and records, with every float stored as a big-endian
 * 4-byte word. Each decoder reads fields at fixed offsets through floatAt, so a reply shorter than
 * expected yields zeros instead of reading past it. ask does one request and reply exchange
 * through zqGPSMan and retries until it succeeds, the attempts run out or zq::cancelled() reports
 * true.
 */
#include "timecard/nimbrel/GpsRecords.h"

#include "timecard/zqcard/CardWorker.h"
#include "timecard/zqcard/zqcard.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace gps {

float floatAt(const uint8_t* r, size_t count, size_t at)
{
    // Example: count 12 and at 9 gives 13 > 12, so the field reads as 0.0f.
    if (at + 4 > count)
        return 0.0f;
    return std::bit_cast<float>(uint32_t(r[at]) << 24 | uint32_t(r[at + 1]) << 16 | uint32_t(r[at + 2]) << 8 |
                                r[at + 3]);
}

void putFloat(uint8_t* out, float value)
{
    const uint32_t b = std::bit_cast<uint32_t>(value);
    out[0] = uint8_t(b >> 24);
    out[1] = uint8_t(b >> 16);
    out[2] = uint8_t(b >> 8);
    out[3] = uint8_t(b);
}

// Toward zero; a value past the int range is held at its end and a NaN is 0.
static int32_t truncated(float v)
{
    if (std::isnan(v))
        return 0;
    // 2147483648.0f is 2^31, which float holds exactly, while INT32_MAX is not representable, so
    // the upper test is >= 2^31.
    if (v >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (v < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

_GPSSigLevelData decodeSigLevel(const uint8_t* r, size_t count)
{
    _GPSSigLevelData d {};
    for (size_t i = 0; i < 6; ++i) {
        // Pairs sit at 1, 6, 11, … and are 5 bytes each: a satellite byte, then its float. The
        // first incomplete pair ends the loop, and later pairs stay zero from d{}.
        const size_t at = 1 + 5 * i;
        if (at + 5 > count)
            break;
        d.pairs[i].satellite = r[at];
        d.pairs[i].level = floatAt(r, count, at + 1);
    }
    return d;
}

_GPSFixData decodeFixMode(const uint8_t* r, size_t count)
{
    _GPSFixData d {};
    if (count >= 1)
        d.mode = r[0];
    for (size_t i = 0; i < 4; ++i) {
        if (1 + i < count)
            d.small[i] = int8_t(r[1 + i]);
        // The floats are at 5, 13, 21 and 29, eight bytes apart; the four signed bytes before them
        // fill small.
        d.values[i] = truncated(floatAt(r, count, 5 + 8 * i));
    }
    return d;
}

_GPSPositionLLAData decodeLLA(const uint8_t* r, size_t count)
{
    return {float(floatAt(r, count, 0) * kDegreesPerRadian), float(floatAt(r, count, 4) * kDegreesPerRadian),
            floatAt(r, count, 8)};
}

int ask(uint8_t* buffer, uint8_t sendId, uint8_t sendLength, uint8_t replyId, uint8_t replyLength, int attempts,
        size_t* received)
{
    if (!buffer)
        return -1;
    // The reply overwrites buffer, so the request's data bytes (sendLength - 1 of them) are copied
    // first and every retry resends the original request.
    std::vector<uint8_t> sent(buffer, buffer + (sendLength > 1 ? sendLength - 1 : 0));
    for (int i = 0; i < attempts; ++i) {
        zqGPSPacket send {sendId, sendLength, sent.data()};
        zqGPSPacket reply {replyId, replyLength, buffer};
        if (zqGPSMan(&send, &reply) == 0) {
            if (received)
                *received = reply.length - 1u;
            return 0;
        }
        if (zq::cancelled())
            break;
    }
    return -1;
}

} // namespace gps
