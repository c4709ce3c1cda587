// Reading a 1280 x 1024 frame from a camera's memory through its stream, against a plain memcpy
// of the same bytes. The camera stand-in keeps one stored frame and writes it bottom-up as the
// camera side does (CopyRowsFlipped), so the figures are the stream's cost on top of one copy.
//
//   CameraRead/<bits>        Veloxa stream Read into the caller's buffer
//   CameraGetFrame/<bits>    the view's road: frame-callback stream + frame getter
//   Memcpy/<bits>            memcpy of the frame's bytes (the baseline)
#include "platform/avi/AviFile.h"
#include "tests/common/FakeCameraMemory.h"
#include "video/CameraMemoryStream.h"
#include "video/FrameCallbackStream.h"
#include "video/FrameCipherSettings.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

struct StoredCamera : FakeCameraMemory {
    std::vector<uint8_t> memory;
    int64_t rowBytes = 0;
    explicit StoredCamera(int bits)
    {
        recording.width = kWidth;
        recording.height = kHeight;
        recording.frameCount = 100;
        colour = bits == 24;
        rowBytes = int64_t(kWidth) * bits / 8;
        memory.resize(size_t(rowBytes * kHeight));
        for (size_t i = 0; i < memory.size(); ++i)
            memory[i] = uint8_t(i * 7);
    }
    int64_t readMemoryFrameEx(const MemoryFrameRequest&, void* destination, int64_t bytes) override
    {
        const int64_t stride = dibformat::strideBytes(kWidth, int(rowBytes / kWidth) * 8);
        if (stride * kHeight > bytes)
            return -1;
        CopyRowsFlipped(memory.data(), destination, kHeight, rowBytes, stride);
        return stride * kHeight;
    }
};

avi::IAVIStream* makeStream(const std::shared_ptr<StoredCamera>& cam)
{
    return CreateVeloxaMemoryStream(cam, -1, 100, 500, kWidth, kHeight, cam->colour, 0, nullptr, false, false, 0);
}

void CameraRead(benchmark::State& state)
{
    auto cam = std::make_shared<StoredCamera>(int(state.range(0)));
    avi::IAVIStream* s = makeStream(cam);
    int32_t bytes = 0;
    s->Read(0, 1, nullptr, 0, &bytes, nullptr);
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    int frame = 0;
    for (auto _ : state) {
        if (s->Read(frame, 1, buffer.data(), bytes, nullptr, nullptr) != avi::AVIERR_OK)
            state.SkipWithError("read failed");
        frame = (frame + 1) % 100;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    AVIStreamRelease(s);
}

void CameraGetFrame(benchmark::State& state)
{
    auto cam = std::make_shared<StoredCamera>(int(state.range(0)));
    FrameCipherSettings cipher{};
    avi::IAVIStream* read = CreateFrameCallbackStream(makeStream(cam), 0, &cipher, nullptr, nullptr);
    avi::PGETFRAME getter = AVIStreamGetFrameOpen(read, nullptr);
    int frame = 0;
    for (auto _ : state) {
        void* dib = AVIStreamGetFrame(getter, frame);
        if (!dib)
            state.SkipWithError("no frame");
        benchmark::DoNotOptimize(dib);
        frame = (frame + 1) % 100;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * dibformat::strideBytes(kWidth, int(state.range(0)))
                            * kHeight);
    AVIStreamGetFrameClose(getter);
    AVIStreamRelease(read);
}

void Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t(dibformat::strideBytes(kWidth, int(state.range(0))) * kHeight);
    std::vector<uint8_t> from(bytes, 3), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

} // namespace

BENCHMARK(CameraRead)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(CameraGetFrame)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(Memcpy)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
