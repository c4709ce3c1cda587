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
//   _Painted the 8-bit results then drawn onto a window-sized RGB32 surface, as a paint does: the
//            expansion to 32 bits that the library's grey image leaves to the drawing is counted
//            too. (Qt draws an RGB32 image of 1280 x 1024 in about 0.14 ms, a grey one in 0.9 ms
//            and an indexed one in 2.9 ms of processor time, so an 8-bit image would make the
//            paint slower, not faster.)
//
// Views (argument): 0 = actual size (1280 x 1024 window), 1 = zoom 2 on the middle of the frame
// (the same window, a quarter of the frame in view), 2 = fitted into an 800 x 640 window.
// Threads: both sides run their row loops on OpenCV's worker threads (ours in bands of rows for
// windows of 64K pixels and more). Plain lines limit both to one thread (cv::setNumThreads(1)),
// "_mt" lines leave both at the library's default (all cores). Before timing, our image is checked
// pixel by pixel against the library's (INTER_NEAREST_EXACT samples pixel centres as we do).
// Items/s are frames per second.
#include "DisplayFrames.h"

#include "video/FramePipeline.h"

#include "platform/avi/BitmapInfo.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace benchframes;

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

// What the window's paint adds: the image drawn onto a window-sized RGB32 surface, as the backing
// store takes it; the library's 8-bit grey result is drawn as a grey image. One thread of ours; Qt
// may convert on its own pool, so the processor time counted is the whole process's.
void oursPainted(benchmark::State& state)
{
    const View& v = kViews[state.range(0)];
    verify(false, v);
    const std::vector<uint8_t>& frame = frames().grey;
    const DisplaySettings s = settings();
    const int before = cv::getNumThreads();
    cv::setNumThreads(1);
    FramePipeline pipe;
    QImage window(v.client, QImage::Format_RGB32);
    for (auto _ : state) {
        if (!pipe.Render(frame.data(), frame.size(), s, v.client, v.dest))
            state.SkipWithError("render failed");
        QPainter painter(&window);
        painter.drawImage(0, 0, pipe.Image());
        painter.end();
        benchmark::DoNotOptimize(window.constBits());
    }
    cv::setNumThreads(before);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(v.name);
}

void openCvPainted(benchmark::State& state)
{
    const View& v = kViews[state.range(0)];
    const int before = cv::getNumThreads();
    cv::setNumThreads(1);
    cv::Mat mapped, shown;
    QImage window(v.client, QImage::Format_RGB32);
    for (auto _ : state) {
        openCvRender(false, v, mapped, shown, cv::INTER_NEAREST);
        const QImage grey(shown.data, shown.cols, shown.rows, int(shown.step), QImage::Format_Grayscale8);
        QPainter painter(&window);
        painter.drawImage(0, 0, grey);  // the three views leave no margins to fill
        painter.end();
        benchmark::DoNotOptimize(window.constBits());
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
void BM_Ours_Grey8Lut_Painted(benchmark::State& state) { oursPainted(state); }
void BM_OpenCv_Grey8Lut_Painted(benchmark::State& state) { openCvPainted(state); }
BENCHMARK(BM_Ours_Grey8Lut_Painted)->DenseRange(0, 2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Grey8Lut_Painted)->DenseRange(0, 2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_Grey8Lut_mt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Grey8Lut_mt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_Bgr24Lut)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Bgr24Lut)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_Bgr24Lut_mt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_Bgr24Lut_mt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
