// VANTProcessImage on a 640 x 478 frame, stage by stage and as the camera program runs it, against
// OpenCV doing the same (subtract; mean and convertScaleAbs; LUT; Bayer conversion and a 3x3
// transform; flip). Also the heap allocations per call, which must be none.
#include "sorn/Processing.h"
#include "sorn/Sorn.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Each call to the replacement operator new at the end of the file adds one here, so the
// difference between two reads, divided by the iterations, gives allocs_per_call.
std::atomic<std::int64_t> g_allocations{0};

constexpr int kW = 640, kH = 478;

// The buffers are shared by both sides: one 8-bit frame, a dark frame of sorn::kDarkFrameBytes, a
// 256-entry gamma table and an output with room for 4 bytes per pixel.
struct Frames {
    std::vector<unsigned char> source, dark, gamma, output;
    int matrix[3][3] = {{167, -30, 0}, {-20, 139, -21}, {-35, -30, 290}};
    Frames() : source(kW * kH), dark(sorn::kDarkFrameBytes), gamma(256), output(kW * kH * 4)
    {
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
        for (std::size_t i = 0; i < dark.size(); ++i)
            dark[i] = static_cast<unsigned char>(i % 7);
        sorn::buildGammaTable(gamma.data(), 18);
    }
};

// The frames are built once, on first use, so both benchmarks and every stage work on the same
// bytes.
Frames& frames()
{
    static Frames f;
    return f;
}

enum Stage { Dark, Normalise, Gamma, Colour, Mirror, Flip, Camera };
// The entries are indexed by Stage, so their order must follow the enum.
constexpr unsigned kFlags[] = {0x001, 0x002, 0x004, 0x050, 0x008, 0x100, 0x03F};

void Sorn(benchmark::State& state)
{
    Frames& f = frames();
    const unsigned flags = kFlags[state.range(0)];
    // This count is read after frames() has run, so building the frames is never counted as a
    // per-call allocation.
    const std::int64_t before = g_allocations.load();
    for (auto _ : state) {
        VANTProcessImage(f.source.data(), 0, 1, kW, kH, f.dark.data(), f.gamma.data(), f.output.data(), flags, f.matrix);
        benchmark::DoNotOptimize(f.output.data());
    }
    state.counters["allocs_per_call"] = double(g_allocations.load() - before) / double(state.iterations());
}

void OpenCv(benchmark::State& state)
{
    Frames& f = frames();
    const cv::Mat source(kH, kW, CV_8UC1, f.source.data());
    // The dark buffer is viewed as 640 x 480, and rows 1 to 478 are the area subtracted, without a
    // copy; this needs kDarkFrameBytes of at least 640 x 480.
    const cv::Mat dark = cv::Mat(480, 640, CV_8UC1, f.dark.data())(cv::Rect(0, 1, kW, kH));
    const cv::Mat lut(1, 256, CV_8UC1, f.gamma.data());
    cv::Matx33f m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = float(f.matrix[r][c]) / 64.0f;
    // The destinations are made before the loop, so the timed calls write into matching Mats
    // instead of allocating.
    cv::Mat grey(kH, kW, CV_8UC1), bgr(kH, kW, CV_8UC3), out(kH, kW, CV_8UC3), bgra(kH, kW, CV_8UC4);
    const Stage stage = Stage(state.range(0));
    for (auto _ : state) {
        switch (stage) {
        case Dark: cv::subtract(source, dark, grey); break;
        case Normalise: {
            const double mean = cv::mean(source)[0];
            // The denominator is floored at 1. With a mean of 127.5 the scale is 2, and with any
            // mean of 254 or more it is 255.
            cv::convertScaleAbs(source, grey, 255.0 / std::max(1.0, 255.0 - mean));
            break;
        }
        case Gamma: cv::LUT(source, lut, grey); break;
        case Colour:
            cv::cvtColor(source, bgr, cv::COLOR_BayerBG2BGR);
            cv::transform(bgr, out, m);
            break;
        case Mirror: cv::flip(source, grey, 1); break;
        case Flip: cv::flip(source, grey, 0); break;
        // The camera chain writes grey and out in place, so the whole chain needs only the four
        // Mats made above.
        case Camera: {
            cv::subtract(source, dark, grey);
            const double mean = cv::mean(grey)[0];
            cv::convertScaleAbs(grey, grey, 255.0 / std::max(1.0, 255.0 - mean));
            cv::LUT(grey, lut, grey);
            cv::cvtColor(grey, bgr, cv::COLOR_BayerBG2BGR);
            cv::transform(bgr, out, m);
            // Flip code 1 mirrors left to right, while code 0 at the Flip stage turns the image
            // upside down.
            cv::flip(out, out, 1);
            cv::cvtColor(out, bgra, cv::COLOR_BGR2BGRA);
            break;
        }
        }
        benchmark::ClobberMemory();
    }
}

void Stages(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"stage"})->Unit(benchmark::kMicrosecond);
    // Each stage from Dark to Camera becomes one argument, so a Sorn run and an OpenCv run line up
    // for each value of stage.
    for (int s = Dark; s <= Camera; ++s)
        b->Arg(s);
}

}  // namespace

// stage: 0 dark, 1 normalise, 2 gamma, 3 colour (mosaic + matrix, 3 bytes), 4 mirror, 5 flip,
// 6 the camera program's colour frame (flags 63: all of them, 4-byte output).
BENCHMARK(Sorn)->Apply(Stages);
BENCHMARK(OpenCv)->Apply(Stages);

// A request for zero bytes asks malloc for one byte, and a failure throws instead of returning
// null.
void* operator new(std::size_t n)
{
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Both delete forms hand memory to free, matching the malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
