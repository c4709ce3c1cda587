#pragma once
// On-disk layout of BMP files and packed bitmaps: the 14-byte file header, the 40-byte bitmap
// information header and the row geometry. All integers are little-endian; the structs here are
// plain values, converted to and from bytes explicitly so no packing or host order leaks into files.
#include <cstdint>

namespace dibformat {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr int kColorEntryBytes = 4;  // blue, green, red, reserved
constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr uint32_t kCompressionRgb = 0;

// Larger pixel blocks are refused: nothing this suite records comes close, and a damaged header
// must not be able to ask for gigabytes.
constexpr int64_t kMaxImageBytes = int64_t(1) << 30;

// Bytes per stored row: bit count x width rounded up to whole 32-bit words. 64-bit, so a width
// from a file cannot overflow it.
constexpr int64_t strideBytes(int64_t width, int bitCount)
{
    return ((int64_t(bitCount) * width + 31) / 32) * 4;
}

// Whether rows of stride bytes stay within kMaxImageBytes. Asked by division: the product of a
// damaged header's rows and stride can pass the 64-bit range.
constexpr bool fitsImage(int64_t stride, int64_t rows)
{
    return stride >= 0 && rows >= 0 && (stride == 0 || rows <= kMaxImageBytes / stride);
}

inline uint16_t getLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void putLe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace dibformat

// The 40-byte bitmap information header, field for field.
struct BitmapInfoHeader {
    uint32_t biSize = dibformat::kInfoHeaderBytes;
    int32_t biWidth = 0;
    int32_t biHeight = 0;  // negative: rows stored top-down
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = dibformat::kCompressionRgb;
    uint32_t biSizeImage = 0;  // 0 allowed for uncompressed images
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;  // 0: the full table for the bit count
    uint32_t biClrImportant = 0;

    void store(uint8_t* out) const;  // writes 40 bytes
    static BitmapInfoHeader load(const uint8_t* in);  // reads 40 bytes
};

namespace dibformat {

// The checks every reader of an uncompressed bitmap makes before it trusts a header from a file:
// positive width, a height that is not 0, one plane, no compression, a known bit count, a colour
// count that fits the bit count, and pixel rows within kMaxImageBytes. The header size itself is
// the caller's rule. On success gives the colour-table entries and the bytes of the pixel rows.
bool CheckUncompressedLayout(const BitmapInfoHeader& h, int& colours, int64_t& rowBytes);

} // namespace dibformat
