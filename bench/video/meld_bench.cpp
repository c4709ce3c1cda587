// Building an integrated video of 200 frames of 640 x 480 8-bit (two stamped data bands of the
// large glyphs under each frame) against a plain save of the same frames through the same AVI save.
// Items/s are frames per second.
#include "platform/avi/AviFile.h"
#include "video/FrameSourceStream.h"
#include "video/StampGlyphs.h"
#include "video/StreamBase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 200;

struct Source {
    QTemporaryDir dir;
    // dir is declared before path, so the folder exists by the time path is built from it.
    QString path = dir.filePath(QStringLiteral("source.avi"));
    avi::PAVISTREAM stream = nullptr;

    Source()
    {
        using namespace avi;
        PAVIFILE file = nullptr;
        AVIFileOpen(&file, path, OF_CREATE | OF_WRITE, nullptr);
        AVISTREAMINFO info;
        info.fccType = streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = 1000;
        info.rcFrame = {0, 0, kWidth, kHeight};
        PAVISTREAM raw = nullptr;
        AVIFileCreateStream(file, &raw, &info);
        // Room for a 40-byte header plus 256 palette entries of 4 bytes each, matching the 256
        // passed to putFormat.
        std::vector<uint8_t> format(40 + 1024);
        int32_t formatBytes = int32_t(format.size());
        StreamBase::putFormat(StreamBase::frameHeader(kWidth, kHeight, 8), nullptr, 256, format.data(), &formatBytes);
        AVIStreamSetFormat(raw, 0, format.data(), int32_t(format.size()));
        std::vector<uint8_t> frame(size_t(kWidth) * kHeight);
        for (int k = 0; k < kFrames; ++k) {
            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = uint8_t(i + size_t(k) * 3);
            AVIStreamWrite(raw, k, 1, frame.data(), int32_t(frame.size()), AVIIF_KEYFRAME, nullptr, nullptr);
        }
        AVIStreamRelease(raw);
        AVIFileRelease(file);
        AVIStreamOpenFromFile(&stream, path, streamtypeVIDEO, 0, OF_READ, nullptr);
    }
    ~Source() { avi::AVIStreamRelease(stream); }
};

Source& source()
{
    // Built on first use, which comes before either timed loop, so the source file is written once
    // and shared by both benchmarks.
    static Source s;
    return s;
}

void save(benchmark::State& state, avi::PAVISTREAM stream)
{
    // Every iteration of both benchmarks overwrites the same out.avi in the source's folder.
    const QString out = source().dir.filePath(QStringLiteral("out.avi"));
    const avi::AVICOMPRESSOPTIONS none;
    for (auto _ : state)
        if (avi::AVISave(out, nullptr, {}, 1, stream, &none) != avi::AVIERR_OK)
            state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PlainSave(benchmark::State& state) { save(state, source().stream); }

void BM_IntegratedSave(benchmark::State& state)
{
    constexpr int kBands = 2;
    const int64_t stride = dibformat::strideBytes(kWidth, 8);
    avi::IAVIStream* stream = CreateFrameSourceStream(
        source().stream, kFrames, 0, {1000, 1}, kWidth, kHeight, kBands, kLargeGlyphs.height, 1,
        [stride](int32_t f, uint8_t* buffer, int32_t width) {
            for (int k = 0; k < kBands; ++k) {
                // Band k starts (kBands - 1 - k) glyph heights into the buffer: with two bands,
                // band 0 starts one glyph height in and band 1 starts at the buffer's start.
                const StampTarget band{buffer + int64_t(kBands - 1 - k) * kLargeGlyphs.height * stride, stride, width, 1};
                int x = DrawStampText(band, 0, QStringLiteral("Channel "), kLargeGlyphs);
                // Frame f is labelled f * 0.25 in eight characters with two decimals, so frame 10
                // draws "    2.50 ".
                x = DrawStampText(band, x, QString::asprintf("%8.2f ", f * 0.25), kLargeGlyphs);
                DrawStampText(band, x, QStringLiteral("mV"), kLargeGlyphs);
            }
            return true;
        });
    save(state, stream);
    // The wrapping stream is released only after its save loop has finished.
    avi::AVIStreamRelease(stream);
}

} // namespace

BENCHMARK(BM_PlainSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegratedSave)->Unit(benchmark::kMillisecond);
