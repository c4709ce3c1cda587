#include "video/FramePipeline.h"

#include "platform/avi/BitmapInfo.h"
#include "video/BasicLut.h"
#include "video/Dib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

// Counts allocations through operator new while a test asks for it.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
} // namespace

void* operator new(size_t size)
{
    if (g_counting)
        ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// A frame's picture: pixel values by picture coordinates (row 0 at the top). The value is the
// index for 8 bits, the 5-5-5 word for 16, 0x00RRGGBB for 24 and 32.
using Picture = std::function<uint32_t(int x, int y)>;

// A packed bitmap of the picture, rows bottom-up (or top-down with a negative height).
std::vector<uint8_t> packed(int w, int h, int bits, const std::vector<uint32_t>& table,
                            const Picture& pic, bool topDown = false)
{
    const int64_t stride = dibformat::strideBytes(w, bits);
    std::vector<uint8_t> out(40 + 4 * table.size() + size_t(stride * h), 0xEE);
    BitmapInfoHeader hdr;
    hdr.biWidth = w;
    hdr.biHeight = topDown ? -h : h;
    hdr.biBitCount = uint16_t(bits);
    hdr.biClrUsed = uint32_t(table.size());
    hdr.store(out.data());
    for (size_t i = 0; i < table.size(); ++i)
        dibformat::putLe32(out.data() + 40 + 4 * i, table[i]);
    uint8_t* bitsStart = out.data() + 40 + 4 * table.size();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bitsStart + stride * (topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pic(x, y);
            if (bits == 8) {
                row[x] = uint8_t(v);
            } else if (bits == 16) {
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
            } else {
                uint8_t* p = row + x * (bits / 8);
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v >> 16);
                if (bits == 32)
                    p[3] = 0x5A;  // unused byte: never shown
            }
        }
    }
    return out;
}

std::vector<uint32_t> greyRamp()
{
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i)
        t[i] = i * 0x010101u;
    return t;
}

// What the window must show: pixel (x, y) of the client inside `dest` shows the source pixel under
// its centre, (x - left + 0.5) x w / dest width, through `colour`; everything else is black.
QImage expected(QSize client, QRect dest, int w, int h, const std::function<QRgb(int, int)>& colour)
{
    QImage img(client, QImage::Format_RGB32);
    img.fill(0xFF000000u);
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x)
            if (dest.contains(x, y)) {
                const int sx = int(std::floor((x - dest.left() + 0.5) * w / dest.width()));
                const int sy = int(std::floor((y - dest.top() + 0.5) * h / dest.height()));
                img.setPixel(x, y, 0xFF000000u | colour(sx, sy));
            }
    return img;
}

// First differing pixel, or empty.
std::string firstDifference(const QImage& got, const QImage& want)
{
    if (got.size() != want.size())
        return "size differs";
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y)) {
                char s[96];
                std::snprintf(s, sizeof s, "(%d,%d): got %08x want %08x", x, y, got.pixel(x, y),
                              want.pixel(x, y));
                return s;
            }
    return {};
}

QRgb greyRgb(int v) { return qRgb(v, v, v); }

CBasicLUT lut(const std::function<void(CBasicLutParams&)>& set, bool monochrome)
{
    CBasicLutParams p;
    set(p);
    CBasicLUT l;
    l.Build(p, monochrome);
    return l;
}

// Client and destination pairs: 1:1, enlarged, enlarged and panned, reduced inside margins,
// stretched unevenly, and partly off the window at the bottom right.
struct Placement {
    QSize client;
    QRect dest;
};
const Placement kPlacements[] = {
    {{4, 3}, {0, 0, 4, 3}},   {{8, 6}, {0, 0, 8, 6}},   {{5, 4}, {-3, -2, 12, 9}},
    {{5, 5}, {1, 2, 2, 2}},   {{10, 5}, {1, 1, 8, 3}},  {{6, 4}, {3, 2, 16, 12}},
};

