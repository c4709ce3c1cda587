// The per-frame display pipeline at 1280 x 1024: a frame through the view's look-up tables and
// nearest-neighbour scaling into the window's image.
//
//   Ours     FramePipeline::Render from the packed frame (header, table, bottom-up rows) to the
//            RGB32 image the window paints: 8-bit grey with a non-identity LUT 2 (contrast and
//            gamma; its palette replaces the frame's table), and 24-bit with a non-identity LUT 1
//            on every channel.
//   OpenCv   the same work with the library: cv::LUT over the part of the frame in view, then
//            cv::resize with INTER_NEAREST into the displayed size (8-bit in, 8-bit grey out; BGR
//            in, BGR out). The library writes 1 or 3 bytes per displayed pixel where we write the
//            4 a window can paint directly.
//
// Views (argument): 0 = actual size (1280 x 1024 window), 1 = zoom 2 on the middle of the frame
// (the same window, a quarter of the frame in view), 2 = fitted into an 800 x 640 window.
// Threads: both sides run their row loops on OpenCV's worker threads (ours in bands of rows for
// windows of 64K pixels and more). Plain lines limit both to one thread (cv::setNumThreads(1)),
// "_mt" lines leave both at the library's default (all cores). Before timing, our image is checked
// pixel by pixel against the library's (INTER_NEAREST_EXACT samples pixel centres as we do).
// Items/s are frames per second.
#include "video/BasicLut.h"
#include "video/FramePipeline.h"

#include "platform/avi/BitmapInfo.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

struct View {
    QSize client;
    QRect dest;
    const char* name;
};
const View kViews[] = {
    {{kWidth, kHeight}, {0, 0, kWidth, kHeight}, "actual size"},
    {{kWidth, kHeight}, {-kWidth / 2, -kHeight / 2, 2 * kWidth, 2 * kHeight}, "zoom 2"},
    {{800, 640}, {0, 0, 800, 640}, "fit 800x640"},
};

uint8_t sample(int x, int y, int c) { return uint8_t((x * (3 + c) + y * 5 + c * 40) ^ (x >> 4)); }

struct Frames {
    Frames()
    {
        grey = make(8);
        colour = make(24);
        CBasicLutParams g;
        g.contrast[0] = 40;
        g.gamma[0] = 1.8;
        greyLut.Build(g, true);
        CBasicLutParams c;
        c.brightness[0] = 12;
        c.gamma[1] = 2.2;
        c.expLog[2] = -30;
        colourLut.Build(c, false);
        // The same tables as OpenCV LUT inputs.
        lut8 = cv::Mat(1, 256, CV_8UC1);
        lut24 = cv::Mat(1, 256, CV_8UC3);
        for (int i = 0; i < 256; ++i) {
            lut8.at<uint8_t>(0, i) = greyLut.Palette()[i].red;
            const RgbQuad& q = colourLut.Palette()[i];
            lut24.at<cv::Vec3b>(0, i) = cv::Vec3b(q.blue, q.green, q.red);
        }
        // Top-down pictures for the library (our frames are bottom-up).
        greyMat = cv::Mat(kHeight, kWidth, CV_8UC1);
        colourMat = cv::Mat(kHeight, kWidth, CV_8UC3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                greyMat.at<uint8_t>(y, x) = sample(x, y, 0);
                colourMat.at<cv::Vec3b>(y, x) = cv::Vec3b(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2));
            }
    }

    static std::vector<uint8_t> make(int bits)
    {
        const int entries = bits == 8 ? 256 : 0;
        const int64_t stride = dibformat::strideBytes(kWidth, bits);
        std::vector<uint8_t> out(size_t(40 + 4 * entries + stride * kHeight));
        BitmapInfoHeader h;
        h.biWidth = kWidth;
        h.biHeight = kHeight;
        h.biBitCount = uint16_t(bits);
        h.biClrUsed = uint32_t(entries);
        h.store(out.data());
        for (int i = 0; i < entries; ++i)
            dibformat::putLe32(out.data() + 40 + 4 * i, uint32_t(i) * 0x010101u);
        uint8_t* bitsStart = out.data() + 40 + 4 * entries;
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = bitsStart + stride * (kHeight - 1 - y);
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < bits / 8; ++c)
                    row[x * (bits / 8) + c] = sample(x, y, c);
        }
        return out;
    }

    std::vector<uint8_t> grey, colour;
    CBasicLUT greyLut, colourLut;
    cv::Mat lut8, lut24, greyMat, colourMat;
};

