/*
 * Frames packets for the receiver's serial line as a sync byte, a count of id plus data, the id,
 * the data and a checksum. FrameDecoder rebuilds packets one byte at a time, keeping a partial
 * frame across feed calls. It drops the partial frame if the line stays quiet longer than its gap,
 * and tallies packets, junk bytes, bad checksums and dropped partials.
 */
#include "emulators/timecard/ReceiverFrame.h"

namespace zq::emu {

uint8_t frameChecksum(const uint8_t* bytes, size_t count)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = uint8_t(sum + bytes[i]);
    // The checksum is the one's complement of the byte sum mod 256: bytes 0x05 and 0x41 sum to
    // 0x46, which gives 0xB9.
    return uint8_t(~sum);
}

std::vector<uint8_t> encodeFrame(const Packet& packet)
{
    std::vector<uint8_t> frame;
    frame.reserve(packet.data.size() + 4);
    frame.push_back(kFrameSync);
    frame.push_back(uint8_t(packet.data.size() + 1));
    frame.push_back(packet.id);
    frame.insert(frame.end(), packet.data.begin(), packet.data.end());
    // The checksum covers the count, id and data but not the sync byte, the same span feed()
    // checks.
    frame.push_back(frameChecksum(frame.data() + 1, frame.size() - 1));
    return frame;
}

void FrameDecoder::expire(int64_t nowMs)
{
    // expire runs before each feed, so a frame left half-built past the gap counts as short and
    // the next bytes start fresh.
    if (m_synced && nowMs - m_lastByteMs > m_gapMs) {
        ++m_counts.shortPackets;
        m_partial.clear();
        m_synced = false;
    }
}

void FrameDecoder::feed(const uint8_t* bytes, size_t count, int64_t nowMs, std::vector<Packet>& out)
{
    expire(nowMs);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (!m_synced) {
            if (b == kFrameSync)
                m_synced = true;
            else
                ++m_counts.junkBytes;
            continue;
        }
        m_partial.push_back(b);
        if (m_partial.size() == 1 && b == 0) {  // a count of 0 cannot start a packet
            ++m_counts.junkBytes;
            m_partial.clear();
            m_synced = false;
            continue;
        }
        // A count byte of 3 means the id plus two data bytes, so want is 5: count, id, two data
        // bytes and the checksum.
        const size_t want = size_t(m_partial[0]) + 2;  // count byte, id and data, checksum
        if (m_partial.size() < want)
            continue;
        const uint8_t ck = frameChecksum(m_partial.data(), want - 1);
        if (ck == m_partial[want - 1]) {
            Packet p;
            p.id = m_partial[1];
            p.data.assign(m_partial.begin() + 2, m_partial.begin() + (want - 1));
            out.push_back(std::move(p));
            ++m_counts.packets;
        } else {
            ++m_counts.badChecksums;
        }
        // After any frame, good or bad, the decoder waits for a new sync byte; bytes between
        // frames count as junk.
        m_partial.clear();
        m_synced = false;
    }
    // Only a call that brought bytes moves the gap timer, so empty polls let expire() drop a
    // stalled frame.
    if (count)
        m_lastByteMs = nowMs;
}

} // namespace zq::emu