TEST(FramePipeline, EightBitGreyAtSeveralZoomsAndPans)
{
    const auto value = [](int x, int y) { return uint32_t(10 * x + 60 * y + 5); };
    for (const bool topDown : {false, true}) {
        const std::vector<uint8_t> frame = packed(4, 3, 8, greyRamp(), value, topDown);
        FramePipeline pipe;
        for (const Placement& p : kPlacements) {
            ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), {}, p.client, p.dest));
            const QImage want = expected(p.client, p.dest, 4, 3,
                                         [&](int x, int y) { return greyRgb(int(value(x, y))); });
            EXPECT_EQ(firstDifference(pipe.Image(), want), "")
                << p.dest.x() << "," << p.dest.y() << " " << p.dest.width();
            EXPECT_FALSE(pipe.FrameIsColor());
        }
    }
}

// Unscaled 8-bit rows are written four pixels at a time from the first 16-byte boundary: rows that
// start off it and widths that are no multiple of four keep every pixel, in one band and in many.
TEST(FramePipeline, UnscaledGreyRowsOfAnyStartAndWidthKeepEveryPixel)
{
    const auto value = [](int x, int y) { return uint32_t((x * 5 + y * 3) & 255); };
    struct Case {
        int w, h;
        QSize client;
        QPoint at;
    };
    const Case cases[] = {{37, 5, {45, 7}, {3, 1}}, {6, 2, {9, 2}, {1, 0}}, {3, 2, {3, 2}, {0, 0}},
                          {301, 250, {320, 260}, {5, 4}}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> frame = packed(c.w, c.h, 8, greyRamp(), value);
        const QRect dest(c.at, QSize(c.w, c.h));
        FramePipeline pipe;
        ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), {}, c.client, dest));
        const QImage want = expected(c.client, dest, c.w, c.h,
                                     [&](int x, int y) { return greyRgb(int(value(x, y))); });
        EXPECT_EQ(firstDifference(pipe.Image(), want), "") << c.w << "x" << c.h;
    }
}

TEST(FramePipeline, GreyFramesKeepTheirTableUnlessLutTwoChangesSomething)
{
    // A reversed grey table is still grey: shown as it is with an identity LUT 2...
    std::vector<uint32_t> reversed(256);
    for (uint32_t i = 0; i < 256; ++i)
        reversed[i] = (255 - i) * 0x010101u;
    const auto value = [](int x, int y) { return uint32_t(40 * x + 100 * y); };
    const std::vector<uint8_t> frame = packed(3, 2, 8, reversed, value);
    FramePipeline pipe;
    const CBasicLUT identity;
    DisplaySettings s;
    s.grayLut = &identity;
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {3, 2}, {0, 0, 3, 2}));
    EXPECT_EQ(firstDifference(pipe.Image(), expected({3, 2}, {0, 0, 3, 2}, 3, 2, [&](int x, int y) {
                  return greyRgb(255 - int(value(x, y)));
              })),
              "");

    // ...and replaced by LUT 2's palette otherwise; LUT 1 plays no part for grey frames.
    const CBasicLUT brighter = lut([](CBasicLutParams& p) { p.brightness[0] = 10; }, true);
    const CBasicLUT colour = lut([](CBasicLutParams& p) { p.reverse[0] = 1; }, false);
    s.grayLut = &brighter;
    s.colorLut = &colour;
    s.showColorAsGray = true;
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {3, 2}, {0, 0, 3, 2}));
    EXPECT_EQ(firstDifference(pipe.Image(), expected({3, 2}, {0, 0, 3, 2}, 3, 2, [&](int x, int y) {
                  return greyRgb(std::min(255, int(value(x, y)) + 21));
              })),
              "");
}

