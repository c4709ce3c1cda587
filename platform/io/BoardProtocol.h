#pragma once
// The framing of the camera board's command link, both directions: DLE STX, a body with every
// 0x10 doubled, DLE ETX, then one checksum byte (the sum of the unstuffed body, modulo 256) that is
// sent as it is. Replies arrive as 32-bit words, lowest byte first, and are parsed byte by byte.
#include <cstddef>
#include <cstdint>

namespace board {

constexpr uint8_t kDle = 0x10;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
// The most body bytes a reply may carry.
constexpr size_t kMaxReplyBody = 272;
// Reply body: ack at 2, echo at 3, the command's data from 8.
constexpr size_t kReplyAck = 2;
constexpr size_t kReplyEcho = 3;
constexpr size_t kReplyData = 8;
constexpr uint8_t kAckAccepted = 2;
constexpr uint8_t kAckBusy = 5;

// Little-endian fields of bodies and blocks.
inline void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}
inline uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

// Writes the framed body to out, which holds at least 2 * n + 5 bytes; answers the bytes written.
size_t FrameBody(const uint8_t* body, size_t n, uint8_t* out);

// The receiving side: fed one byte at a time. Bytes before DLE STX are ignored; after DLE, a byte
// other than ETX or DLE is dropped; a body longer than kMaxReplyBody fails instead of overrunning.
class ReplyParser {
public:
    enum class Step { More, Done, Failed };
    void Reset();
    Step Feed(uint8_t byte);
    // Feeds the four bytes of a word, lowest first; stops at the first Done or Failed.
    Step FeedWord(uint32_t word);
    // The same for n words in a row, as one burst of the port delivers them.
    Step FeedWords(const uint32_t* words, size_t n);
    // The body's size() bytes; past them nothing is defined.
    const uint8_t* body() const { return m_body; }
    size_t size() const { return m_size; }

private:
    int m_state = 0;
    uint8_t m_sum = 0;
    size_t m_size = 0;
    uint8_t m_body[kMaxReplyBody] = {};
};

} // namespace board
