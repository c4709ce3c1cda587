// Showing a colour camera's recording: a 1280 x 1024 8-bit Bayer AVI frame read through the
// converting stream (file read, colour conversion without smoothing through the default matrix)
// and drawn by the display pipeline with a non-identity LUT 1 on every channel.
//
//   Ours     ColorConvertStream::Read of the frame, then FramePipeline::Render of it into the
//            window's RGB32 image.
//   OpenCv   the same file read of the mosaic (the plain AVI stream), then cv::cvtColor
//            (COLOR_BayerGB2BGR), cv::LUT over the part in view and cv::resize INTER_NEAREST into
//            the displayed size. The library neither applies a colour matrix nor writes the 4 bytes
//            a window paints; the comparison is of what a user waits for per frame.
//
// Views (argument): 0 = actual size (1280 x 1024 window), 1 = fitted into an 800 x 640 window.
// Plain lines run one thread (cv::setNumThreads(1), the library's conversion on the caller's
// thread), "_mt" lines all cores. Items/s are frames per second.
#include "DisplayFrames.h"

#include "tests/platform/AviTestSupport.h"
#include "platform/avi/AviFile.h"
#include "platform/avi/BitmapInfo.h"
#include "video/ClrFile.h"
#include "video/ColorConvertStream.h"
#include "video/FramePipeline.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <vector>

namespace {

using namespace benchframes;
constexpr int kFrames = 4;

struct View {
    QSize client;
    QRect dest;
    const char* name;
};
const View kViews[] = {
    {{kWidth, kHeight}, {0, 0, kWidth, kHeight}, "actual size"},
    {{800, 640}, {0, 0, 800, 640}, "fit 800x640"},
};

// A Bayer AVI of a few frames and its .clr, written once.
struct Recording {
    QTemporaryDir dir;
    QString avi;
    Recording()
    {
        std::vector<avitest::Bytes> frames;
        for (int i = 0; i < kFrames; ++i) {
            avitest::Bytes f(size_t(kWidth) * kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    f[size_t(y) * kWidth + x] = uint8_t(sample(x + i, y, 0));
            frames.push_back(std::move(f));
        }
        avitest::Bytes grey;
        for (int i = 0; i < 256; ++i)
            grey.insert(grey.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        avi = dir.filePath("bayer.AVI");
        if (avitest::writeAvi(avi, kWidth, kHeight, 8, frames, 30, grey) != avi::AVIERR_OK ||
            !WriteClrFile(dir.filePath("bayer.clr"), colorlib::DefaultMatrix()))
            std::abort();
    }
};

Recording& recording()
{
    static Recording r;
    return r;
}

avi::PAVISTREAM openVideo()
{
    avi::PAVISTREAM s = nullptr;
    if (avi::AVIStreamOpenFromFile(&s, recording().avi, avi::streamtypeVIDEO, 0, avi::OF_READ, nullptr) !=
        avi::AVIERR_OK)
        std::abort();
    return s;
}

void ours(benchmark::State& state, bool mt)
{
    const View& v = kViews[state.range(0)];
    const int before = cv::getNumThreads();
    cv::setNumThreads(mt ? before : 1);
    avi::IAVIStream* source = openVideo();
    auto* stream = static_cast<ColorConvertStream*>(
        CreateColorConvertStream(source, recording().dir.filePath("bayer.clr"), kWidth, kHeight));
    if (!stream)
        std::abort();
    stream->setKernel(mt ? 0 : 1, true);
    // The packed frame the view hands the pipeline: header, then the stream's rows.
    std::vector<uint8_t> packed(40 + size_t(stream->frameBytes()));
    BitmapInfoHeader h;
    h.biWidth = kWidth;
    h.biHeight = kHeight;
    h.biBitCount = 24;
    h.store(packed.data());
    DisplaySettings s;
    s.colorLut = &frames().colourLut;
    FramePipeline pipe;
    int32_t frame = 0;
    for (auto _ : state) {
        if (stream->Read(frame, 1, packed.data() + 40, stream->frameBytes(), nullptr, nullptr) != avi::AVIERR_OK ||
            !pipe.Render(packed.data(), packed.size(), s, v.client, v.dest))
            state.SkipWithError("read or render failed");
        frame = (frame + 1) % kFrames;
        benchmark::DoNotOptimize(pipe.Image().constBits());
    }
    if (!pipe.FrameIsColor())
        state.SkipWithError("not shown in colour");
    stream->Release();
    cv::setNumThreads(before);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(v.name);
}

void openCv(benchmark::State& state, bool mt)
{
    const View& v = kViews[state.range(0)];
    const int before = cv::getNumThreads();
    cv::setNumThreads(mt ? before : 1);
    avi::PAVISTREAM source = openVideo();
    cv::Mat mosaic(kHeight, kWidth, CV_8UC1), bgr, mapped, shown;
    int32_t frame = 0;
    for (auto _ : state) {
        if (source->Read(frame, 1, mosaic.data, int32_t(mosaic.total()), nullptr, nullptr) != avi::AVIERR_OK)
            state.SkipWithError("read failed");
        frame = (frame + 1) % kFrames;
        cv::cvtColor(mosaic, bgr, cv::COLOR_BayerGB2BGR);
        cv::LUT(bgr, frames().lut24, mapped);
        cv::resize(mapped, shown, cv::Size(v.dest.width(), v.dest.height()), 0, 0, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(shown.data);
    }
    avi::AVIStreamRelease(source);
    cv::setNumThreads(before);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(v.name);
}

void BM_Ours_BayerPlay(benchmark::State& s) { ours(s, false); }
void BM_OpenCv_BayerPlay(benchmark::State& s) { openCv(s, false); }
void BM_Ours_BayerPlay_mt(benchmark::State& s) { ours(s, true); }
void BM_OpenCv_BayerPlay_mt(benchmark::State& s) { openCv(s, true); }

}  // namespace

BENCHMARK(BM_Ours_BayerPlay)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_BayerPlay)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_BayerPlay_mt)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCv_BayerPlay_mt)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
