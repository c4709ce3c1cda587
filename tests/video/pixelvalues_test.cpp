// Reading one pixel of a frame bitmap for the reticle read-out, at every depth, at the edges and
// from blocks too short for their header.
#include "video/PixelValues.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

BitmapInfoHeader infoHeader(int w, int h, int bpp)
{
    BitmapInfoHeader hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biBitCount = uint16_t(bpp);
    return hd;
}

// Bits of a w x |h| image, every byte zero but the pixel at picture point (x, y) set to its bytes.
Bytes bitsWith(int w, int h, int bpp, int x, int y, const Bytes& pixel)
{
    const int64_t stride = dibformat::strideBytes(w, bpp);
    const int rows = h < 0 ? -h : h;
    Bytes bits(size_t(stride * rows), 0);
    const int row = h < 0 ? y : rows - y - 1;
    for (size_t i = 0; i < pixel.size(); ++i)
        bits[size_t(row * stride + x * (bpp / 8)) + i] = pixel[i];
    return bits;
}

PixelValue pv(uint8_t b, uint8_t g, uint8_t r, uint8_t n)
{
    PixelValue v;
    v.value[0] = b;
    v.value[1] = g;
    v.value[2] = r;
    v.channels = n;
    return v;
}

} // namespace

TEST(PixelValues, EachDepthReadsItsComponents)
{
    const QRgb table[3] = {qRgb(0, 0, 0), qRgb(90, 90, 90), qRgb(10, 20, 30)};
    struct Case {
        const char* name;
        int bpp;
        Bytes pixel;
        bool useTable;
        PixelValue expected;
    } cases[] = {
        {"8-bit grey entry", 8, {1}, true, pv(90, 90, 90, 1)},
        {"8-bit colour entry", 8, {2}, true, pv(30, 20, 10, 3)},
        {"8-bit without table", 8, {2}, false, pv(0, 0, 2, 1)},
        {"8-bit index past the table", 8, {200}, true, pv(0, 0, 200, 1)},
        {"16-bit full intensity", 16, {0xFF, 0x7F}, false, pv(82, 82, 82, 3)},
        {"16-bit blue 1, green 2, red 3", 16, {0x41, 0x0C}, false, pv(2, 5, 8, 3)},
        {"24-bit", 24, {7, 8, 9}, false, pv(7, 8, 9, 3)},
        {"32-bit", 32, {7, 8, 9, 99}, false, pv(7, 8, 9, 3)},
    };
    for (const Case& c : cases) {
        const int w = 5, h = 3, x = 3, y = 1;
        const Bytes bits = bitsWith(w, h, c.bpp, x, y, c.pixel);
        EXPECT_EQ(pixelvalues::ReadPixel(infoHeader(w, h, c.bpp), table, 3, bits.data(), bits.size(), x, y, c.useTable),
                  c.expected)
            << c.name;
        // The table only matters at 8 bits.
        if (c.bpp > 8) {
            EXPECT_EQ(pixelvalues::ReadPixel(infoHeader(w, h, c.bpp), nullptr, 0, bits.data(), bits.size(), x, y, true),
                      c.expected)
                << c.name;
        }
    }
}

TEST(PixelValues, LastColumnAndRowReadAndOnePastReadsZero)
{
    const int w = 3, h = 2;
    for (int bpp : {8, 16, 24, 32}) {
        const Bytes pixel(size_t(bpp / 8), 0x21);
        // Bottom-up and top-down bitmaps hold the picture's last pixel in different places.
        for (int sign : {1, -1}) {
            const BitmapInfoHeader hd = infoHeader(w, sign * h, bpp);
            const Bytes bits = bitsWith(w, sign * h, bpp, w - 1, h - 1, pixel);
            const PixelValue last = pixelvalues::ReadPixel(hd, nullptr, 0, bits.data(), bits.size(), w - 1, h - 1, false);
            EXPECT_NE(last.channels, 0) << bpp << " " << sign;
            EXPECT_NE(last.value[2], 0) << bpp << " " << sign;
            // The opposite corner was left zero.
            EXPECT_EQ(pixelvalues::ReadPixel(hd, nullptr, 0, bits.data(), bits.size(), 0, 0, false).value[2], 0);
            for (auto [x, y] : {std::pair{w, 0}, {0, h}, {-1, 0}, {0, -1}})
                EXPECT_EQ(pixelvalues::ReadPixel(hd, nullptr, 0, bits.data(), bits.size(), x, y, false), PixelValue())
                    << bpp << " at " << x << "," << y;
        }
    }
}

