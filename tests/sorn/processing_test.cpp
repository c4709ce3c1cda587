// Frame processing on small fixtures: one table per stage, written out by hand.
#include "sorn/Processing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace sorn;

constexpr int kDouble[3][3] = {{128, 0, 0}, {0, 128, 0}, {0, 0, 128}};
constexpr int kIdentity[3][3] = {{64, 0, 0}, {0, 64, 0}, {0, 0, 64}};

Bytes run(const Bytes& source, int w, int h, unsigned flags, const int (*matrix)[3] = kIdentity,
          const std::uint8_t* dark = nullptr, const std::uint8_t* gamma = nullptr, int x = 0, int y = 0)
{
    static std::vector<std::uint8_t> work(kWorkBufferBytes);
    Bytes out(std::size_t(w * h * outputBytesPerPixel(flags)), 0xEE);
    EXPECT_EQ(processImage(source.data(), x, y, w, h, dark, gamma, out.data(), flags, matrix, work.data()), 0);
    return out;
}

TEST(Processing, NormalisationStretchesByTheMean)
{
    struct Case {
        const char* what;
        Bytes source, expected;
    } cases[] = {
        {"mid grey: divisor 127", Bytes(8, 128), Bytes(8, 255)},
        {"white: divisor 1, clipped", Bytes(8, 255), Bytes(8, 255)},
        // mean 40 -> divisor 215: v x 255 / 215
        {"mixed", {0, 10, 20, 30, 50, 60, 70, 80}, {0, 11, 23, 35, 59, 71, 83, 94}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source, 4, 2, kProcessNormalise), c.expected) << c.what;
}

TEST(Processing, NormalisationOfEveryByteValueOverWholeRows)
{
    // 64 x 16: every value once, the rest a fill that moves the mean, so rows wide enough for the
    // wide path meet divisors from 224 down to 35.
    for (int fill : {0, 40, 127, 200, 252}) {
        Bytes source(64 * 16, std::uint8_t(fill));
        for (int v = 0; v < 256; ++v)
            source[std::size_t(v) * 3] = std::uint8_t(v);
        long sum = 0;
        for (std::uint8_t v : source)
            sum += v;
        const int divisor = 255 - int(sum / long(source.size()));
        const Bytes out = run(source, 64, 16, kProcessNormalise);
        int wrong = 0;
        for (std::size_t i = 0; i < source.size(); ++i)
            wrong += out[i] != std::min(source[i] * 255 / divisor, 255);
        EXPECT_EQ(wrong, 0) << "fill " << fill << ", divisor " << divisor;
    }
}

TEST(Processing, ColourMatricesOfSixteenBitCoefficientsMatchTheWideOnes)
{
    // A mosaic without blue (blue sites 0, so every pixel's blue is 0): a blue coefficient that
    // does not fit 16 bits changes nothing but the arithmetic taken, which must give the same bytes.
    constexpr int w = 45, h = 6;
    Bytes source(std::size_t(w) * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            source[std::size_t(r) * w + c] = (r & 1) && (c & 1) ? 0 : std::uint8_t((r * 97 + c * 61) ^ (c * c));
    const int greenRed[][2][2] = {
        {{64, 0}, {0, 64}},            // identity
        {{139, -21}, {-30, 290}},      // a colour balance: clamps at both ends
        {{-32768, 32767}, {500, -700}},
    };
    for (const auto& gr : greenRed)
        for (unsigned format : {kProcessOutBgr, kProcessOutRgb, kProcessOut32}) {
            int narrow[3][3], wide[3][3];
            for (int k = 0; k < 3; ++k) {
                narrow[k][1] = wide[k][1] = gr[k % 2][0];
                narrow[k][2] = wide[k][2] = gr[k % 2][1];
                narrow[k][0] = 0;
                wide[k][0] = 40000;
            }
            EXPECT_EQ(run(source, w, h, kProcessColour | format, narrow), run(source, w, h, kProcessColour | format, wide))
                << gr[0][0] << " format " << format;
        }
}

TEST(Processing, GammaTable)
{
    std::uint8_t table[256];
    buildGammaTable(table, 10);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i);
    buildGammaTable(table, 25);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[128], 194);
    EXPECT_EQ(table[255], 255);
    // Gamma after normalisation (mean 127, divisor 128): 64 -> 127 -> table[127], 128 -> 255.
    EXPECT_EQ(run({64, 64, 128, 255}, 2, 2, kProcessNormalise | kProcessGamma, kIdentity, nullptr, table),
              (Bytes{table[64 * 255 / 128], table[64 * 255 / 128], 255, 255}));
}