Frames& frames()
{
    static Frames f;
    return f;
}

// The source rectangle in view and the displayed size, as the library sees them.
void openCvGeometry(const View& v, cv::Rect& roi, cv::Size& size)
{
    const QRect shown = v.dest.intersected(QRect(QPoint(0, 0), v.client));
    const double sx = double(kWidth) / v.dest.width(), sy = double(kHeight) / v.dest.height();
    roi = cv::Rect(int((shown.left() - v.dest.left()) * sx), int((shown.top() - v.dest.top()) * sy),
                   int(shown.width() * sx), int(shown.height() * sy));
    size = cv::Size(shown.width(), shown.height());
}

void openCvRender(bool colour, const View& v, cv::Mat& mapped, cv::Mat& shown, int interpolation)
{
    Frames& f = frames();
    cv::Rect roi;
    cv::Size size;
    openCvGeometry(v, roi, size);
    if (colour)
        cv::LUT(f.colourMat(roi), f.lut24, mapped);
    else
        cv::LUT(f.greyMat(roi), f.lut8, mapped);
    cv::resize(mapped, shown, size, 0, 0, interpolation);
}

DisplaySettings settings()
{
    DisplaySettings s;
    s.colorLut = &frames().colourLut;
    s.grayLut = &frames().greyLut;
    return s;
}

void verify(bool colour, const View& v)
{
    FramePipeline pipe;
    const std::vector<uint8_t>& frame = colour ? frames().colour : frames().grey;
    if (!pipe.Render(frame.data(), frame.size(), settings(), v.client, v.dest))
        std::abort();
    cv::Mat mapped, shown;
    openCvRender(colour, v, mapped, shown, cv::INTER_NEAREST_EXACT);
    const QImage& img = pipe.Image();
    for (int y = 0; y < shown.rows; ++y)
        for (int x = 0; x < shown.cols; ++x) {
            const QRgb ours = img.pixel(x, y);
            const cv::Vec3b bgr(uint8_t(qBlue(ours)), uint8_t(qGreen(ours)), uint8_t(qRed(ours)));
            const bool same = colour ? shown.at<cv::Vec3b>(y, x) == bgr
                                     : bgr == cv::Vec3b::all(shown.at<uint8_t>(y, x));
            if (!same) {
                std::fprintf(stderr, "%s, %s: pixel (%d, %d) differs from the library's\n",
                             colour ? "24-bit" : "8-bit", v.name, x, y);
                std::abort();
            }
        }
}

void ours(benchmark::State& state, bool colour, int threads)
{
    const View& v = kViews[state.range(0)];
    verify(colour, v);
    const std::vector<uint8_t>& frame = colour ? frames().colour : frames().grey;
    const DisplaySettings s = settings();
    const int before = cv::getNumThreads();
    cv::setNumThreads(threads);
    FramePipeline pipe;
    for (auto _ : state) {
        if (!pipe.Render(frame.data(), frame.size(), s, v.client, v.dest))
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(pipe.Image().constBits());
    }
    cv::setNumThreads(before);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(v.name);
}

void openCv(benchmark::State& state, bool colour, int threads)
{
    const View& v = kViews[state.range(0)];
    verify(colour, v);
    const int before = cv::getNumThreads();
    cv::setNumThreads(threads);
    cv::Mat mapped, shown;
    for (auto _ : state) {
        openCvRender(colour, v, mapped, shown, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(shown.data);
    }
    cv::setNumThreads(before);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(v.name);
}

void BM_Ours_Grey8Lut(benchmark::State& state) { ours(state, false, 1); }
void BM_Ours_Grey8Lut_mt(benchmark::State& state) { ours(state, false, -1); }
void BM_OpenCv_Grey8Lut(benchmark::State& state) { openCv(state, false, 1); }
void BM_OpenCv_Grey8Lut_mt(benchmark::State& state) { openCv(state, false, -1); }
void BM_Ours_Bgr24Lut(benchmark::State& state) { ours(state, true, 1); }
void BM_Ours_Bgr24Lut_mt(benchmark::State& state) { ours(state, true, -1); }
void BM_OpenCv_Bgr24Lut(benchmark::State& state) { openCv(state, true, 1); }
void BM_OpenCv_Bgr24Lut_mt(benchmark::State& state) { openCv(state, true, -1); }

BENCHMARK(BM_Ours_Grey8Lut)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Grey8Lut)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_Grey8Lut_mt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Grey8Lut_mt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_Bgr24Lut)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Bgr24Lut)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_Bgr24Lut_mt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Bgr24Lut_mt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