TEST(FramePipeline, OneColouredTableEntryMakesAColourFrame)
{
    std::vector<uint32_t> table = greyRamp();
    table[5] = 0xC80000;  // red 200
    const CBasicLUT colour = lut([](CBasicLutParams& p) { p.brightness[0] = 10; }, false);
    const CBasicLUT greyLut = lut([](CBasicLutParams& p) { p.reverse[0] = 1; }, true);
    const std::vector<uint8_t> frame = packed(2, 1, 8, table, [](int x, int) { return x ? 5u : 6u; });
    DisplaySettings s;
    s.colorLut = &colour;
    s.grayLut = &greyLut;
    FramePipeline pipe;
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {2, 1}, {0, 0, 2, 1}));
    EXPECT_TRUE(pipe.FrameIsColor());
    EXPECT_EQ(pipe.Image().pixel(0, 0), qRgb(6 + 21, 6, 6));
    EXPECT_EQ(pipe.Image().pixel(1, 0), qRgb(221, 0, 0));

    // Shown as grey: weighted through LUT 1, then LUT 2's palette. (200 + 21) x 255 / 765 = 73.
    s.showColorAsGray = true;
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {2, 1}, {0, 0, 2, 1}));
    EXPECT_EQ(pipe.Image().pixel(1, 0), greyRgb(255 - 73));
    EXPECT_EQ(pipe.Image().pixel(0, 0), greyRgb(255 - (27 + 6 + 6) / 3));
}

TEST(FramePipeline, ColourDepthsThroughLutOne)
{
    // Per channel: red + 21, green reversed, blue unchanged.
    const CBasicLUT colour = lut(
        [](CBasicLutParams& p) {
            p.brightness[0] = 10;
            p.reverse[1] = 1;
        },
        false);
    const auto rgb = [](int x, int y) {
        return uint32_t((30 * x) << 16 | (50 * y + 7) << 8 | (20 * x + 9 * y));
    };
    const auto mapped = [&](int x, int y) {
        const uint32_t v = rgb(x, y);
        return qRgb(std::min(255, int(v >> 16) + 21), 255 - int((v >> 8) & 255), int(v & 255));
    };
    DisplaySettings s;
    s.colorLut = &colour;
    for (const int bits : {24, 32}) {
        const std::vector<uint8_t> frame = packed(5, 3, bits, {}, rgb);
        FramePipeline pipe;
        for (const Placement& p : kPlacements) {
            ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, p.client, p.dest));
            EXPECT_EQ(firstDifference(pipe.Image(), expected(p.client, p.dest, 5, 3, mapped)), "") << bits << " bits";
        }
        EXPECT_TRUE(pipe.FrameIsColor());
    }

    // 16-bit 5-5-5: each field f maps to palette[f x 8] / 8 and shows as 8 bits.
    const auto word = [](int x, int y) { return uint32_t((x * 7) << 10 | (y * 9 + 2) << 5 | (31 - x)); };
    const auto expand = [](int f) { return (f << 3) | (f >> 2); };
    const auto mapped16 = [&](int x, int y) {
        const uint32_t v = word(x, y);
        const int r = int(v >> 10) & 31, g = int(v >> 5) & 31, b = int(v) & 31;
        return qRgb(expand(std::min(255, r * 8 + 21) / 8), expand((255 - g * 8) / 8), expand(b));
    };
    const std::vector<uint8_t> frame16 = packed(4, 3, 16, {}, word);
    FramePipeline pipe;
    for (const Placement& p : kPlacements) {
        ASSERT_TRUE(pipe.Render(frame16.data(), frame16.size(), s, p.client, p.dest));
        EXPECT_EQ(firstDifference(pipe.Image(), expected(p.client, p.dest, 4, 3, mapped16)), "");
    }
}