TEST(Processing, DarkFrameIsTakenWhereTheWindowSitsOnTheSensor)
{
    std::vector<std::uint8_t> dark(kDarkFrameBytes, 0);
    dark[5 * 640 + 3] = 10;  // window at (3, 5): its first pixel
    dark[6 * 640 + 4] = 200;  // its last pixel, darker than the image there
    const Bytes source = {50, 60, 70, 80};
    EXPECT_EQ(run(source, 2, 2, kProcessDark, kIdentity, dark.data(), nullptr, 3, 5), (Bytes{40, 60, 70, 0}));
    // Without a dark frame the stage is skipped.
    EXPECT_EQ(run(source, 2, 2, kProcessDark | kProcessMirror), (Bytes{60, 50, 80, 70}));
}

// A 4x4 mosaic (R at even/even, B at odd/odd): the interior pixels are the four positions.
TEST(Processing, ColourAtEachMosaicPositionThroughTheMatrix)
{
    const Bytes mosaic = {
        10, 200, 30, 40,
        50, 60, 90, 80,
        90, 5, 110, 120,
        130, 140, 150, 20,
    };
    const Bytes out = run(mosaic, 4, 4, kProcessColour | kProcessOutBgr, kDouble);
    auto pixel = [&](int r, int c) { return Bytes(out.begin() + (r * 4 + c) * 3, out.begin() + (r * 4 + c) * 3 + 3); };
    struct Case {
        int r, c;
        int b, g, red;  // before the matrix doubles them
    } cases[] = {
        {1, 1, 60, (50 + 90 + 200 + 5) / 4, (10 + 30 + 90 + 110) / 4},   // B site
        {1, 2, (60 + 80) / 2, 90, (30 + 110) / 2},                         // G on a B row
        {2, 1, (60 + 140) / 2, 5, (90 + 110) / 2},                         // G on an R row
        {2, 2, (60 + 80 + 140 + 20) / 4, (5 + 120 + 90 + 150) / 4, 110},   // R site
    };
    for (const Case& c : cases) {
        auto clip = [](int v) { return std::uint8_t(std::min(255, 2 * v)); };
        EXPECT_EQ(pixel(c.r, c.c), (Bytes{clip(c.b), clip(c.g), clip(c.red)})) << c.r << "," << c.c;
    }
    for (int i : {0, 1, 2, 3})
        for (auto [r, c] : {std::pair{0, i}, {3, i}, {i, 0}, {i, 3}})
            EXPECT_EQ(pixel(r, c), Bytes(3, 0)) << "border " << r << "," << c;
}

TEST(Processing, OutputFormatsAndByteOrder)
{
    // A uniform mosaic gives B = G = R = 100 everywhere inside; the matrix makes them differ.
    const int tint[3][3] = {{32, 0, 0}, {0, 64, 0}, {0, 0, 128}};  // B x 1/2, G x 1, R x 2
    const Bytes flat(9, 100);
    struct Case {
        unsigned flags;
        Bytes centre;
    } cases[] = {
        {kProcessColour | kProcessOut32, {50, 100, 200, 0}},
        {kProcessColour | kProcessOutBgr, {50, 100, 200}},
        {kProcessColour | kProcessOutRgb, {200, 100, 50}},
        {kProcessOut32, {100, 100, 100, 0}},
        {kProcessOutBgr, {100, 100, 100}},
        {kProcessOutRgb, {100, 100, 100}},
        {kProcessMirror, {100}},
    };
    for (const Case& c : cases) {
        const Bytes out = run(flat, 3, 3, c.flags, tint);
        const std::size_t bpp = c.centre.size();
        EXPECT_EQ(Bytes(out.begin() + 4 * bpp, out.begin() + 5 * bpp), c.centre) << std::hex << c.flags;
    }
}

