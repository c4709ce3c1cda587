// CDib copies: whole-image copies, rectangle extraction for the tracker and 24-bit conversion.
#include "video/Dib.h"

#include <cstring>

using namespace dibformat;

bool CDib::CopyFrom(const CDib& other, bool flip)
{
    // Copying onto itself must not call Empty() first, since that would free the very data being
    // copied; only the optional flip is done.
    if (&other == this) {
        if (flip && HasBits())
            flipRows();
        return m_hasHeader;
    }
    // Emptied before the source is checked, so copying an empty image leaves this one empty and
    // answers false.
    Empty();
    if (other.IsEmpty())
        return false;
    m_header = other.m_header;
    m_hasHeader = true;
    m_colorTable = other.m_colorTable;
    m_palette = other.m_palette;
    m_pixels = other.m_pixels;
    m_imageSize = other.m_imageSize;
    if (flip && HasBits())
        flipRows();
    return true;
}

// The resolved bounds are written back through the references for the caller's loop. For example,
// in a 320x240 image x0 = 10, x1 = 0 gives x1 = 319.
bool CDib::resolveRect(int& x0, int& x1, int& y0, int& y1) const
{
    if (x1 == 0)
        x1 = Width() - 1;
    if (y1 == 0)
        y1 = Height() - 1;
    return x0 >= 0 && x0 <= x1 && x1 < Width() && y0 >= 0 && y0 <= y1 && y1 < Height();
}

bool CDib::CopyRectToBufferRaw(uint8_t* buffer, size_t bufferBytes, int flags, int x0, int x1, int y0,
                               int y1) const
{
    const int bits = BitCount();
    // Only whole-byte depths get through (8, 16, 24, 32), so 1- and 4-bit images are refused.
    if (!HasBits() || !buffer || bits < 8 || bits % 8 != 0 || !resolveRect(x0, x1, y0, y1))
        return false;
    const int bytesPerPixel = bits / 8;
    // The table flag counts only for 8 bits; deeper pixels are copied as raw bytes whatever the
    // flags say.
    const bool throughTable = bits == 8 && (flags & kCopyThroughTable);
    const size_t cols = size_t(x1 - x0 + 1);
    const size_t rows = size_t(y1 - y0 + 1);
    const size_t rowOut = cols * bytesPerPixel;
    // Buffer rows are packed with no padding. A 24-bit rectangle 10 wide and 5 tall needs 30 x 5 =
    // 150 bytes.
    if (bufferBytes < rowOut * rows)
        return false;
    const int colours = ColorCount();
    for (size_t k = 0; k < rows; ++k) {
        // Top-down reads the rectangle's rows in reverse. With y0 = 2 and y1 = 5, buffer rows 0..3
        // come from stored rows 5, 4, 3, 2.
        const int y = (flags & kCopyTopDown) ? y1 - int(k) : y0 + int(k);
        const uint8_t* src = Row(y) + size_t(x0) * bytesPerPixel;
        uint8_t* out = buffer + k * rowOut;
        if (!throughTable) {
            std::memcpy(out, src, rowOut);
            continue;
        }
        for (size_t c = 0; c < cols; ++c) {
            // A pixel past a short table reads as black instead of beyond the table.
            const QRgb e = src[c] < colours ? m_colorTable[src[c]] : 0;
            // The grey is the plain mean of the entry's components, e.g. (30 + 60 + 90) / 3 = 60.
            out[c] = uint8_t((qRed(e) + qGreen(e) + qBlue(e)) / 3);
        }
    }
    return true;
}

