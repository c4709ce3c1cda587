#include "platform/io/BoardProtocol.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace board {

namespace {

// The sum of n bytes modulo 256: eight at a time, in four 16-bit lanes that 128 words cannot
// overflow, so a status body is not summed through a chain of single-byte adds.
uint8_t SumOf(const uint8_t* p, size_t n)
{
    constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
    uint64_t total = 0;
    size_t i = 0;
    while (i + 8 <= n) {
        uint64_t lanes = 0;
        for (int words = 0; words < 128 && i + 8 <= n; ++words, i += 8) {
            uint64_t x;
            std::memcpy(&x, p + i, 8);
            lanes += (x & kLowBytes) + ((x >> 8) & kLowBytes);
        }
        total += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
    for (; i < n; ++i)
        total += p[i];
    return uint8_t(total);
}

// The bytes before the first DLE of p[0, n), eight at a time while none of them is one.
size_t RunBeforeDle(const uint8_t* p, size_t n)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        x ^= kOnes * kDle;
        if ((x - kOnes) & ~x & (kOnes << 7))
            break;
    }
    while (i < n && p[i] != kDle)
        ++i;
    return i;
}

} // namespace

size_t FrameBody(const uint8_t* body, size_t n, uint8_t* out)
{
    // Runs between DLE bytes are copied whole: a status body of 164 bytes holds few of them.
    size_t k = 0;
    out[k++] = kDle;
    out[k++] = kStx;
    for (size_t i = 0; i < n;) {
        const size_t run = RunBeforeDle(body + i, n - i);
        std::memcpy(out + k, body + i, run);
        k += run;
        i += run;
        if (i < n) {
            out[k++] = kDle;
            out[k++] = kDle;
            ++i;
        }
    }
    out[k++] = kDle;
    out[k++] = kEtx;
    out[k++] = SumOf(body, n);
    return k;
}

void ReplyParser::Reset()
{
    m_state = 0;
    m_sum = 0;
    m_size = 0;
}

ReplyParser::Step ReplyParser::Feed(uint8_t b)
{
    const auto store = [this](uint8_t v) {
        if (m_size == kMaxReplyBody)
            return false;
        m_body[m_size++] = v;
        m_sum = uint8_t(m_sum + v);
        return true;
    };
    switch (m_state) {
    case 0:
        if (b == kDle)
            m_state = 1;
        return Step::More;
    case 1:
        if (b == kStx) {
            m_sum = 0;
            m_size = 0;
            m_state = 2;
        } else {
            m_state = 0;
        }
        return Step::More;
    case 2:
        if (b == kDle) {
            m_state = 3;
            return Step::More;
        }
        return store(b) ? Step::More : Step::Failed;
    case 3:
        if (b == kEtx) {
            m_state = 4;
            return Step::More;
        }
        m_state = 2;
        if (b == kDle)
            return store(b) ? Step::More : Step::Failed;
        return Step::More;
    default:
        return b == m_sum ? Step::Done : Step::Failed;
    }
}

ReplyParser::Step ReplyParser::FeedWord(uint32_t word)
{
    for (int i = 0; i < 4; ++i) {
        const Step s = Feed(uint8_t(word >> (8 * i)));
        if (s != Step::More)
            return s;
    }
    return Step::More;
}

ReplyParser::Step ReplyParser::FeedWords(const uint32_t* words, size_t n)
{
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t k = 0; k < n; ++k)
            if (const Step s = FeedWord(words[k]); s != Step::More)
                return s;
        return Step::More;
    }
    // Lowest byte first is the words' own order in memory here.
    const auto* p = reinterpret_cast<const uint8_t*>(words);
    const size_t bytes = 4 * n;
    for (size_t i = 0; i < bytes;) {
        if (m_state != 2) {
            if (const Step s = Feed(p[i++]); s != Step::More)
                return s;
            continue;
        }
        // Inside the body: the bytes up to the next DLE are stored in one go.
        const size_t run = RunBeforeDle(p + i, bytes - i);
        const size_t take = std::min(run, kMaxReplyBody - m_size);
        std::memcpy(m_body + m_size, p + i, take);
        m_sum = uint8_t(m_sum + SumOf(p + i, take));
        m_size += take;
        if (take < run)
            return Step::Failed;
        i += run;
        if (i < bytes) {
            m_state = 3;
            ++i;
        }
    }
    return Step::More;
}

} // namespace board
