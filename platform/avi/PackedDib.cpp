#include "platform/avi/PackedDib.h"

#include <cstring>

namespace avi {

void PackedDib::setLayout(int width, int height, int bitCount, int paletteEntries)
{
    if (!m_bytes.empty() && width == m_width && height == m_height && bitCount == m_bitCount
        && paletteEntries == m_entries)
        return;
    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    m_entries = paletteEntries;
    m_stride = dibformat::strideBytes(width, bitCount);
    m_bitsOffset = dibformat::kInfoHeaderBytes + int64_t(paletteEntries) * dibformat::kColorEntryBytes;
    m_bytes.assign(size_t(m_bitsOffset + m_stride * height), 0);
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bitCount);
    h.biSizeImage = uint32_t(m_stride * height);
    h.biClrUsed = uint32_t(paletteEntries);
    h.store(m_bytes.data());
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
