#include "platform/avi/PackedDib.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace avi {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = size_t(1) << 20;
constexpr int64_t kLine = 64;
} // namespace

void PackedDib::Free::operator()(uint8_t* p) const { std::free(p); }

void PackedDib::setLayout(int width, int height, int bitCount, int paletteEntries, bool topDown)
{
    if (m_bytes && width == m_width && height == m_height && bitCount == m_bitCount
        && paletteEntries == m_entries && topDown == m_topDown && m_laidPhase == m_bitsPhase)
        return;
    m_topDown = topDown;
    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    m_entries = paletteEntries;
    m_stride = dibformat::strideBytes(width, bitCount);
    m_bitsOffset = dibformat::kInfoHeaderBytes + int64_t(paletteEntries) * dibformat::kColorEntryBytes;
    const size_t bytes = size_t(m_bitsOffset + m_stride * height);
    // Big frames live in huge pages: copying a megabyte or more into them, and reading it back for
    // display, takes far fewer page-table walks. Their rows start where the file's bytes start in a
    // cache line (on one, unless told otherwise), so reads, whole or row by row (a picture turned
    // over), copy line to line.
    const bool huge = bytes >= kHugeFrom;
    m_laidPhase = m_bitsPhase;
    const size_t lead = huge ? size_t(((m_bitsPhase - m_bitsOffset) % kLine + kLine) % kLine) : 0;
    if (lead + bytes > m_capacity) {
        const size_t capacity = huge ? (lead + bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
        void* p = huge ? std::aligned_alloc(kHugePage, capacity) : std::malloc(capacity);
        if (!p)
            throw std::bad_alloc();
        if (huge)
            ::madvise(p, capacity, MADV_HUGEPAGE);
        m_block.reset(static_cast<uint8_t*>(p));
        m_capacity = capacity;
    }
    m_bytes = m_block.get() + lead;
    std::memset(m_bytes, 0, bytes);
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = topDown ? -height : height;
    h.biBitCount = uint16_t(bitCount);
    h.biSizeImage = uint32_t(m_stride * height);
    h.biClrUsed = uint32_t(paletteEntries);
    h.store(m_bytes);
}

void PackedDib::setRowOrder(bool topDown)
{
    if (!m_bytes || topDown == m_topDown)
        return;
    m_topDown = topDown;
    dibformat::putLe32(m_bytes + 8, uint32_t(topDown ? -m_height : m_height));
}

void PackedDib::setPalette(const uint8_t* bgrx, int entries)
{
    uint8_t* p = palette();
    for (int i = 0; i < m_entries; ++i, p += 4) {
        if (i < entries) {
            p[0] = bgrx[4 * i];
            p[1] = bgrx[4 * i + 1];
            p[2] = bgrx[4 * i + 2];
        } else {
            p[0] = p[1] = p[2] = 0;
        }
        p[3] = 0;
    }
}

void PackedDib::setGreyPalette()
{
    uint8_t* p = palette();
    for (int i = 0; i < m_entries; ++i, p += 4) {
        p[0] = p[1] = p[2] = uint8_t(i);
        p[3] = 0;
    }
}

void PackedDib::clearBits()
{
    std::memset(bits(), 0, size_t(imageBytes()));
}

} // namespace avi
