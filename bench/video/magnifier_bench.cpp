// One playback tick of a 1280 x 1024 video with 0, 1 and 8 magnifiers open: the frame read once,
// shown at actual size in its window, and each magnifier's region enlarged into its own window.
//
//   Ours     FramePipeline::Render for the video's window, then FramePipeline::RenderRegion for
//            each magnifier (one pipeline per window, as the program keeps them), all from the same
//            packed frame (header, table, bottom-up rows) to the RGB32 images the windows paint.
//   OpenCv   the same work with the library, per window: cv::LUT over the part shown, then
//            cv::resize with INTER_NEAREST into the window's size. The library writes 1 (grey) or 3
//            (BGR) bytes per pixel where we write the 4 a window can paint directly.
//
// Frames: 8-bit grey with a non-identity LUT 2, and 24-bit with a non-identity LUT 1. The
// magnifiers' regions are spread over the frame, flat and narrow ones included, each window sized
// as the program sizes it for a video shown one to one in a 1200 x 800 main window. Before timing,
// every magnifier image of ours is checked pixel by pixel against the rule: window pixel (x, y)
// shows the region's pixel under its centre. Plain lines run both sides on one thread
// (cv::setNumThreads(1)); "_mt" lines leave both at the library's default. Items/s are ticks per
// second.
#include "DisplayFrames.h"

#include "video/FramePipeline.h"
#include "video/ZoomRegion.h"

#include "platform/avi/BitmapInfo.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace benchframes;

const QSize kRoom(1200, 800);

const QRect kRegions[] = {
    {100, 100, 61, 41}, {400, 200, 101, 75}, {800, 100, 31, 31}, {1000, 600, 121, 81},
    {200, 700, 9, 9},   {600, 500, 201, 3},  {50, 400, 3, 151},  {900, 850, 75, 75},
};

// Each magnifier's client, as the program sizes it.
const std::vector<QSize>& windows()
{
    static const std::vector<QSize> sizes = [] {
        std::vector<QSize> out;
        for (const QRect& r : kRegions)
            out.push_back(zoomregion::MagnifierClientSize(r.size(), 1.0, kRoom));
        return out;
    }();
    return sizes;
}

DisplaySettings settings()
{
    DisplaySettings s;
    s.colorLut = &frames().colourLut;
    s.grayLut = &frames().greyLut;
    return s;
}

const std::vector<uint8_t>& frameOf(bool colour) { return colour ? frames().colour : frames().grey; }

void openCvWindow(bool colour, const cv::Rect& roi, const cv::Size& size, cv::Mat& mapped, cv::Mat& shown)
{
    Frames& f = frames();
    if (colour)
        cv::LUT(f.colourMat(roi), f.lut24, mapped);
    else
        cv::LUT(f.greyMat(roi), f.lut8, mapped);
    cv::resize(mapped, shown, size, 0, 0, cv::INTER_NEAREST);
}

void verify(bool colour)
{
    // Against the rule itself: OpenCV's "exact" nearest neighbour works in 16-bit fixed point and
    // is a source pixel off now and then at strong enlargements.
    Frames& f = frames();
    const std::vector<uint8_t>& frame = frameOf(colour);
    for (size_t m = 0; m < std::size(kRegions); ++m) {
        const QRect& r = kRegions[m];
        const QSize& w = windows()[m];
        FramePipeline pipe;
        if (!pipe.RenderRegion(frame.data(), frame.size(), settings(), w, r))
            std::abort();
        const QImage& img = pipe.Image();
        for (int y = 0; y < w.height(); ++y)
            for (int x = 0; x < w.width(); ++x) {
                const int sx = r.x() + (2 * x + 1) * r.width() / (2 * w.width());
                const int sy = r.y() + (2 * y + 1) * r.height() / (2 * w.height());
                cv::Vec3b want;
                if (colour) {
                    const cv::Vec3b p = f.colourMat.at<cv::Vec3b>(sy, sx);
                    for (int c = 0; c < 3; ++c)
                        want[c] = f.lut24.at<cv::Vec3b>(0, p[c])[c];
                } else {
                    want = cv::Vec3b::all(f.lut8.at<uint8_t>(0, f.greyMat.at<uint8_t>(sy, sx)));
                }
                const QRgb ours = img.pixel(x, y);
                if (cv::Vec3b(uint8_t(qBlue(ours)), uint8_t(qGreen(ours)), uint8_t(qRed(ours))) != want) {
                    std::fprintf(stderr, "%s, magnifier %zu: pixel (%d, %d) is not the region's pixel (%d, %d)\n",
                                 colour ? "24-bit" : "8-bit", m, x, y, sx, sy);
                    std::abort();
                }
            }
    }
}