TEST(FramePipeline, LargeWindowsConvertInBandsWithTheSameResult)
{
    // Large enough to be split into bands of rows on worker threads; enlarged by an uneven 2.5 x
    // 2.45 so that repeated source rows straddle band edges.
    const auto rgb = [](int x, int y) { return uint32_t((x * 7 & 255) << 16 | (y * 3 & 255) << 8 | 99); };
    const CBasicLUT colour = lut([](CBasicLutParams& p) { p.expLog[2] = 40; }, false);
    DisplaySettings s;
    s.colorLut = &colour;
    const std::vector<uint8_t> frame = packed(300, 200, 24, {}, rgb);
    const QRect dest(-50, -30, 750, 490);
    FramePipeline pipe;
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {640, 440}, dest));
    const QImage want = expected({640, 440}, dest, 300, 200, [&](int x, int y) {
        const uint32_t v = rgb(x, y);
        return qRgb(int(v >> 16), int((v >> 8) & 255), colour.Palette()[v & 255].blue);
    });
    EXPECT_EQ(firstDifference(pipe.Image(), want), "");
}

TEST(FramePipeline, ColourShownAsGreyThroughTheChannelWeights)
{
    // Weights blue 0, green 100, red 200 (stored in that order).
    CBasicLutParams p;
    p.grayWeights[0] = 0;
    p.grayWeights[1] = 100;
    p.grayWeights[2] = 200;
    p.reverse[0] = 1;  // LUT 1 reverses red first
    CBasicLUT colour;
    colour.Build(p, false);
    const CBasicLUT greyLut = lut([](CBasicLutParams& q) { q.brightness[0] = 5; }, true);
    DisplaySettings s;
    s.colorLut = &colour;
    s.grayLut = &greyLut;
    s.showColorAsGray = true;
    const auto rgb = [](int x, int y) { return uint32_t((40 * x + 3) << 16 | (60 * y) << 8 | 200); };
    const auto shown = [&](int x, int y) {
        const uint32_t v = rgb(x, y);
        const int g = ((255 - int(v >> 16)) * 200 + int((v >> 8) & 255) * 100) / 300;
        return greyRgb(std::min(255, g + 11));
    };
    for (const int bits : {24, 32}) {
        const std::vector<uint8_t> frame = packed(4, 3, bits, {}, rgb);
        FramePipeline pipe;
        ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {8, 6}, {0, 0, 8, 6}));
        EXPECT_EQ(firstDifference(pipe.Image(), expected({8, 6}, {0, 0, 8, 6}, 4, 3, shown)), "") << bits;
    }

    // All weights 0: every pixel is grey level 0 through LUT 2.
    p.grayWeights[1] = p.grayWeights[2] = 0;
    colour.Build(p, false);
    const std::vector<uint8_t> frame = packed(4, 3, 24, {}, rgb);
    FramePipeline pipe;
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {4, 3}, {0, 0, 4, 3}));
    const QImage allEleven = expected({4, 3}, {0, 0, 4, 3}, 4, 3, [](int, int) { return greyRgb(11); });
    EXPECT_EQ(firstDifference(pipe.Image(), allEleven), "");
}

// A 5x5 frame of 80 with one pixel of 160 in the middle.
uint32_t spot(int x, int y) { return x == 2 && y == 2 ? 160u : 80u; }

TEST(FramePipeline, SmoothAndSharpenFilters)
{
    const std::vector<uint8_t> frame = packed(5, 5, 8, greyRamp(), spot);
    DisplaySettings s;
    FramePipeline pipe;

    // Smooth: the 1-2-1 kernel spreads the extra 80 as 20 / 10 / 5.
    s.filter = FramePipeline::kSmooth;
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {5, 5}, {0, 0, 5, 5}));
    const int smooth[5][5] = {{80, 80, 80, 80, 80},
                              {80, 85, 90, 85, 80},
                              {80, 90, 100, 90, 80},
                              {80, 85, 90, 85, 80},
                              {80, 80, 80, 80, 80}};
    const QImage smoothed =
        expected({5, 5}, {0, 0, 5, 5}, 5, 5, [&](int x, int y) { return greyRgb(smooth[y][x]); });
    EXPECT_EQ(firstDifference(pipe.Image(), smoothed), "");
    // The source frame is only read.
    EXPECT_EQ(frame[40 + 1024 + 8 * 2 + 2], 160);

    // Sharpen: centre 2, neighbours -1/8: the spot rises to 240, its ring sinks to 70.
    s.filter = FramePipeline::kSharpen;
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {5, 5}, {0, 0, 5, 5}));
    const auto sharp = [](int x, int y) {
        if (x == 2 && y == 2)
            return greyRgb(240);
        return greyRgb(std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 ? 70 : 80);
    };
    EXPECT_EQ(firstDifference(pipe.Image(), expected({5, 5}, {0, 0, 5, 5}, 5, 5, sharp)), "");

    // Enlarged so that only the lower-right part is in view: only that part is filtered, with the
    // same result as filtering the whole frame.
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), s, {4, 4}, {-6, -6, 10, 10}));
    EXPECT_EQ(pipe.SourceRect(), QRect(3, 3, 2, 2));
    EXPECT_EQ(firstDifference(pipe.Image(), expected({4, 4}, {-6, -6, 10, 10}, 5, 5, sharp)), "");
}

