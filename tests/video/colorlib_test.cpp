#include "video/ColorLib.h"

#include <opencv2/imgproc.hpp>

#include <QRect>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using colorlib::ColorLibGuard;
using colorlib::Matrix;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes convert(int w, int h, int mode, int phase, bool skipSmoothing, const Bytes& mosaic,
              colorlib::Simd simd = colorlib::Simd::Best, int threads = 0)
{
    ColorLibGuard lib;
    lib->setSimd(simd);
    lib->setThreads(threads);
    Bytes out(size_t(w) * h * 3);
    EXPECT_EQ(lib->MonoToRgb(w, h, mode, phase, skipSmoothing, mosaic.data(), out.data()), 0);
    lib->setSimd(true);
    lib->setThreads(0);
    return out;
}

void setMatrix(const Matrix& m)
{
    ColorLibGuard lib;
    lib->SetColorMatrix(m);
}

const Matrix kIdentity4 = {{{4, 0, 0}, {0, 4, 0}, {0, 0, 4}}};

}  // namespace

TEST(ColorLib, ExpansionTablesAtTheirBends)
{
    const int at[] = {0, 63, 64, 95, 96, 127, 128, 191, 192, 255};
    const int expected[8][10] = {
        {0, 63, 64, 126, 128, 252, 256, 508, 512, 1016},  // piecewise 10-bit
        {0, 63, 64, 95, 96, 127, 128, 191, 192, 255},
        {0, 126, 128, 190, 192, 254, 256, 382, 384, 510},
        {0, 252, 256, 380, 384, 508, 512, 764, 768, 1020},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 63, 64, 95, 96, 127, 128, 254, 256, 508},
        {0, 63, 64, 95, 96, 127, 128, 191, 192, 255},
    };
    ColorLibGuard lib;
    for (int mode = 0; mode < 8; ++mode) {
        Bytes samples(std::begin(at), std::end(at));
        std::vector<uint16_t> out(samples.size());
        lib->ExpandSamples(mode, samples.data(), int(samples.size()), out.data());
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(out[i], expected[mode][i]) << "mode " << mode << " value " << at[i];
    }
    EXPECT_EQ(colorlib::ExpandValue(8, 200), 0);
}

TEST(ColorLib, MatrixSettingAdjustingAndBalance)
{
    ColorLibGuard lib;
    lib->SetColorMatrix(Matrix{});
    EXPECT_EQ(lib->GetColorMatrix(), colorlib::DefaultMatrix());
    const Matrix given = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 1e-30f}}};
    lib->SetColorMatrix(given);
    EXPECT_EQ(lib->GetColorMatrix(), given);

    lib->SetColorMatrix(kIdentity4);
    lib->AdjustChannels(1.0f, -0.5f, 0.0f);
    EXPECT_FLOAT_EQ(lib->GetColorMatrix()[0][0], 8.0f);
    EXPECT_FLOAT_EQ(lib->GetColorMatrix()[1][1], 2.0f);
    EXPECT_EQ(lib->GetUserMatrix(), kIdentity4);
    lib->AdjustChannels(0, 0, 0);
    EXPECT_EQ(lib->GetColorMatrix(), kIdentity4);

    // Equal means: all gains 1.
    lib->SetWhiteBalance(80, 80, 80);
    EXPECT_EQ(lib->GetColorMatrix(), kIdentity4);
    // Twice the same means compound: Y = 0.3*50 + 0.59*100 + 0.11*200 = 96.
    lib->SetWhiteBalance(50, 100, 200);
    lib->SetWhiteBalance(50, 100, 200);
    const float gains[3] = {96.0f / 50, 96.0f / 100, 96.0f / 200};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(lib->GetColorMatrix()[i][i], 4.0f * gains[i] * gains[i], 1e-5) << i;
    EXPECT_EQ(lib->GetUserMatrix(), lib->GetColorMatrix());
    int r = 0, g = 0, b = 0;
    lib->GetWhiteBalance(&r, &g, &b);
    EXPECT_EQ(r, 50);
    EXPECT_EQ(b, 200);
    // A zero mean keeps its row.
    lib->SetColorMatrix(kIdentity4);
    lib->SetWhiteBalance(0, 100, 100);
    EXPECT_FLOAT_EQ(lib->GetColorMatrix()[0][0], 4.0f);
}