void ours(benchmark::State& state, bool colour, int threads)
{
    const int count = int(state.range(0));
    verify(colour);
    const std::vector<uint8_t>& frame = frameOf(colour);
    const DisplaySettings s = settings();
    const QSize window(kWidth, kHeight);
    const QRect dest(0, 0, kWidth, kHeight);
    const int before = cv::getNumThreads();
    cv::setNumThreads(threads);
    FramePipeline video;
    std::vector<std::unique_ptr<FramePipeline>> magnifiers;
    for (int m = 0; m < count; ++m)
        magnifiers.push_back(std::make_unique<FramePipeline>());
    for (auto _ : state) {
        bool ok = video.Render(frame.data(), frame.size(), s, window, dest);
        for (int m = 0; m < count; ++m)
            ok = magnifiers[size_t(m)]->RenderRegion(frame.data(), frame.size(), s, windows()[size_t(m)],
                                                     kRegions[m]) &&
                 ok;
        if (!ok)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(video.Image().constBits());
    }
    cv::setNumThreads(before);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(count) + " magnifiers");
}

void openCv(benchmark::State& state, bool colour, int threads)
{
    const int count = int(state.range(0));
    verify(colour);
    const int before = cv::getNumThreads();
    cv::setNumThreads(threads);
    cv::Mat videoMapped, videoShown;
    std::vector<cv::Mat> mapped(static_cast<size_t>(count)), shown(static_cast<size_t>(count));
    for (auto _ : state) {
        openCvWindow(colour, cv::Rect(0, 0, kWidth, kHeight), cv::Size(kWidth, kHeight), videoMapped, videoShown);
        for (int m = 0; m < count; ++m) {
            const QRect& r = kRegions[m];
            const QSize& w = windows()[size_t(m)];
            openCvWindow(colour, cv::Rect(r.x(), r.y(), r.width(), r.height()), cv::Size(w.width(), w.height()),
                         mapped[size_t(m)], shown[size_t(m)]);
        }
        benchmark::DoNotOptimize(videoShown.data);
    }
    cv::setNumThreads(before);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(count) + " magnifiers");
}

void BM_Ours_Grey8Lut(benchmark::State& state) { ours(state, false, 1); }
void BM_OpenCv_Grey8Lut(benchmark::State& state) { openCv(state, false, 1); }
void BM_Ours_Grey8Lut_mt(benchmark::State& state) { ours(state, false, -1); }
void BM_OpenCv_Grey8Lut_mt(benchmark::State& state) { openCv(state, false, -1); }
void BM_Ours_Bgr24Lut(benchmark::State& state) { ours(state, true, 1); }
void BM_OpenCv_Bgr24Lut(benchmark::State& state) { openCv(state, true, 1); }
void BM_Ours_Bgr24Lut_mt(benchmark::State& state) { ours(state, true, -1); }
void BM_OpenCv_Bgr24Lut_mt(benchmark::State& state) { openCv(state, true, -1); }

#define TICK_ARGS ->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Ours_Grey8Lut) TICK_ARGS;
BENCHMARK(BM_OpenCv_Grey8Lut) TICK_ARGS;
BENCHMARK(BM_Ours_Grey8Lut_mt) TICK_ARGS;
BENCHMARK(BM_OpenCv_Grey8Lut_mt) TICK_ARGS;
BENCHMARK(BM_Ours_Bgr24Lut) TICK_ARGS;
BENCHMARK(BM_OpenCv_Bgr24Lut) TICK_ARGS;
BENCHMARK(BM_Ours_Bgr24Lut_mt) TICK_ARGS;
BENCHMARK(BM_OpenCv_Bgr24Lut_mt) TICK_ARGS;

} // namespace

BENCHMARK_MAIN();
