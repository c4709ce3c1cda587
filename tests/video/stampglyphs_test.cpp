// The glyph tables of stamped bands and text drawn into a band at every pixel depth.
#include "video/StampGlyphs.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Ink of a glyph's stored rows from..to (exclusive).
int ink(const GlyphTable& t, int index, int from, int to)
{
    int sum = 0;
    for (int r = from; r < to; ++r)
        for (int x = 0; x < t.cell; ++x)
            sum += t.pixels[(size_t(index) * size_t(t.cell) + size_t(r)) * size_t(t.cell) + size_t(x)];
    return sum;
}

} // namespace

TEST(StampGlyphs, TablesHoldEveryPrintableCharacterUprightInTheirOrder)
{
    struct Table {
        int resource, cell, count, lastCode;  // index = lastCode - code
    };
    for (const Table& t : {Table{163, 16, 95, 126}, Table{164, 32, 45, 126}, Table{165, 32, 50, 81}}) {
        SCOPED_TRACE(t.resource);
        const GlyphTable g = StampGlyphTable(t.resource);
        ASSERT_TRUE(g.pixels);
        EXPECT_EQ(g.cell, t.cell);
        EXPECT_EQ(g.count, t.count);
        for (int index = 0; index < g.count; ++index) {
            const int code = t.lastCode - index;
            EXPECT_EQ(ink(g, index, 0, g.cell) == 0, code == ' ') << char(code);
        }
        // Rows are stored bottom-up: "_" inks its first stored rows, "^" its last.
        if (t.resource != 165) {
            const int half = g.cell / 2;
            EXPECT_GT(ink(g, t.lastCode - '_', 0, half), 0);
            EXPECT_EQ(ink(g, t.lastCode - '_', half, g.cell), 0);
            EXPECT_EQ(ink(g, t.lastCode - '^', 0, half), 0);
            EXPECT_GT(ink(g, t.lastCode - '^', half, g.cell), 0);
        }
    }
    EXPECT_FALSE(StampGlyphTable(166).pixels);
}

TEST(StampGlyphs, TextIsExpandedPerPixelAndClippedAtTheBandsRightEdge)
{
    constexpr int kWidth = 25;  // "WW" at advance 10 runs past it
    std::vector<uint8_t> grey;
    for (int bpp : {1, 2, 3, 4}) {
        SCOPED_TRACE(bpp);
        const int64_t stride = (int64_t(kWidth) * bpp + 3) / 4 * 4 + 8;  // room to see a spill
        std::vector<uint8_t> band(size_t(stride) * 16, 0xAB);
        for (int r = 0; r < 16; ++r)
            std::fill_n(band.begin() + r * stride, kWidth * bpp, 0);
        const StampTarget target{band.data(), stride, kWidth, bpp};
        EXPECT_EQ(DrawStampText(target, 0, QStringLiteral("WW\u00e9"), kSmallGlyphs), 30);
        for (int r = 0; r < 16; ++r)
            for (int64_t i = kWidth * bpp; i < stride; ++i)
                ASSERT_EQ(band[size_t(r * stride + i)], 0xAB) << "row " << r << " byte " << i;
        if (bpp == 1) {
            grey = band;
            EXPECT_GT(std::accumulate(band.begin(), band.end(), 0), 0);
            continue;
        }
        // Every pixel carries the grey byte of the one-byte stamp in all its colours.
        const int64_t greyStride = (kWidth + 3) / 4 * 4 + 8;
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t g = grey[size_t(r * greyStride + x)];
                const uint8_t* p = band.data() + r * stride + int64_t(x) * bpp;
                if (bpp == 2) {
                    const int word = p[0] | (p[1] << 8);
                    ASSERT_EQ(word, (g >> 3) * 0x0421) << r << "," << x;
                } else {
                    ASSERT_EQ(p[0], g);
                    ASSERT_EQ(p[1], g);
                    ASSERT_EQ(p[2], g);
                }
                if (bpp == 4) {
                    ASSERT_EQ(p[3], 0);
                }
            }
    }
    // A character without a glyph is drawn as "?".
    std::vector<uint8_t> a(16 * 16), b(16 * 16);
    DrawStampText({a.data(), 16, 16, 1}, 0, QStringLiteral("\u00e9"), kSmallGlyphs);
    DrawStampText({b.data(), 16, 16, 1}, 0, QStringLiteral("?"), kSmallGlyphs);
    EXPECT_EQ(a, b);
}