bool CDib::CopyRectToBuffer(uint8_t* buffer, size_t bufferBytes, int flags, int x0, int x1, int y0,
                            int y1) const
{
    const int bits = BitCount();
    const int colours = ColorCount();
    // 8-bit images go through the raw copy, through the table whenever there is one.
    if (bits == 8)
        return CopyRectToBufferRaw(buffer, bufferBytes, colours > 0 ? flags | kCopyThroughTable : flags,
                                   x0, x1, y0, y1);
    if (!HasBits() || !buffer || (bits != 16 && bits != 24 && bits != 32) || !resolveRect(x0, x1, y0, y1))
        return false;
    const size_t cols = size_t(x1 - x0 + 1);
    const size_t rows = size_t(y1 - y0 + 1);
    // The output is one byte per pixel at every depth, so the buffer needs cols x rows bytes.
    if (bufferBytes < cols * rows)
        return false;
    const int bytesPerPixel = bits / 8;
    // With more than one channel flag set, the masked value matches none of the three tests below,
    // so the mean is used.
    const int channel = flags & (kCopyChannel2 | kCopyChannel4 | kCopyChannel8);
    // Through the table only when there is one: true-colour images usually have none.
    const bool throughTable = (flags & kCopyThroughTable) && colours > 0;
    for (size_t k = 0; k < rows; ++k) {
        const int y = (flags & kCopyTopDown) ? y1 - int(k) : y0 + int(k);
        const uint8_t* src = Row(y) + size_t(x0) * bytesPerPixel;
        uint8_t* out = buffer + k * cols;
        for (size_t c = 0; c < cols; ++c, src += bytesPerPixel) {
            // The three components in the order the channel flags 2, 4 and 8 pick them.
            int first, second, third;
            if (bits == 16) {
                const int word = getLe16(src);
                // Each 5-bit field is scaled to 0..248 (31 x 8); the top bit of the word is
                // ignored.
                first = ((word >> 10) & 31) * 8;  // red
                second = ((word >> 5) & 31) * 8;
                third = (word & 31) * 8;
            } else {
                first = src[0];  // blue
                second = src[1];
                third = src[2];
            }
            // Each part is divided before adding, so 255, 255, 255 gives 255 while 1, 1, 1 gives
            // 0.
            int v = first / 3 + second / 3 + third / 3;
            if (channel == kCopyChannel2)
                v = first;
            else if (channel == kCopyChannel4)
                v = second;
            else if (channel == kCopyChannel8)
                v = third;
            if (throughTable)
                v = v < colours ? qRed(m_colorTable[v]) : 0;
            out[c] = uint8_t(v);
        }
    }
    return true;
}

size_t CDib::Rgb24Bytes(bool padRows) const
{
    if (!m_hasHeader)
        return 0;
    const size_t row = size_t(Width()) * 3;
    // Width 5 gives 15 bytes per row, 16 when padded, times the height; 0 without a header.
    return (padRows ? (row + 3) & ~size_t(3) : row) * size_t(Height());
}

bool CDib::ConvertToRgb24(uint8_t* dest, size_t destBytes, bool padRows) const
{
    const int bits = BitCount();
    if (!HasBits() || !dest || bits < 8 || bits % 8 != 0 || destBytes < Rgb24Bytes(padRows))
        return false;
    const size_t rowOut = size_t(Width()) * 3;
    const size_t strideOut = padRows ? (rowOut + 3) & ~size_t(3) : rowOut;
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* src = Row(y);
        uint8_t* out = dest + size_t(y) * strideOut;
        for (int x = 0; x < Width(); ++x, out += 3) {
            switch (bits) {
            case 8:
                // An 8-bit byte is copied into all three components as a grey level, without the
                // colour table.
                out[0] = out[1] = out[2] = src[x];
                break;
            case 16: {
                const int word = getLe16(src + 2 * x);
                // Fields of 5 bits each (blue low, green next, red above) are moved to the top of
                // each byte, so 0x7FFF gives 0xF8 in all three.
                out[0] = uint8_t((word << 3) & 0xF8);
                out[1] = uint8_t((word >> 2) & 0xF8);
                out[2] = uint8_t((word >> 7) & 0xF8);
                break;
            }
            default:
                // For 24 and 32 bits the first three bytes (blue, green, red) are taken; the
                // fourth byte of a 32-bit pixel is dropped.
                std::memcpy(out, src + size_t(x) * (bits / 8), 3);
                break;
            }
        }
        // out now points just past the row's last pixel, so only the padding is zeroed; without
        // padding the count is 0.
        std::memset(out, 0, strideOut - rowOut);
    }
    return true;
}