TEST(Processing, MirrorAndFlipMovePixelsNotBytes)
{
    const Bytes grey = {1, 2, 3, 4, 5, 6};  // 3 x 2
    struct Case {
        unsigned flags;
        Bytes expected;
    } cases[] = {
        {kProcessMirror, {3, 2, 1, 6, 5, 4}},
        {kProcessFlip, {4, 5, 6, 1, 2, 3}},
        {kProcessMirror | kProcessFlip, {6, 5, 4, 3, 2, 1}},
        {kProcessMirror | kProcessOutBgr, {3, 3, 3, 2, 2, 2, 1, 1, 1, 6, 6, 6, 5, 5, 5, 4, 4, 4}},
        {kProcessFlip | kProcessOut32, {4, 4, 4, 0, 5, 5, 5, 0, 6, 6, 6, 0, 1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(grey, 3, 2, c.flags), c.expected) << std::hex << c.flags;
}

// Wider than the colour stage takes at once, so mirrored chunks must land reversed and in order.
TEST(Processing, MirroredColourRowsAreTheRowsReversedPixelByPixel)
{
    constexpr int w = 601, h = 4;
    Bytes mosaic(w * h);
    for (std::size_t i = 0; i < mosaic.size(); ++i)
        mosaic[i] = std::uint8_t(i * 37 % 251);
    for (unsigned format : {unsigned(kProcessOut32), unsigned(kProcessOutRgb)}) {
        const int bpp = outputBytesPerPixel(format);
        const Bytes plain = run(mosaic, w, h, kProcessColour | format, kDouble);
        const Bytes mirrored = run(mosaic, w, h, kProcessColour | kProcessMirror | kProcessFlip | format, kDouble);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                ASSERT_TRUE(std::equal(plain.begin() + (r * w + c) * bpp, plain.begin() + (r * w + c + 1) * bpp,
                                       mirrored.begin() + ((h - 1 - r) * w + w - 1 - c) * bpp))
                    << r << "," << c << " bpp " << bpp;
    }
}

// The camera program asks for 3-byte and 1-byte pixels where the flags 31 and 47 give 4-byte
// ones: the packed pixels must be the 4-byte ones without their fourth byte (colour) and with
// their three equal bytes as one (grey). 601 columns: chunks and blocks of pixels with a rest.
TEST(Processing, PackedPixelsAreTheFourBytePixelsPacked)
{
    constexpr int w = 601, h = 6;
    Bytes source(w * h), dark(kDarkFrameBytes);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = std::uint8_t(i * 37 % 251);
    for (std::size_t i = 0; i < dark.size(); ++i)
        dark[i] = std::uint8_t(i % 7);
    std::uint8_t gamma[256];
    buildGammaTable(gamma, 14);
    const unsigned stages = kProcessDark | kProcessNormalise | kProcessGamma;
    for (unsigned mirror : {0u, unsigned(kProcessMirror)}) {
        const unsigned flags = stages | mirror;
        const Bytes colour4 = run(source, w, h, flags | kProcessColour | kProcessOut32, kDouble, dark.data(), gamma);
        const Bytes colour3 = run(source, w, h, flags | kProcessColour | kProcessOutBgr, kDouble, dark.data(), gamma);
        const Bytes grey4 = run(source, w, h, flags | kProcessOut32, kDouble, dark.data(), gamma);
        const Bytes grey1 = run(source, w, h, flags, kDouble, dark.data(), gamma);
        for (int i = 0; i < w * h; ++i) {
            ASSERT_TRUE(std::equal(colour3.begin() + 3 * i, colour3.begin() + 3 * i + 3, colour4.begin() + 4 * i))
                << "colour pixel " << i << " mirror " << mirror;
            ASSERT_EQ(colour4[std::size_t(4 * i + 3)], 0);
            ASSERT_EQ(Bytes(3, grey1[std::size_t(i)]), Bytes(grey4.begin() + 4 * i, grey4.begin() + 4 * i + 3))
                << "grey pixel " << i << " mirror " << mirror;
        }
    }
}

TEST(Processing, RefusalsAndAFullColourFrame)
{
    std::vector<std::uint8_t> work(kWorkBufferBytes), dark(kDarkFrameBytes, 0);
    Bytes source(640 * 478, 90), out(640 * 478 * 3, 0xEE);
    struct Case {
        const char* what;
        int x, y, w, h;
        std::uint8_t* output;
        unsigned flags;
        int expected;
    } cases[] = {
        {"flags 0 do nothing", 0, 0, 4, 4, nullptr, 0, 0},
        {"null output", 0, 0, 4, 4, nullptr, kProcessGamma, -3},
        {"colour without a format", 0, 0, 4, 4, out.data(), kProcessColour, -3},
        {"more pixels than the work buffer", 0, 0, 641, 480, out.data(), kProcessMirror, -3},
        {"window past the sensor's dark frame", 1, 3, 640, 478, out.data(), kProcessDark, -3},
        {"window off the sensor's top", 0, -1, 640, 10, out.data(), kProcessDark, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(processImage(source.data(), c.x, c.y, c.w, c.h, dark.data(), nullptr, c.output, c.flags, kIdentity,
                               work.data()),
                  c.expected)
            << c.what;
    EXPECT_EQ(out, Bytes(out.size(), 0xEE)) << "a refused call writes nothing";

    ASSERT_EQ(processImage(source.data(), 0, 1, 640, 478, dark.data(), nullptr, out.data(), 0x50, kIdentity,
                           work.data()),
              0);
    auto at = [&](int r, int c) { return Bytes(out.begin() + (r * 640 + c) * 3, out.begin() + (r * 640 + c) * 3 + 3); };
    for (auto [r, c] : {std::pair{0, 5}, {477, 5}, {5, 0}, {5, 639}})
        EXPECT_EQ(at(r, c), Bytes(3, 0));
    EXPECT_EQ(at(5, 5), Bytes(3, 90));
}

}  // namespace
