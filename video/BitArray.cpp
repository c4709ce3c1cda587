#include "video/BitArray.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Mask of bits 0..b of a word (b in 0..31).
uint32_t maskThrough(int b) { return b == 31 ? ~0u : (1u << (b + 1)) - 1; }

} // namespace

void CBitArray::SetSize(int n)
{
    if (n < 0)
        n = 0;
    const int words = n / 32 + (n % 32 != 0 ? 1 : 0);
    if (words == 0) {
        m_data.reset();
        m_words = m_capacity = m_bits = 0;
        return;
    }
    if (!m_data) {
        m_capacity = std::max(words, m_growBy);
        m_data = std::make_unique<uint32_t[]>(size_t(m_capacity));  // zeroed
    } else if (words <= m_capacity) {
        if (words > m_words)
            std::fill(m_data.get() + m_words, m_data.get() + words, 0u);
    } else {
        const int step = m_growBy != 0 ? m_growBy : std::clamp(m_words / 8, 4, 1024);
        const int capacity = std::max(words, m_capacity + step);
        auto grown = std::make_unique<uint32_t[]>(size_t(capacity));  // zeroed
        std::copy(m_data.get(), m_data.get() + m_words, grown.get());
        m_data = std::move(grown);
        m_capacity = capacity;
    }
    m_words = words;
    m_bits = n;
    // Bits past the end are kept clear, so shrinking and growing again never revives old marks.
    if (n % 32 != 0)
        m_data[words - 1] &= maskThrough(n % 32 - 1);
}

void CBitArray::ClearAll()
{
    if (m_data)
        std::fill(m_data.get(), m_data.get() + m_words, 0u);
}

void CBitArray::SetBit(int n, bool value)
{
    if (n < 0 || n >= m_bits)
        return;
    const uint32_t bit = 1u << (n % 32);
    if (value)
        m_data[n / 32] |= bit;
    else
        m_data[n / 32] &= ~bit;
}

bool CBitArray::GetBit(int n) const
{
    if (n < 0 || n >= m_bits)
        return false;
    return (m_data[n / 32] >> (n % 32)) & 1u;
}

int CBitArray::NextSetBit(int n) const
{
    const int64_t start = std::max<int64_t>(int64_t(n) + 1, 0);
    if (start >= m_bits)
        return n;
    int w = int(start / 32);
    uint32_t word = m_data[w] & (~0u << (start % 32));
    for (;;) {
        if (word != 0) {
            const int bit = w * 32 + std::countr_zero(word);
            return bit < m_bits ? bit : n;
        }
        if (++w >= m_words)
            return n;
        word = m_data[w];
    }
}

int CBitArray::PrevSetBit(int n) const
{
    const int end = std::min(n, m_bits);  // search below end
    if (end <= 0)
        return n;
    const int last = end - 1;
    int w = last / 32;
    uint32_t word = m_data[w] & maskThrough(last % 32);
    for (;;) {
        if (word != 0)
            return w * 32 + 31 - std::countl_zero(word);
        if (--w < 0)
            return n;
        word = m_data[w];
    }
}

int CBitArray::CountSetBitsTo(int n) const
{
    if (!GetBit(n))
        return 0;
    const int w = n / 32;
    int count = 0;
    for (int i = 0; i < w; ++i)
        count += std::popcount(m_data[i]);
    return count + std::popcount(m_data[w] & maskThrough(n % 32));
}