TEST(FramePipeline, FiltersOnColourFramesWorkPerChannelAndPerField)
{
    // 24-bit: the spot in green only.
    const std::vector<uint8_t> frame24 =
        packed(5, 5, 24, {}, [](int x, int y) { return spot(x, y) << 8 | 0x10; });
    DisplaySettings s;
    s.filter = FramePipeline::kSharpen;
    FramePipeline pipe;
    ASSERT_TRUE(pipe.Render(frame24.data(), frame24.size(), s, {5, 5}, {0, 0, 5, 5}));
    EXPECT_EQ(pipe.Image().pixel(2, 2), qRgb(0, 240, 0x10));
    EXPECT_EQ(pipe.Image().pixel(1, 2), qRgb(0, 70, 0x10));

    // 16-bit: each 5-bit field on its own; background 8, spot 16 in blue; red 31 beside a 0 ring
    // saturates at the field's 31, not at 255.
    const auto word = [](int x, int y) {
        const int blue = x == 2 && y == 2 ? 16 : 8;
        const int red = x == 2 && y == 2 ? 31 : 0;
        return uint32_t(red << 10 | 4 << 5 | blue);
    };
    const std::vector<uint8_t> frame16 = packed(5, 5, 16, {}, word);
    ASSERT_TRUE(pipe.Render(frame16.data(), frame16.size(), s, {5, 5}, {0, 0, 5, 5}));
    const auto expand = [](int f) { return (f << 3) | (f >> 2); };
    EXPECT_EQ(pipe.Image().pixel(2, 2), qRgb(expand(31), expand(4), expand(24)));
    EXPECT_EQ(pipe.Image().pixel(1, 1), qRgb(0, expand(4), expand(7)));
    EXPECT_EQ(pipe.Image().pixel(0, 4), qRgb(0, expand(4), expand(8)));
}

TEST(FramePipeline, FramesThatCannotBeShownAreRefused)
{
    const std::vector<uint8_t> good = packed(4, 2, 8, greyRamp(), [](int, int) { return 1u; });
    FramePipeline pipe;
    ASSERT_TRUE(pipe.Render(good.data(), good.size(), {}, {4, 2}, {0, 0, 4, 2}));
    const QImage before = pipe.Image();

    const auto patched = [&](int offset, uint32_t value, int bytes = 4) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < bytes; ++i)
            b.at(size_t(offset + i)) = uint8_t(value >> (8 * i));
        return b;
    };
    // 32-bit rows whose count times stride passes the 64-bit range.
    std::vector<uint8_t> overflowing = patched(4, 0x7FFFFFFF);
    dibformat::putLe32(overflowing.data() + 8, 0x7FFFFFFF);
    dibformat::putLe16(overflowing.data() + 14, 32);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"width 0", patched(4, 0)},
        {"negative width", patched(4, uint32_t(-4))},
        {"height 0", patched(8, 0)},
        {"4 bits", patched(14, 4, 2)},
        {"compressed", patched(16, 1)},
        {"table of 300", patched(32, 300)},
        {"header size 12", patched(0, 12)},
        {"huge height", patched(8, 0x7FFFFFFF)},
        {"huge width and height", overflowing},
    };
    for (const auto& b : bad)
        EXPECT_FALSE(pipe.Render(b.bytes.data(), b.bytes.size(), {}, {4, 2}, {0, 0, 4, 2})) << b.what;
    EXPECT_FALSE(pipe.Render(nullptr, 100, {}, {4, 2}, {0, 0, 4, 2}));
    EXPECT_EQ(firstDifference(pipe.Image(), before), "") << "a refused frame leaves the image";

    // A short 8-bit table: values past it are black, and the frame still decides grey.
    const std::vector<uint8_t> shortTable =
        packed(2, 1, 8, {0x101010, 0x202020}, [](int x, int) { return x ? 7u : 1u; });
    ASSERT_TRUE(pipe.Render(shortTable.data(), shortTable.size(), {}, {2, 1}, {0, 0, 2, 1}));
    EXPECT_EQ(pipe.Image().pixel(0, 0), greyRgb(0x20));
    EXPECT_EQ(pipe.Image().pixel(1, 0), greyRgb(0));

    EXPECT_EQ(FramePipeline::PackedBytes(good.data()), good.size());
    EXPECT_EQ(FramePipeline::PackedBytes(overflowing.data()), 0u);
}

