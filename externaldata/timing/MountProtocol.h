#pragma once
// The tracking mount's serial protocol and the samples kept of it: 3-byte commands, 23-byte status
// packets with 24-bit ones'-complement angles, the ring of samples a recording looks up per frame
// and the .dat text it saves.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mount {

constexpr size_t kPacketBytes = 23;
constexpr uint8_t kSync = 0xAA;
constexpr uint8_t kStatusRequest = 0x00;
constexpr uint8_t kReset = 0x03;
constexpr double kPositionScale = 360.0 / 8388608.0;
constexpr double kVelocityScale = 1800.0 / 8388608.0;

using Packet = std::array<uint8_t, kPacketBytes>;

// The checksum over the first n - 1 bytes of an n-byte packet; 0 below two bytes.
uint8_t checksum(const uint8_t* bytes, size_t n);
std::array<uint8_t, 3> command(uint8_t id);
// A 24-bit big-endian ones'-complement value: 0xFFFFFF is 0, 0x800000 is -8388607.
int32_t signed24(const uint8_t* bytes);
// The synthetic status packet of a loop-back test: the azimuth moves a degree per packet. Byte 22
// keeps what it held.
void testPacket(double counter, Packet& packet);

// Gathers one status packet from the reads of a line. With alignment a packet starts at the
// first sync byte of the read that begins it; a read never takes more than the packet still
// needs. The buffer outlives restart(): a loop-back test sends it on with its stale last byte.
class PacketCollector {
public:
    explicit PacketCollector(bool align) : m_align(align) {}
    uint8_t* space() { return m_packet.data() + m_got; }
    size_t room() const { return kPacketBytes - m_got; }
    // Takes the n bytes just read into space().
    void took(size_t n);
    bool complete() const { return m_got == kPacketBytes; }
    size_t count() const { return m_got; }
    const Packet& packet() const { return m_packet; }
    void restart() { m_got = 0; }

private:
    bool m_align;
    Packet m_packet {};
    size_t m_got = 0;
};

struct TrackerRecord {
    double requestMs = 0, receptionMs = 0;
    int32_t mode = 0;
    double azimuth = 0, elevation = 0, azimuthVelocity = 0, elevationVelocity = 0;
    uint16_t faultBits = 0, statusBits = 0;
    double latency = 0;
};
TrackerRecord decode(const Packet& packet);
// "Standby", "Manual", "Joystick", or "Unknown - <mode>".
QString modeText(int mode);
// Twelve characters "0"/"1", bit 0 first.
QString bitsText(uint16_t bits);

// The samples of one collection, oldest overwritten once full. The count of stored samples is
// kept, so one sample is a sample and none is none.
class TrackerRing {
public:
    explicit TrackerRing(int capacity);
    int capacity() const { return int(m_slots.size()); }
    int count() const { return m_count; }
    bool wrapped() const { return m_wrapped; }
    int newestSlot() const { return m_newest; }
    void push(const TrackerRecord& record);
    // The i-th oldest sample (0 = oldest); false past the stored ones.
    bool record(int i, TrackerRecord& out) const;
    // The sample at t milliseconds relative to the newest reception (zero or negative): the last
    // one received before the first received at or after t. Its index, or -1 with the record's
    // pointing zeroed when nothing is stored.
    int FindRecordAtTime(double t, TrackerRecord& out) const;
    // The .dat text: newest sample first, times relative to the newest reception in seconds.
    QString datText() const;

private:
    const TrackerRecord& oldest(int i) const;
    std::vector<TrackerRecord> m_slots;
    // The slots' reception times side by side, so a lookup walks eight bytes a sample.
    std::vector<double> m_reception;
    int m_next = 0;
    int m_newest = -1;
    int m_count = 0;
    bool m_wrapped = false;
};

// Seconds to fill a ring: pause ms per packet plus the line time of a packet at baud / 11 bytes
// per second.
double estimatedFillSeconds(int packets, int pauseMs, int baud);

} // namespace mount
