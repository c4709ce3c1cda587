// The frame copy of a 640 x 478 frame, grey and colour, flipped and turned, against OpenCV's flip
// and rotate of the same frame (the target is at most 1 / 0.8 of OpenCV's time).
#include "kandro/Kandro.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <vector>

using namespace kandro;

namespace {

constexpr int kW = 640, kH = 478;

class PlainCamera : public CKandro {
public:
    PlainCamera() { m_baseFlipV = 0; }
};

std::vector<unsigned char> frame(int bpp)
{
    std::vector<unsigned char> f(std::size_t(kW) * kH * bpp);
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = static_cast<unsigned char>(i * 7);
    return f;
}

// Arguments: bytes per pixel, flipA, flipB, rotation.
void BM_CopyFrame(benchmark::State& state)
{
    const int bpp = int(state.range(0));
    PlainCamera camera;
    const auto src = frame(bpp);
    std::vector<unsigned char> dst(std::size_t(kW + 4) * (kH + 4) * bpp);
    for (auto _ : state) {
        camera.CopyFrame(kW, kH, bpp * 8, 0, int(state.range(1)), int(state.range(2)), int(state.range(3)), src.data(),
                         dst.data());
        benchmark::DoNotOptimize(dst.data());
    }
}

// The same with OpenCV: flip code 1 horizontal, 0 vertical; rotation 1 = counter-clockwise.
void BM_OpenCv(benchmark::State& state)
{
    const int bpp = int(state.range(0));
    auto src = frame(bpp);
    const cv::Mat in(kH, kW, bpp == 3 ? CV_8UC3 : CV_8UC1, src.data());
    cv::Mat out;
    for (auto _ : state) {
        if (state.range(3) == 1)
            cv::rotate(in, out, cv::ROTATE_90_COUNTERCLOCKWISE);
        else if (state.range(1) && state.range(2))
            cv::flip(in, out, -1);
        else if (state.range(1))
            cv::flip(in, out, 1);
        else
            cv::flip(in, out, 0);
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

BENCHMARK(BM_CopyFrame)->Args({1, 0, 1, 0})->Args({3, 0, 1, 0})->Args({1, 1, 0, 0})->Args({3, 1, 0, 0})
    ->Args({1, 0, 0, 1})->Args({3, 0, 0, 1});
BENCHMARK(BM_OpenCv)->Args({1, 0, 1, 0})->Args({3, 0, 1, 0})->Args({1, 1, 0, 0})->Args({3, 1, 0, 0})
    ->Args({1, 0, 0, 1})->Args({3, 0, 0, 1});