TEST(FramePipeline, NothingInViewGivesABlackWindow)
{
    const std::vector<uint8_t> frame = packed(4, 2, 8, greyRamp(), [](int, int) { return 200u; });
    FramePipeline pipe;
    for (const QRect dest : {QRect(10, 0, 4, 2), QRect(0, -5, 4, 2), QRect(0, 0, 0, 2)}) {
        ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), {}, {4, 2}, dest));
        EXPECT_EQ(firstDifference(pipe.Image(), expected({4, 2}, {}, 1, 1, [](int, int) { return 0u; })), "");
        EXPECT_TRUE(pipe.SourceRect().isEmpty());
    }
    ASSERT_TRUE(pipe.Render(frame.data(), frame.size(), {}, {0, 0}, {0, 0, 4, 2}));
    EXPECT_TRUE(pipe.Image().isNull());
}

TEST(FramePipeline, DibsRenderLikePackedFrames)
{
    const auto value = [](int x, int y) { return uint32_t(x * 50 + y * 20); };
    const std::vector<uint8_t> frame = packed(3, 4, 8, greyRamp(), value);
    CDib dib;
    ASSERT_TRUE(dib.AttachPackedDIB(frame.data(), frame.size()));
    FramePipeline a, b;
    ASSERT_TRUE(a.Render(frame.data(), frame.size(), {}, {7, 7}, {1, 0, 6, 7}));
    ASSERT_TRUE(b.Render(dib, {}, {7, 7}, {1, 0, 6, 7}));
    EXPECT_EQ(firstDifference(b.Image(), a.Image()), "");
}

TEST(FramePipeline, ASecondFrameOfTheSameSizeAllocatesNothing)
{
    const std::vector<uint8_t> one = packed(64, 48, 24, {}, [](int x, int y) { return uint32_t(x * 3 + y); });
    const std::vector<uint8_t> two = packed(64, 48, 24, {}, [](int x, int y) { return uint32_t(x + y * 5); });
    const CBasicLUT colour = lut([](CBasicLutParams& p) { p.gamma[1] = 2.0; }, false);
    DisplaySettings s;
    s.colorLut = &colour;
    FramePipeline pipe;
    ASSERT_TRUE(pipe.Render(one.data(), one.size(), s, {100, 80}, {-10, -5, 128, 96}));
    const uchar* image = pipe.Image().constBits();

    g_allocations = 0;
    g_counting = true;
    const bool ok = pipe.Render(two.data(), two.size(), s, {100, 80}, {-10, -5, 128, 96});
    g_counting = false;
    ASSERT_TRUE(ok);
    EXPECT_EQ(g_allocations, 0);
    EXPECT_EQ(pipe.Image().constBits(), image);

    // With a filter the work buffer is made once and then reused (OpenCV's own scratch memory is
    // its business, so only our buffers are checked here).
    s.filter = FramePipeline::kSmooth;
    ASSERT_TRUE(pipe.Render(one.data(), one.size(), s, {100, 80}, {-10, -5, 128, 96}));
    const uint8_t* work = pipe.WorkBuffer();
    ASSERT_NE(work, nullptr);
    ASSERT_TRUE(pipe.Render(two.data(), two.size(), s, {100, 80}, {-10, -5, 128, 96}));
    EXPECT_EQ(pipe.WorkBuffer(), work);
    EXPECT_EQ(pipe.Image().constBits(), image);
}

