/*
 * Converts the 40-byte bitmap information header to and from little-endian bytes at fixed offsets,
 * and checks a header read from a file before its pixel rows are sized. CheckUncompressedLayout
 * accepts only uncompressed bitmaps of a known bit count and answers the colour-table length and
 * the total row bytes.
 */
#include "platform/avi/BitmapInfo.h"

#include <climits>

using namespace dibformat;

// Signed fields are written as their 32-bit two's-complement bits, so a negative (top-down) height
// survives a store and load.
void BitmapInfoHeader::store(uint8_t* out) const
{
    putLe32(out + 0, biSize);
    putLe32(out + 4, uint32_t(biWidth));
    putLe32(out + 8, uint32_t(biHeight));
    putLe16(out + 12, biPlanes);
    putLe16(out + 14, biBitCount);
    putLe32(out + 16, biCompression);
    putLe32(out + 20, biSizeImage);
    putLe32(out + 24, uint32_t(biXPelsPerMeter));
    putLe32(out + 28, uint32_t(biYPelsPerMeter));
    putLe32(out + 32, biClrUsed);
    putLe32(out + 36, biClrImportant);
}

BitmapInfoHeader BitmapInfoHeader::load(const uint8_t* in)
{
    BitmapInfoHeader h;
    h.biSize = getLe32(in + 0);
    h.biWidth = int32_t(getLe32(in + 4));
    h.biHeight = int32_t(getLe32(in + 8));
    h.biPlanes = getLe16(in + 12);
    h.biBitCount = getLe16(in + 14);
    h.biCompression = getLe32(in + 16);
    h.biSizeImage = getLe32(in + 20);
    h.biXPelsPerMeter = int32_t(getLe32(in + 24));
    h.biYPelsPerMeter = int32_t(getLe32(in + 28));
    h.biClrUsed = getLe32(in + 32);
    h.biClrImportant = getLe32(in + 36);
    return h;
}

// Returns false without touching colours or rowBytes when any check fails.
bool dibformat::CheckUncompressedLayout(const BitmapInfoHeader& h, int& colours, int64_t& rowBytes)
{
    const int bits = h.biBitCount;
    const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1
        || h.biCompression != kCompressionRgb || !knownBits)
        return false;
    // 8 bits gives 256 entries; 16, 24 and 32 bits give 0.
    const uint32_t fullTable = bits <= 8 ? (1u << bits) : 0u;
    // Tables beside true-colour pixels are optional; 256 entries is plenty for them.
    if (h.biClrUsed > (bits <= 8 ? fullTable : 256u))
        return false;
    // Height is known to be neither 0 nor INT32_MIN here, so rows is at least 1 and the negation
    // cannot overflow.
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    const int64_t stride = strideBytes(h.biWidth, bits);
    // Checked by division so stride times rows cannot overflow; for example width 1000 at 24 bits
    // gives ((24000 + 31) / 32) * 4 = 3000 bytes a row.
    if (stride > kMaxImageBytes / rows)
        return false;
    colours = int(h.biClrUsed ? h.biClrUsed : fullTable);
    rowBytes = stride * rows;
    return true;
}
