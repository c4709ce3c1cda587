#include "video/PixelValues.h"

#include <cstdlib>

namespace pixelvalues {

PixelValue ReadPixel(const BitmapInfoHeader& header, const QRgb* table, int tableCount, const uint8_t* bits,
                     size_t bitsSize, int x, int y, bool useTable)
{
    PixelValue out;
    const int64_t width = header.biWidth;
    const int64_t height = std::llabs(int64_t(header.biHeight));
    if (!bits || x < 0 || y < 0 || x >= width || y >= height)
        return out;
    const int bpp = header.biBitCount;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return out;
    // Bits shorter than the header's image are damaged: nothing is read from them.
    const int64_t stride = dibformat::strideBytes(width, bpp);
    if (!dibformat::fitsImage(stride, height) || uint64_t(stride * height) > bitsSize)
        return out;
    // A top-down bitmap stores the picture's rows in reading order.
    const int64_t row = header.biHeight < 0 ? y : height - y - 1;
    const int64_t at = row * stride + int64_t(x) * (bpp / 8);
    const uint8_t* p = bits + at;

    switch (bpp) {
    case 8:
        // An index past the table has no colour: it reads as the bare index.
        if (useTable && table && p[0] < tableCount) {
            const QRgb c = table[p[0]];
            out.value[0] = uint8_t(qBlue(c));
            out.value[1] = uint8_t(qGreen(c));
            out.value[2] = uint8_t(qRed(c));
            out.channels = (out.value[0] == out.value[1] && out.value[1] == out.value[2]) ? 1 : 3;
        } else {
            out.value[2] = p[0];
            out.channels = 1;
        }
        break;
    case 16: {
        const int v = dibformat::getLe16(p);
        out.value[0] = uint8_t((v & 0x1F) * 8 / 3);
        out.value[1] = uint8_t(((v >> 5) & 0x1F) * 8 / 3);
        out.value[2] = uint8_t(((v >> 10) & 0x1F) * 8 / 3);
        out.channels = 3;
        break;
    }
    default:
        out.value[0] = p[0];
        out.value[1] = p[1];
        out.value[2] = p[2];
        out.channels = 3;
        break;
    }
    return out;
}

PixelValue ReadPackedPixel(const uint8_t* packed, size_t size, int x, int y, bool useTable)
{
    if (!packed || size < size_t(dibformat::kInfoHeaderBytes))
        return {};
    const BitmapInfoHeader header = BitmapInfoHeader::load(packed);
    if (header.biSize < uint32_t(dibformat::kInfoHeaderBytes) || header.biSize > size)
        return {};
    // The table follows the header: the entries in use, or the full table of an 8-bit image.
    int64_t entries = header.biClrUsed;
    if (entries == 0 && header.biBitCount <= 8)
        entries = int64_t(1) << header.biBitCount;
    if (entries > 65536)  // no bitmap has more colours than a 16-bit index can name
        return {};
    const uint64_t tableAt = header.biSize;
    const uint64_t bitsAt = tableAt + uint64_t(entries) * dibformat::kColorEntryBytes;
    if (bitsAt > size)
        return {};
    QRgb table[256];
    const int used = entries < 256 ? int(entries) : 256;  // an 8-bit index reaches no further
    for (int i = 0; i < used; ++i)
        table[i] = QRgb(dibformat::getLe32(packed + tableAt + size_t(i) * dibformat::kColorEntryBytes));
    return ReadPixel(header, used > 0 ? table : nullptr, used, packed + bitsAt, size - size_t(bitsAt), x,
                     y, useTable);
}

} // namespace pixelvalues
