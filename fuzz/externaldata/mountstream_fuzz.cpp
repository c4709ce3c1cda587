// The tracking mount's byte stream as the reader takes it: reads of any size, with and without
// alignment, each whole packet checked, decoded and kept, then looked up and written out.
#include "externaldata/timing/MountProtocol.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool align = data[0] & 1;
    mount::TrackerRing ring(1 + data[1] % 8);
    mount::PacketCollector collector(align);
    double clock = 0;
    for (size_t at = 2; at < size;) {
        // Each chunk: a length byte, then up to that many bytes as one read.
        const size_t length = data[at++] % 40;
        const size_t want = std::min(length, size - at);
        const size_t n = std::min(want, collector.room());
        std::copy(data + at, data + at + n, collector.space());
        collector.took(n);
        at += want;
        if (!collector.complete())
            continue;
        const mount::Packet& p = collector.packet();
        if (mount::checksum(p.data(), p.size()) == p[22]) {
            mount::TrackerRecord r = mount::decode(p);
            r.requestMs = clock;
            r.receptionMs = clock += 1 + p[21];
            ring.push(r);
        }
        collector.restart();
    }
    mount::TrackerRecord found;
    for (double t : {-1e9, -50.0, -1.0, 0.0, 1.0})
        ring.FindRecordAtTime(t, found);
    volatile auto length = ring.datText().size() + mount::modeText(found.mode).size();
    (void)length;
    return 0;
}