TEST(PixelValues, BitsShorterThanTheHeaderSaysReadAsZero)
{
    const BitmapInfoHeader hd = infoHeader(4, 4, 24);
    const Bytes bits = bitsWith(4, 4, 24, 0, 0, {1, 2, 3});  // the point is in the last stored row
    EXPECT_EQ(pixelvalues::ReadPixel(hd, nullptr, 0, bits.data(), bits.size(), 0, 0, false), pv(1, 2, 3, 3));
    EXPECT_EQ(pixelvalues::ReadPixel(hd, nullptr, 0, bits.data(), bits.size() - 1, 0, 0, false), PixelValue());
    EXPECT_EQ(pixelvalues::ReadPixel(hd, nullptr, 0, nullptr, 0, 0, 0, false), PixelValue());
    EXPECT_EQ(pixelvalues::ReadPixel(infoHeader(4, 4, 4), nullptr, 0, bits.data(), bits.size(), 0, 0, false), PixelValue());
}

TEST(PixelValues, HeaderLargerThanAnyImageReadsZero)
{
    const Bytes bits(64, 0x11);
    const struct {
        int w, h, bpp;
    } cases[] = {
        {0x5FFFFF02, 1539440736, 32},  // rows x stride past the 64-bit range
        {0x7FFFFFFF, -0x7FFFFFFF, 32},
        {16384, 16385, 32},  // one row past the largest image
        {0x7FFFFFFF, 1, 8},  // one row larger than the largest image
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixelvalues::ReadPixel(infoHeader(c.w, c.h, c.bpp), nullptr, 0, bits.data(), bits.size(), 0, 0, false),
                  PixelValue())
            << c.w << "x" << c.h;
        // The same header in a packed block.
        Bytes packed(dibformat::kInfoHeaderBytes);
        infoHeader(c.w, c.h, c.bpp).store(packed.data());
        packed.insert(packed.end(), bits.begin(), bits.end());
        EXPECT_EQ(pixelvalues::ReadPackedPixel(packed.data(), packed.size(), 1, 1, false), PixelValue())
            << c.w << "x" << c.h;
    }
}

TEST(PixelValues, PackedBitmapFindsTableAndBitsBehindTheHeader)
{
    const int w = 2, h = 2;
    BitmapInfoHeader hd = infoHeader(w, h, 8);
    hd.biClrUsed = 2;
    Bytes packed(dibformat::kInfoHeaderBytes);
    hd.store(packed.data());
    for (uint32_t c : {0x00000000u, 0x00304050u}) {  // blue 0x50, green 0x40, red 0x30
        uint8_t e[4];
        dibformat::putLe32(e, c);
        packed.insert(packed.end(), e, e + 4);
    }
    const Bytes bits = bitsWith(w, h, 8, 1, 0, {1});
    packed.insert(packed.end(), bits.begin(), bits.end());

    EXPECT_EQ(pixelvalues::ReadPackedPixel(packed.data(), packed.size(), 1, 0, true), pv(0x50, 0x40, 0x30, 3));
    EXPECT_EQ(pixelvalues::ReadPackedPixel(packed.data(), packed.size(), 1, 0, false), pv(0, 0, 1, 1));
    EXPECT_EQ(pixelvalues::ReadPackedPixel(packed.data(), packed.size(), 0, 0, true), pv(0, 0, 0, 1));

    // Cut short anywhere: inside the header, the table or the bits.
    for (size_t cut : {size_t(10), size_t(44), packed.size() - 1})
        EXPECT_EQ(pixelvalues::ReadPackedPixel(packed.data(), cut, 1, 1, true), PixelValue()) << cut;
    // A table larger than the block.
    BitmapInfoHeader huge = hd;
    huge.biClrUsed = 0xFFFFFFFF;
    huge.store(packed.data());
    EXPECT_EQ(pixelvalues::ReadPackedPixel(packed.data(), packed.size(), 1, 0, true), PixelValue());
}