TEST(ColorLib, RegionBalanceMeasuresSaturatesAndStaysInsideTheImage)
{
    // 5 x 2 image, blue green red: green is 255 in 3 of the 4 measured pixels.
    const int w = 5, h = 2;
    Bytes image(size_t(w) * h * 3, 0);
    const auto px = [&](int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* p = &image[(size_t(y) * w + x) * 3];
        p[0] = b, p[1] = g, p[2] = r;
    };
    px(1, 0, 100, 255, 40), px(2, 0, 100, 255, 40), px(1, 1, 100, 255, 40), px(2, 1, 100, 100, 40);
    ColorLibGuard lib;
    ASSERT_EQ(lib->AllocBuffers(w, h), 0);
    lib->SetColorMatrix(kIdentity4);
    EXPECT_EQ(lib->WhiteBalanceRegion(1, 0, 2, 2, image.data()), 0x7F00FF00);
    int r = 0, g = 0, b = 0;
    lib->GetWhiteBalance(&r, &g, &b);
    EXPECT_EQ(r, 40);
    EXPECT_EQ(g, 216);  // (3 x 255 + 100) / 4
    EXPECT_EQ(b, 100);
    EXPECT_NE(lib->GetColorMatrix(), kIdentity4);  // applied all the same

    // Cut to the image; nothing of it inside changes nothing.
    lib->SetColorMatrix(kIdentity4);
    for (const QRect& outside : {QRect(5, 0, 3, 2), QRect(-4, 0, 4, 2), QRect(0, 2, 5, 9), QRect(1, 0, 0, 2)})
        EXPECT_EQ(lib->WhiteBalanceRegion(outside.x(), outside.y(), outside.width(), outside.height(), image.data()),
                  colorlib::kRegionOutside);
    EXPECT_EQ(lib->GetColorMatrix(), kIdentity4);
    EXPECT_EQ(lib->WhiteBalanceRegion(2, 1, 100, 100, image.data()), 0);
    lib->GetWhiteBalance(&r, &g, &b);
    EXPECT_EQ(g, 33);  // (100 + 0 + 0) / 3: only the three pixels inside count
}

TEST(ColorLib, UniformMosaicStaysUniformUpToTheBorders)
{
    // Every plane is four times the neighbours' mean wherever they exist, so a flat mosaic gives
    // the same colour in every pixel, corners included; smoothing keeps it.
    setMatrix(kIdentity4);
    for (const auto& [w, h] : {std::pair{1, 1}, {2, 1}, {1, 2}, {5, 3}, {8, 8}, {19, 2}}) {
        for (bool skip : {true, false}) {
            const Bytes out = convert(w, h, 1, 0, skip, Bytes(size_t(w) * h, 90));
            for (size_t i = 0; i < out.size(); ++i) {
                // One column holds no red sample, one row no blue one.
                const bool none = (w == 1 && i % 3 == 2) || (h == 1 && i % 3 == 0);
                ASSERT_EQ(out[i], none ? 0 : 90) << w << "x" << h << " skip " << skip << " byte " << i;
            }
        }
    }
}

TEST(ColorLib, InterpolationSmoothingAndClampsByHand)
{
    // 4 x 3, phase 0: row 0 G R G R, row 1 B G B G, row 2 G R G R. Values are their own index.
    const int w = 4, h = 3;
    Bytes m(size_t(w) * h);
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = uint8_t(10 * (i + 1));
    setMatrix(kIdentity4);
    const Bytes out = convert(w, h, 1, 0, true, m);
    const auto at = [&](int x, int y, int c) { return int(out[(size_t(y) * w + x) * 3 + c]); };  // c: 0 b, 1 g, 2 r
    const auto v = [&](int x, int y) { return int(m[size_t(y) * w + x]); };
    // Green pixel (1, 1) inside: red from above and below, blue from left and right.
    EXPECT_EQ(at(1, 1, 1), v(1, 1));
    EXPECT_EQ(at(1, 1, 2), (v(1, 0) + v(1, 2)) / 2);
    EXPECT_EQ(at(1, 1, 0), (v(0, 1) + v(2, 1)) / 2);
    // Blue pixel (2, 1): green from the four sides, red from the four corners.
    EXPECT_EQ(at(2, 1, 1), (v(2, 0) + v(2, 2) + v(1, 1) + v(3, 1)) / 4);
    EXPECT_EQ(at(2, 1, 2), (v(1, 0) + v(3, 0) + v(1, 2) + v(3, 2)) / 4);
    // Corner red (3, 0): green from its two sides, blue from its one corner.
    EXPECT_EQ(at(3, 0, 1), (v(2, 0) + v(3, 1)) / 2);
    EXPECT_EQ(at(3, 0, 0), v(2, 1));
    // Phase 1 exchanges red and blue.
    const Bytes swapped = convert(w, h, 1, 1, true, m);
    EXPECT_EQ(int(swapped[(1 * w + 2) * 3 + 2]), v(2, 1));

    // Smoothing: (24 c + sum of 8) >> 5 inside, the border as it is.
    Bytes flat(5 * 5, 0);
    flat[12] = 200;  // a green pixel in the middle
    const Bytes raw = convert(5, 5, 1, 0, true, flat);
    const Bytes smooth = convert(5, 5, 1, 0, false, flat);
    EXPECT_EQ(int(raw[12 * 3 + 1]), 200);
    // Green plane: 800 at the middle, 200 at its four sides (their four-sample sums).
    EXPECT_EQ(int(smooth[12 * 3 + 1]), ((24 * 800 + 4 * 200) >> 5) / 4);
    EXPECT_EQ(int(smooth[(1 * 5 + 1) * 3 + 1]), ((24 * 0 + 200 + 200 + 800) >> 5) / 4);
    EXPECT_EQ(smooth[0 * 3 + 1], raw[0 * 3 + 1]);

    // Negative results become 0, large ones 255, NaN 0.
    const Matrix clamps = {{{-4, 0, 0}, {40, 0, 0}, {std::nanf(""), 0, 0}}};
    setMatrix(clamps);
    const Bytes c = convert(3, 3, 1, 0, true, Bytes(9, 100));
    for (size_t p = 0; p < 9; ++p) {
        EXPECT_EQ(c[p * 3 + 2], 0);
        EXPECT_EQ(c[p * 3 + 1], 255);
        EXPECT_EQ(c[p * 3 + 0], 0);
    }
}