TEST(FramePipeline, WorkBufferGrowsWithTheFrame)
{
    // Larger than the 12,000,000-byte buffer the view once had for filtered frames.
    const int w = 4000, h = 1100;
    const auto value = [](int x, int y) { return uint32_t((x & 255) << 16 | (y & 255) << 8 | 77); };
    const std::vector<uint8_t> small = packed(8, 8, 24, {}, value);
    const std::vector<uint8_t> large = packed(w, h, 24, {}, value);
    DisplaySettings s;
    s.filter = FramePipeline::kSmooth;
    FramePipeline pipe;
    ASSERT_TRUE(pipe.Render(small.data(), small.size(), s, {8, 8}, {0, 0, 8, 8}));
    ASSERT_TRUE(pipe.Render(large.data(), large.size(), s, {w / 4, h / 4}, {0, 0, w / 4, h / 4}));
    // A smooth of a linear ramp leaves its values: window pixel (100, 90) samples (402, 362).
    EXPECT_EQ(pipe.Image().pixel(100, 90), qRgb(402 & 255, 362 & 255, 77));
}

} // namespace

TEST(FramePipeline, DisplayedPixelIsWhatTheWindowShowsInOrOutOfView)
{
    const CBasicLUT reversed = lut([](CBasicLutParams& p) { p.reverse[0] = p.reverse[1] = p.reverse[2] = 1; }, true);
    const CBasicLUT bright = lut([](CBasicLutParams& p) { p.brightness[0] = p.brightness[2] = 40; }, false);
    const auto rgb = [](int x, int y) { return uint32_t((20 * x) << 16 | (30 * y) << 8 | (x * y * 9)); };
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        DisplaySettings settings;
    };
    DisplaySettings greyLut2;
    greyLut2.grayLut = &reversed;
    DisplaySettings colour;
    colour.colorLut = &bright;
    DisplaySettings asGrey = colour;
    asGrey.showColorAsGray = true;
    DisplaySettings sharpened = colour;
    sharpened.filter = FramePipeline::kSharpen;
    const Case cases[] = {
        {"8-bit grey through LUT 2", packed(5, 5, 8, greyRamp(), spot), greyLut2},
        {"8-bit sharpened", packed(5, 5, 8, greyRamp(), spot), [] {
             DisplaySettings s;
             s.filter = FramePipeline::kSharpen;
             return s;
         }()},
        {"24-bit through LUT 1", packed(5, 5, 24, {}, rgb), colour},
        {"32-bit shown as grey", packed(5, 5, 32, {}, rgb), asGrey},
        {"16-bit sharpened", packed(5, 5, 16, {}, [](int x, int y) { return uint32_t(x * 6 | (y * 7) << 5 | 9 << 10); }),
         sharpened},
    };
    for (const Case& c : cases) {
        FramePipeline pipe;
        // 1:1, every pixel in view: the read-out equals the window.
        ASSERT_TRUE(pipe.Render(c.frame.data(), c.frame.size(), c.settings, {5, 5}, {0, 0, 5, 5})) << c.name;
        const QImage whole = pipe.Image().copy();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(pipe.DisplayedPixel(c.frame.data(), c.frame.size(), x, y), whole.pixel(x, y))
                    << c.name << " at " << x << "," << y;
        EXPECT_EQ(pipe.ShowsGrey(), c.settings.showColorAsGray || c.frame[14] == 8) << c.name;
        // Only the top-left pixel in view: the others still read as shown when all is in view.
        ASSERT_TRUE(pipe.Render(c.frame.data(), c.frame.size(), c.settings, {2, 2}, {0, 0, 10, 10}));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(pipe.DisplayedPixel(c.frame.data(), c.frame.size(), x, y), whole.pixel(x, y))
                    << c.name << " partly in view, at " << x << "," << y;
        EXPECT_FALSE(pipe.DisplayedPixel(c.frame.data(), c.frame.size(), 5, 0)) << c.name;
        EXPECT_FALSE(pipe.DisplayedPixel(c.frame.data(), c.frame.size(), 0, -1)) << c.name;
    }
}

