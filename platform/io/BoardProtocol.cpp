#include "platform/io/BoardProtocol.h"

#include <cstring>

namespace board {

size_t FrameBody(const uint8_t* body, size_t n, uint8_t* out)
{
    size_t k = 0;
    uint8_t sum = 0;
    out[k++] = kDle;
    out[k++] = kStx;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = body[i];
        sum = uint8_t(sum + b);
        if (b == kDle)
            out[k++] = kDle;
        out[k++] = b;
    }
    out[k++] = kDle;
    out[k++] = kEtx;
    out[k++] = sum;
    return k;
}

void ReplyParser::Reset()
{
    m_state = 0;
    m_sum = 0;
    m_size = 0;
    std::memset(m_body, 0, sizeof m_body);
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

} // namespace board