TEST(ColorLib, SimdEqualsScalarOnOddSizes)
{
    std::mt19937 rng(7);
    const Matrix m = {{{1.19146f, 0.0174955f, 0.563027f}, {-1.83459f, 6.4276f, -1.79333f}, {-1.20723f, -3.78821f, 14.8056f}}};
    setMatrix(m);
    for (int w : {1, 2, 3, 7, 9, 17, 33, 61}) {
        for (int h : {1, 2, 5, 70}) {
            Bytes mosaic(size_t(w) * h);
            for (auto& v : mosaic)
                v = uint8_t(rng());
            for (int phase : {0, 1}) {
                for (bool skip : {true, false}) {
                    const int mode = int(rng() % 8);
                    const Bytes scalar = convert(w, h, mode, phase, skip, mosaic, colorlib::Simd::Off, 1);
                    ASSERT_EQ(convert(w, h, mode, phase, skip, mosaic, colorlib::Simd::Best, 1), scalar) << w << "x" << h;
                    ASSERT_EQ(convert(w, h, mode, phase, skip, mosaic, colorlib::Simd::Best, 0), scalar) << w << "x" << h;
                }
            }
        }
    }
}

TEST(ColorLib, EveryKernelSetEqualsTheScalarReferenceOnRandomFrames)
{
    // Random frames of odd sizes (wide enough for the 16-pixel kernels and their tails, tall
    // enough for several bands of rows) through random matrices, with values that clamp both ways;
    // the last rounds through matrices whose sums overflow, cancel to NaN or are NaN.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coefficient(-8.0f, 16.0f);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const Matrix extremes[] = {
        {{{inf, -inf, 1}, {nan, 1, 1}, {-inf, 0, 4}}},
        {{{3e38f, 3e38f, -3e38f}, {1e-38f, -1e-39f, 0.0625f}, {-0.0f, 1e30f, -1e30f}}},
    };
    constexpr int kRandomRounds = 24;
    for (int round = 0; round < kRandomRounds + int(std::size(extremes)); ++round) {
        const bool extreme = round >= kRandomRounds;
        const int w = 1 + 2 * int(rng() % 160) + (extreme ? 40 : 0), h = 1 + 2 * int(rng() % 45);
        Matrix m;
        for (auto& row : m)
            for (float& v : row)
                v = coefficient(rng);
        setMatrix(extreme ? extremes[round - kRandomRounds] : m);
        Bytes mosaic(size_t(w) * h);
        for (auto& v : mosaic)
            v = uint8_t(rng());
        const int mode = int(rng() % 9), phase = int(rng() % 2);
        const bool skip = extreme || rng() % 2;
        const Bytes scalar = convert(w, h, mode, phase, skip, mosaic, colorlib::Simd::Off, 1);
        for (colorlib::Simd simd : {colorlib::Simd::Sse2, colorlib::Simd::Avx2, colorlib::Simd::Best}) {
            for (int threads : {1, 0})
                ASSERT_EQ(convert(w, h, mode, phase, skip, mosaic, simd, threads), scalar)
                    << w << "x" << h << " mode " << mode << " phase " << phase << " skip " << skip << " kernels "
                    << int(simd) << " threads " << threads;
        }
    }
}

TEST(ColorLib, PhaseZeroIsOpenCvsBayerGb)
{
    // Pure red at the red sites of phase 0 (even rows, odd columns): both decode it as red.
    const int w = 16, h = 16;
    Bytes mosaic(size_t(w) * h, 0);
    for (int y = 0; y < h; y += 2)
        for (int x = 1; x < w; x += 2)
            mosaic[size_t(y) * w + x] = 255;
    setMatrix(kIdentity4);
    const Bytes ours = convert(w, h, 1, 0, true, mosaic);
    cv::Mat bgr;
    cv::cvtColor(cv::Mat(h, w, CV_8UC1, mosaic.data()), bgr, cv::COLOR_BayerGB2BGR);
    for (int y = 4; y < 12; ++y) {
        for (int x = 4; x < 12; ++x) {
            const uint8_t* p = &ours[(size_t(y) * w + x) * 3];
            const cv::Vec3b q = bgr.at<cv::Vec3b>(y, x);
            EXPECT_EQ(p[2], 255) << x << "," << y;
            EXPECT_EQ(p[0] + p[1], 0);
            EXPECT_EQ(q[2], 255) << x << "," << y;
            EXPECT_EQ(q[0] + q[1], 0);
        }
    }
}
