/*
 * Checks replies copied out of the card's dual-port bytes before handing them on, and unpacks the
 * 100-byte IRIG symbol array into time fields, where a symbol byte of 0xF0 counts as a set bit.
 */
#include "timecard/zqcard/ZqReplies.h"

#include <cstring>
#include <initializer_list>

namespace zq {

bool takeDataReply(const uint8_t* area, size_t available, uint8_t wantId, uint8_t* out, size_t count)
{
    if (available < 1 + count || area[0] != wantId)
        return false;
    std::memcpy(out, area + 1, count);
    return true;
}

bool takeGpsReply(const uint8_t* area, size_t available, uint8_t wantId, size_t capacity, zqGPSPacket& reply)
{
    if (available < 2 || area[0] == 0 || area[1] != wantId)
        return false;
    // Example: a length byte of 5 means an id plus 4 data bytes, so this needs 6 bytes available
    // and a capacity of at least 4.
    const size_t data = size_t(area[0]) - 1;
    if (data > capacity || 2 + data > available)
        return false;
    reply.id = area[1];
    reply.length = area[0];
    if (data)
        std::memcpy(reply.data, area + 2, data);
    return true;
}

zqIrigSymbolData decodeIrigSymbols(const uint8_t (&s)[100])
{
    auto set = [&](int i) { return s[i] == 0xF0 ? 1 : 0; };
    auto sum = [&](int first, std::initializer_list<int> weights) {
        int v = 0, i = first;
        for (int w : weights)
            v += set(i++) * w;
        return v;
    };
    zqIrigSymbolData d {};
    d.marker1 = set(46);
    d.marker2 = set(48);
    // Each field is a units part with weights 1, 2, 4, 8 plus a tens part; for example, set
    // symbols 51, 53 and 57 give 1 + 4 + 20 = 25.
    d.seconds = sum(51, {1, 2, 4, 8}) + sum(56, {10, 20, 40});
    d.minutes = sum(61, {1, 2, 4, 8}) + sum(66, {10, 20, 40});
    d.hours = sum(71, {1, 2, 4, 8}) + sum(76, {10, 20});
    // Nine symbols starting at 81 and nine starting at 91 fill bits 0 to 8 of the two masks.
    for (int i = 0; i < 9; ++i) {
        d.mask1 |= set(81 + i) << i;
        d.mask2 |= set(91 + i) << i;
    }
    return d;
}

} // namespace zq
