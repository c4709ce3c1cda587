#pragma once
// A packed bitmap as frame getters hand it out: a 40-byte information header, the colour table and
// rows padded to 4 bytes, bottom-up unless laid out top-down (then the header's height is negative,
// as a top-down bitmap says), in one block that is reused from frame to frame.
#include "platform/avi/BitmapInfo.h"

#include <cstdint>
#include <memory>

namespace avi {

class PackedDib {
public:
    PackedDib() = default;
    PackedDib(const PackedDib&) = delete;
    PackedDib& operator=(const PackedDib&) = delete;

    // Lays out the header for width x height (height > 0) at bitCount with a table of
    // paletteEntries; the table and pixels are left as they were when the layout is unchanged.
    void setLayout(int width, int height, int bitCount, int paletteEntries, bool topDown = false);
    // Where a big frame's rows start in a cache line (0-63), from the next setLayout on: where its
    // bytes start in the file they are read from. The kernel copies a file's pages fastest into a
    // buffer at the same place in a line.
    void setBitsPhase(int phase) { m_bitsPhase = phase & 63; }
    void setPalette(const uint8_t* bgrx, int entries);  // 4 bytes per entry
    void setGreyPalette();
    void clearBits();

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitCount() const { return m_bitCount; }
    int64_t stride() const { return m_stride; }
    int paletteEntries() const { return m_entries; }
    uint8_t* palette() { return m_bytes + dibformat::kInfoHeaderBytes; }
    uint8_t* bits() { return m_bytes + m_bitsOffset; }
    bool topDown() const { return m_topDown; }
    // The header says rows are stored in that order; nothing else changes.
    void setRowOrder(bool topDown);
    uint8_t* row(int y) { return bits() + m_stride * y; }  // stored row: from the bottom unless topDown
    int64_t imageBytes() const { return m_stride * m_height; }
    void* data() { return m_bytes; }
    bool empty() const { return !m_bytes; }

private:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], Free> m_block;
    uint8_t* m_bytes = nullptr;  // in m_block, placed so that big frames' rows start at m_bitsPhase
    size_t m_capacity = 0;       // of m_block
    int m_width = 0, m_height = 0, m_bitCount = 0, m_entries = 0;
    bool m_topDown = false;
    int64_t m_stride = 0;
    int64_t m_bitsOffset = 0;
    int m_bitsPhase = 0, m_laidPhase = 0;
};

} // namespace avi
