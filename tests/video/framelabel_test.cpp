/*
 * Tests DrawFrameLabel on frames built in memory: TestFrame stores a bitmap header as bytes in
 * format and fills a pixel buffer with one value, then each test draws a label and reads pixels
 * back by top-down picture coordinates. The checks cover the label's black and white box, the
 * pixels it must leave alone, clipping to small frames, and which frames are refused.
 */
#include "video/FrameLabel.h"

#include "platform/avi/BitmapInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace dibformat;

namespace {

struct TestFrame {
    BitmapInfoHeader header;
    std::vector<uint8_t> pixels;
    int64_t stride = 0;
    uint8_t format[kInfoHeaderBytes] = {};

    TestFrame(int width, int height, int bits, uint8_t fill)
    {
        header.biWidth = width;
        header.biHeight = height;
        header.biBitCount = uint16_t(bits);
        header.store(format);
        stride = strideBytes(width, bits);
        // The buffer holds |height| rows, because a negative height only marks top-down row order.
        pixels.assign(size_t(stride * (height < 0 ? -height : height)), fill);
    }
    // Byte c of pixel (x, y), y counting from the top of the picture.
    uint8_t at(int x, int y, int c = 0) const
    {
        const int rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        // With a positive height rows are stored bottom-up, so picture row y is stored row rows -
        // 1 - y; for height 60, y = 0 reads stored row 59.
        const int64_t row = header.biHeight > 0 ? rows - 1 - y : y;
        return pixels[size_t(row * stride + x * (header.biBitCount / 8) + c)];
    }
};

} // namespace

TEST(FrameLabel, EightBitFramesGetBlackTextOnWhiteInTheTopLeftCorner)
{
    // Both row orders must put the label at the picture's top, not at the buffer's start.
    for (int height : {60, -60}) {
        TestFrame f(200, height, 8, 128);
        ASSERT_TRUE(DrawFrameLabel(f.format, f.pixels.data(), int64_t(f.pixels.size()), "Missing Frame"));
        std::set<int> inBox;
        int black = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 60; ++x) {
                inBox.insert(f.at(x, y));
                black += f.at(x, y) == 0;
            }
        EXPECT_EQ(inBox, (std::set<int>{0, 255})) << height;  // grey-table black and white only
        // More than 20 black bytes shows that text was drawn, not only a white box.
        EXPECT_GT(black, 20) << height;
        // Below the line and right of the text the frame is untouched.
        for (int x = 0; x < 200; ++x)
            EXPECT_EQ(f.at(x, 40), 128) << x;
        EXPECT_EQ(f.at(199, 0), 128);
    }
}

TEST(FrameLabel, ColourFramesAndRefusals)
{
    TestFrame rgb(150, 30, 24, 0x40);
    ASSERT_TRUE(DrawFrameLabel(rgb.format, rgb.pixels.data(), int64_t(rgb.pixels.size()), "label"));
    bool sawBlack = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 30; ++x) {
            const int b = rgb.at(x, y, 0), g = rgb.at(x, y, 1), r = rgb.at(x, y, 2);
            EXPECT_TRUE((b == 0 && g == 0 && r == 0) || (b == 255 && g == 255 && r == 255));
            sawBlack |= b == 0;
        }
    EXPECT_TRUE(sawBlack);
    // Row 29 is the bottom row, well below the label, so it keeps the fill.
    EXPECT_EQ(rgb.at(10, 29, 1), 0x40);

    // A label wider and taller than the frame is cut at its edges.
    TestFrame tiny(3, 2, 32, 0x40);
    EXPECT_TRUE(DrawFrameLabel(tiny.format, tiny.pixels.data(), int64_t(tiny.pixels.size()), "Missing Frame"));

    TestFrame small(40, 20, 8, 128);
    // One byte short of the pixel data is refused, as is a 4-bit frame; both buffers stay
    // untouched.
    EXPECT_FALSE(DrawFrameLabel(small.format, small.pixels.data(), int64_t(small.pixels.size()) - 1, "x"));
    TestFrame fourBit(40, 20, 4, 0x11);
    EXPECT_FALSE(DrawFrameLabel(fourBit.format, fourBit.pixels.data(), int64_t(fourBit.pixels.size()), "x"));
    EXPECT_EQ(small.at(0, 0), 128);
    EXPECT_EQ(fourBit.at(0, 0), 0x11);
}
