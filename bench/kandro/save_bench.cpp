// A recording of 1,000 frames of 640 x 478 from the emulated camera's memory, processed and
// written to a RAW file, against a plain buffered write of the same bytes (the target: the save
// takes at most 1 / 0.8 of the plain write once the readout pauses are left out, which virtual time
// does; the plain write is timed as well with the flush to disk the save's commit makes). Also one tick of the live picture: grab, process, image.
#include "kandro/Kandro.h"
#include "kandro/LiveThread.h"
#include "kandro/SaveRecording.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"
#include "video/CameraMemoryStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

#include <unistd.h>

using namespace kandro;

namespace {

constexpr int kFrames = 1000;

// A camera that has recorded more than kFrames frames and stopped on its trigger.
struct Recorded {
    QTemporaryDir dir;
    std::unique_ptr<CKandro> camera;
    int width = 0, height = 0, first = 0, count = 0;
    bool colour;

    explicit Recorded(bool colourCamera) : colour(colourCamera)
    {
        sorncam::Control& emu = SornEmulator();
        camera.reset();
        VANTDisconnect();
        emu.resetAll();
        emu.useVirtualClock(true);
        sorncam::CameraSpec spec;
        if (colour)
            spec.modelWords[1] = 0x02800021;
        emu.addCamera(spec);
        const QString xml = dir.filePath("sorn.xml");
        QFile f(xml);
        f.open(QIODevice::WriteOnly);
        f.write("<sorn/>");
        f.close();
        VANTLoadConfigFile(xml.toLocal8Bit().constData());
        camera = std::make_unique<CKandro>();
        camera->Connect(nullptr);
        camera->Initialize(0);
        camera->SetRecordRate(250);
        camera->SetTriggerPosition(1, 100, -1);
        int live = 0;
        camera->SetMode(kModeRecord, 0, 0, &live);
        emu.advanceMs(5000);  // 1,250 frames
        camera->Trigger();
        emu.advanceMs(100);
        for (int i = 0; i < 200 && camera->triggerState() != 1; ++i)
            QThread::msleep(10);
        camera->SetMode(kModePlayback, 0, 0, nullptr);
        camera->GetFrameCount(&count);
        camera->GetFirstFrame(&first);
        camera->GetImageSize(&width, &height);
    }
    ~Recorded()
    {
        camera.reset();
        VANTDisconnect();
        SornEmulator().resetAll();
    }
};

void BM_SaveRecording(benchmark::State& state)
{
    Recorded rec(state.range(0) != 0);
    if (rec.count < kFrames) {
        state.SkipWithError("the recording is too short");
        return;
    }
    const int start = rec.count - kFrames;
    const QString path = rec.dir.filePath("bench.raw");
    for (auto _ : state) {
        auto link = MakeCameraMemoryLink(rec.camera.get(), start, 250, rec.width, rec.height, rec.colour, kFrames);
        avi::IAVIStream* stream = CreateLiveCameraMemoryStream(link, kFrames, 250, rec.width, rec.height, rec.colour);
        SaveJob job;
        job.path = path;
        job.type = kSaveRaw;
        job.stream = stream;
        job.rate = 250;
        if (WriteRecording(job, {}) != SaveOutcome::Saved)
            state.SkipWithError("the save failed");
        stream->Release();
    }
    const qint64 expected = 72 + qint64(kFrames) * rec.width * rec.height * (rec.colour ? 3 : 1);
    state.counters["frames_lost_or_doubled"] = double(QFile(path).size() - expected);
    state.SetBytesProcessed(int64_t(state.iterations()) * (expected - 72));
}

// The device's own pace, the other floor of a save: the same frames read out of the camera's
// memory one after another (it reads out one at a time), neither processed nor written. A save
// can at best take the longer of this and the synced plain write.
void BM_DeviceReadout(benchmark::State& state)
{
    Recorded rec(state.range(0) != 0);
    if (rec.count < kFrames) {
        state.SkipWithError("the recording is too short");
        return;
    }
    const long start = long(-rec.first) + (rec.count - kFrames);
    std::vector<unsigned char> raw(std::size_t(CKandro::kBufferBytes));
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i)
            if (VANTGetFrame(start + i, raw.data()) != VANT_OK) {
                state.SkipWithError("a frame was not read out");
                return;
            }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * rec.width * rec.height);
}

// Second argument 1: the bytes are also flushed to the disk before the file is closed, as the
// save's commit does before it renames its file into place (so the file is whole after a crash).
void BM_PlainWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    const int bpp = state.range(0) ? 3 : 1;
    const QByteArray frame(640 * 478 * bpp, 'x');
    const QString path = dir.filePath("plain.raw");
    for (auto _ : state) {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < kFrames; ++i)
            out.write(frame);
        if (state.range(1)) {
            out.flush();
            ::fdatasync(out.handle());
        }
        out.close();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * frame.size());
}

// One tick of the live loop without its wait: the share of a core is this time over the 200 ms
// period.
void BM_LiveTick(benchmark::State& state)
{
    Recorded rec(state.range(0) != 0);
    rec.camera->SetMode(kModeLive, 0, 0, nullptr);
    rec.camera->EndLiveThread();  // the benchmark takes the ticks itself
    int size = 0;
    rec.camera->GetLiveFrame(&size, nullptr);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
    for (auto _ : state) {
        SornEmulator().advanceMs(20);  // a new frame to grab
        if (rec.camera->GetLiveFrame(&size, buffer.data()) != 0) {
            state.SkipWithError("no live frame");
            break;
        }
        QImage image = LiveFrameImage(buffer.data(), rec.width, rec.height, rec.colour ? 24 : 8);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_SaveRecording)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeviceReadout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWrite)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LiveTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
