// Colour decoding of a 1280 x 1024 mosaic (phase 0, the layout OpenCV calls BayerGB, pinned by
// tests/video/colorlib_test.cpp with a pure-red mosaic).
//
//   Decode / OpenCvBayer       DecodeAndScaleRawFrame at unit scale, and ColorLibMonoToRgb without
//   MonoToRgb                  smoothing, against cv::cvtColor(COLOR_BayerGB2BGR).
//   MonoToRgbSmooth /          ColorLibMonoToRgb with smoothing and matrix, against cvtColor +
//   OpenCvBayerSmoothMatrix    cv::filter2D (3 x 3) + cv::transform (3 x 3 matrix).
// Plain lines run one thread (cv::setNumThreads(1) and the kernels on the caller's thread), "_mt"
// lines all cores. Items/s are frames per second.
#include "video/ColorLib.h"
#include "video/RawFrameDecode.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

constexpr int kW = 1280, kH = 1024;

// Built on the first call only, because the function-local static outlives every benchmark, so all
// of them read the same bytes and none times the fill. For example, pixel (16, 1) gets (48 + 5) ^
// 1 = 52.
const std::vector<uint8_t>& mosaic()
{
    static const std::vector<uint8_t> m = [] {
        std::vector<uint8_t> v(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                v[size_t(y) * kW + x] = uint8_t((x * 3 + y * 5) ^ (x >> 4));
        return v;
    }();
    return m;
}

// The thread count handed to the library's kernels: 0 for the "_mt" lines and 1 for the plain
// ones.
int threadsOf(bool mt) { return mt ? 0 : 1; }

// kind picks what is timed: 0 is DecodeAndScaleRawFrame, 1 is MonoToRgb with true as its fifth
// argument (the unsmoothed line), and 2 is MonoToRgb with false (the smoothing line).
void runOurs(benchmark::State& state, bool mt, int kind)
{
    // Saved so the count can be restored at the end, and a later benchmark in the same run does
    // not start at one thread.
    const int before = cv::getNumThreads();
    cv::setNumThreads(mt ? before : 1);
    std::vector<uint8_t> out(size_t(kW) * kH * 3);
    {
        // Held only for set-up and dropped at the closing brace. Kinds 1 and 2 take a fresh guard
        // in every iteration, so taking the guard is counted in their times.
        colorlib::ColorLibGuard lib;
        lib->SetColorMatrix({});
        lib->setThreads(threadsOf(mt));
    }
    for (auto _ : state) {
        if (kind == 0) {
            // Source and output are both kW x kH, so the decode runs at unit scale.
            DecodeAndScaleRawFrame(mosaic().data(), kH, kW, out.data(), kW, kH, kW, kRawDecodeColour, threadsOf(mt));
        } else {
            colorlib::ColorLibGuard lib;
            lib->MonoToRgb(kW, kH, 0, 0, kind == 1, mosaic().data(), out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Puts the library back to 0 threads after the run, whichever line ran.
    colorlib::ColorLibGuard lib;
    lib->setThreads(0);
    cv::setNumThreads(before);
    state.SetItemsProcessed(state.iterations());
}

void runOpenCv(benchmark::State& state, bool mt, bool smoothMatrix)
{
    const int before = cv::getNumThreads();
    cv::setNumThreads(mt ? before : 1);
    // Wraps the shared mosaic without copying it. The const_cast is needed only because cv::Mat
    // takes a non-const pointer, and cvtColor only reads its source.
    const cv::Mat src(kH, kW, CV_8UC1, const_cast<uint8_t*>(mosaic().data()));
    cv::Mat bgr, smooth, out;
    // The weights add up to 8 + 24 = 32, so dividing by 32 makes them sum to 1 and keeps the
    // overall brightness. The centre pixel keeps 24/32 = 0.75 of its weight.
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, 1, 1, 1, 24, 1, 1, 1, 1) / 32.0f;
    const colorlib::Matrix d = colorlib::DefaultMatrix();
    // Reverses both the rows and the columns of the default matrix, so a matrix indexed in RGB
    // order acts on the BGR pixels that cvtColor produces.
    const cv::Mat m = (cv::Mat_<float>(3, 3) << d[2][2], d[2][1], d[2][0], d[1][2], d[1][1], d[1][0], d[0][2],
                       d[0][1], d[0][0]) / 4.0f;
    for (auto _ : state) {
        cv::cvtColor(src, bgr, cv::COLOR_BayerGB2BGR);
        if (smoothMatrix) {
            cv::filter2D(bgr, smooth, -1, kernel);
            cv::transform(smooth, out, m);
        }
        benchmark::DoNotOptimize(bgr.data);
    }
    cv::setNumThreads(before);
    state.SetItemsProcessed(state.iterations());
}

void BM_Decode(benchmark::State& s) { runOurs(s, false, 0); }
void BM_Decode_mt(benchmark::State& s) { runOurs(s, true, 0); }
void BM_MonoToRgb(benchmark::State& s) { runOurs(s, false, 1); }
void BM_MonoToRgb_mt(benchmark::State& s) { runOurs(s, true, 1); }
void BM_OpenCvBayer(benchmark::State& s) { runOpenCv(s, false, false); }
void BM_OpenCvBayer_mt(benchmark::State& s) { runOpenCv(s, true, false); }
void BM_MonoToRgbSmooth(benchmark::State& s) { runOurs(s, false, 2); }
void BM_MonoToRgbSmooth_mt(benchmark::State& s) { runOurs(s, true, 2); }
void BM_OpenCvBayerSmoothMatrix(benchmark::State& s) { runOpenCv(s, false, true); }
void BM_OpenCvBayerSmoothMatrix_mt(benchmark::State& s) { runOpenCv(s, true, true); }

}  // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonoToRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCvBayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode_mt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonoToRgb_mt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCvBayer_mt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonoToRgbSmooth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCvBayerSmoothMatrix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonoToRgbSmooth_mt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCvBayerSmoothMatrix_mt)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
