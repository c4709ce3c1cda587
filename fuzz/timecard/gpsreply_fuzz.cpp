// The GPS area as the card left it: the reply check with every capacity the receiver library uses,
// then the record decoders over whatever reply was taken.
#include "timecard/nimbrel/GpsRecords.h"
#include "timecard/zqcard/ZqReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        size = 2048;
    static const size_t capacities[] = {1, 2, 3, 4, 10, 16, 17, 20, 21, 30, 32, 36, 70, 254};
    for (size_t cap : capacities) {
        uint8_t buffer[254];
        zqGPSPacket reply {size > 1 ? data[1] : uint8_t(0), uint8_t(cap), buffer};
        if (!zq::takeGpsReply(data, size, reply.id, cap, reply))
            continue;
        const size_t got = reply.length - 1u;
        volatile float keep = gps::decodeSigLevel(buffer, got).pairs[5].level + gps::decodeLLA(buffer, got).altitude +
                              float(gps::decodeFixMode(buffer, got).values[3]);
        (void)keep;
    }
    return 0;
}
