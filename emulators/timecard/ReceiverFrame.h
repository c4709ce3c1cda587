#pragma once
// Framing on the serial line between the emulated card and its GPS receiver. The card relays only
// a packet's id and data; on the line each packet travels as
//   0xAA, count (id + data bytes), id, data..., checksum
// where the checksum is the ones' complement of the 8-bit sum of count, id and data.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq::emu {

struct Packet {
    uint8_t id = 0;
    std::vector<uint8_t> data;
    bool operator==(const Packet&) const = default;
};

constexpr uint8_t kFrameSync = 0xAA;

uint8_t frameChecksum(const uint8_t* bytes, size_t count);
std::vector<uint8_t> encodeFrame(const Packet& packet);

// Collects packets from a byte stream. Bytes before a sync byte are junk; a packet whose bytes
// stop coming for longer than the gap is dropped as short and the hunt for 0xAA starts again; a
// packet with a wrong checksum is dropped. Each is counted.
class FrameDecoder {
public:
    struct Counts {
        uint64_t packets = 0;
        uint64_t junkBytes = 0;
        uint64_t badChecksums = 0;
        uint64_t shortPackets = 0;
    };

    explicit FrameDecoder(int gapMs = 20) : m_gapMs(gapMs) {}
    void feed(const uint8_t* bytes, size_t count, int64_t nowMs, std::vector<Packet>& out);
    // Drops a packet left unfinished for longer than the gap.
    void expire(int64_t nowMs);
    bool midPacket() const { return !m_partial.empty(); }
    const Counts& counts() const { return m_counts; }
    int gapMs() const { return m_gapMs; }

private:
    int m_gapMs;
    std::vector<uint8_t> m_partial;  // from the count byte on
    bool m_synced = false;
    int64_t m_lastByteMs = 0;
    Counts m_counts;
};

} // namespace zq::emu
