#include "video/RawFrameDecode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Decodes a rows x cols mosaic at the given destination size (row width = columns).
Bytes decode(const Bytes& mosaic, int rows, int cols, int dRows, int dCols, int threads = 0, bool simd = true)
{
    Bytes out(size_t(dRows) * dCols * 3, 0xEE);
    DecodeAndScaleRawFrame(mosaic.data(), rows, cols, out.data(), uint16_t(dCols), dRows, dCols, kRawDecodeColour,
                           threads, simd);
    return out;
}

// Byte c (0 blue, 1 green, 2 red) of image pixel (x, y), y counted from the top: rows are stored last first.
int at(const Bytes& out, int rows, int cols, int x, int y, int c)
{
    return out[(size_t(rows - 1 - y) * cols + x) * 3 + c];
}

}  // namespace

TEST(RawFrameDecode, UnitScalePassesSamplesThrough)
{
    // 4 x 4: red plane (even rows, odd columns) 100 at (0, 1), 160 at (2, 1), 255 at (0, 3).
    const int n = 4;
    Bytes m(n * n, 0);
    m[0 * n + 1] = 100, m[2 * n + 1] = 160, m[0 * n + 3] = 255;
    m[1 * n + 0] = 50;                          // blue plane row 0
    m[0 * n + 0] = 30, m[0 * n + 2] = 41;       // greens of row 0
    const Bytes out = decode(m, n, n, n, n);
    EXPECT_EQ(at(out, n, n, 0, 0, 2), 100);  // no gain: the sample itself
    EXPECT_EQ(at(out, n, n, 0, 1, 2), (100 + 160) / 2);  // halfway between plane rows 0 and 1
    EXPECT_EQ(at(out, n, n, 2, 0, 2), 255);  // not wrapped
    EXPECT_EQ(at(out, n, n, 1, 0, 2), (100 + 255) / 2);
    EXPECT_EQ(at(out, n, n, 0, 0, 0), 50);
    EXPECT_EQ(at(out, n, n, 1, 0, 1), (30 + 41) / 2);  // missing green: mean of its row neighbours
    EXPECT_EQ(at(out, n, n, 0, 0, 1), 30);
    // The last row and column repeat the plane's last samples rather than reading past it.
    EXPECT_EQ(at(out, n, n, 3, 3, 2), at(out, n, n, 3, 2, 2));
    EXPECT_EQ(at(out, n, n, 3, 0, 2), 255);
}

TEST(RawFrameDecode, SizesComeFromTheFrame)
{
    // Larger than any fixed work buffer would hold; and scaled by a half.
    const int rows = 1100, cols = 1002;
    Bytes m(size_t(rows) * cols, 80);
    const Bytes full = decode(m, rows, cols, rows, cols);
    EXPECT_EQ(full.front(), 80);
    EXPECT_EQ(full.back(), 80);
    const Bytes half = decode(m, rows, cols, rows / 2, cols / 2);
    EXPECT_EQ(half[0], 80);
    EXPECT_EQ(half.back(), 80);
    // One row: no red or blue plane.
    const Bytes one = decode(Bytes(6, 90), 1, 6, 1, 6);
    EXPECT_EQ(one, (Bytes{0, 90, 0, 0, 90, 0, 0, 90, 0, 0, 90, 0, 0, 90, 0, 0, 90, 0}));
}

TEST(RawFrameDecode, SimdEqualsScalar)
{
    std::mt19937 rng(3);
    for (int cols : {1, 2, 3, 17, 33, 65}) {
        for (int rows : {1, 2, 5, 41}) {
            Bytes m(size_t(rows) * cols);
            for (auto& v : m)
                v = uint8_t(rng());
            for (int dRows : {rows, std::max(1, rows * 2 / 3)}) {
                const int dCols = std::max(1, cols * dRows / rows);
                const Bytes scalar = decode(m, rows, cols, dRows, dCols, 1, false);
                ASSERT_EQ(decode(m, rows, cols, dRows, dCols, 1, true), scalar) << cols << "x" << rows;
                ASSERT_EQ(decode(m, rows, cols, dRows, dCols, 0, true), scalar) << cols << "x" << rows;
            }
        }
    }
}

TEST(RawFrameDecode, FastPathsEqualScalarOnRandomOddFrames)
{
    // Wide frames take the copy and doubling kernels at unit scale and the taps elsewhere.
    std::mt19937 rng(17);
    for (int round = 0; round < 12; ++round) {
        const int cols = 1 + 2 * int(rng() % 200), rows = 1 + 2 * int(rng() % 30);
        Bytes m(size_t(rows) * cols);
        for (auto& v : m)
            v = uint8_t(rng());
        const int dRows = round % 3 ? rows : std::max(1, int(rng() % (2 * rows)));
        const int dCols = round % 3 ? cols : std::max(1, int(rng() % (2 * cols)));
        const Bytes scalar = decode(m, rows, cols, dRows, dCols, 1, false);
        ASSERT_EQ(decode(m, rows, cols, dRows, dCols, 1, true), scalar) << cols << "x" << rows << " to " << dCols << "x" << dRows;
        ASSERT_EQ(decode(m, rows, cols, dRows, dCols, 0, true), scalar) << cols << "x" << rows << " to " << dCols << "x" << dRows;
    }
}

TEST(RawFrameDecode, CopyRowsFlippedReversesRowOrder)
{
    const Bytes in{1, 2, 3, 4, 5, 6};
    Bytes out(6);
    CopyRowsFlipped(in.data(), out.data(), 3, 2);
    EXPECT_EQ(out, (Bytes{5, 6, 3, 4, 1, 2}));
}