TEST(FramePipeline, GreyLevelCurveFollowsLutTwoOnWhateverShowsAsGrey)
{
    const auto value = [](int x, int y) { return uint32_t(40 * x + 100 * y); };
    const std::vector<uint8_t> greyFrame = packed(3, 2, 8, greyRamp(), value);
    const CBasicLUT brighter = lut([](CBasicLutParams& p) { p.brightness[0] = 10; }, true);
    FramePipeline pipe;
    DisplaySettings s;
    s.grayCurve = CDib::kGrayReversed;

    // The frame's own grey table, then the curve.
    ASSERT_TRUE(pipe.Render(greyFrame.data(), greyFrame.size(), s, {3, 2}, {0, 0, 3, 2}));
    EXPECT_EQ(firstDifference(pipe.Image(), expected({3, 2}, {0, 0, 3, 2}, 3, 2,
                                          [&](int x, int y) { return greyRgb(255 - int(value(x, y))); })),
              "");
    // LUT 2 first, then the curve.
    s.grayLut = &brighter;
    ASSERT_TRUE(pipe.Render(greyFrame.data(), greyFrame.size(), s, {3, 2}, {0, 0, 3, 2}));
    EXPECT_EQ(firstDifference(pipe.Image(), expected({3, 2}, {0, 0, 3, 2}, 3, 2, [&](int x, int y) {
                  return greyRgb(255 - std::min(255, int(value(x, y)) + 21));
              })),
              "");
    EXPECT_EQ(pipe.DisplayedPixel(greyFrame.data(), greyFrame.size(), 1, 1), greyRgb(255 - (140 + 21)));

    // The logarithmic curve is the one grey tables are made with.
    s.grayLut = nullptr;
    s.grayCurve = CDib::kGrayLog;
    s.grayGrowth = 100;
    uint8_t levels[256];
    CDib::GrayCurveLevels(CDib::kGrayLog, 100, levels);
    EXPECT_GT(levels[40], 40);  // a log curve lifts the dark levels
    ASSERT_TRUE(pipe.Render(greyFrame.data(), greyFrame.size(), s, {3, 2}, {0, 0, 3, 2}));
    EXPECT_EQ(firstDifference(pipe.Image(), expected({3, 2}, {0, 0, 3, 2}, 3, 2,
                                          [&](int x, int y) { return greyRgb(levels[value(x, y)]); })),
              "");

    // Colour shown in colour is left alone; shown as grey, it gets the curve too.
    const std::vector<uint8_t> colourFrame = packed(1, 1, 24, {}, [](int, int) { return 0x3C3C3Cu; });
    s.grayCurve = CDib::kGrayReversed;
    ASSERT_TRUE(pipe.Render(colourFrame.data(), colourFrame.size(), s, {1, 1}, {0, 0, 1, 1}));
    EXPECT_EQ(pipe.Image().pixel(0, 0), greyRgb(0x3C));
    s.showColorAsGray = true;
    ASSERT_TRUE(pipe.Render(colourFrame.data(), colourFrame.size(), s, {1, 1}, {0, 0, 1, 1}));
    EXPECT_EQ(pipe.Image().pixel(0, 0), greyRgb(255 - 0x3C));
}
