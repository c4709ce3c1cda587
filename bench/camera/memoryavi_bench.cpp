// A recording in camera memory saved as an AVI (the camera's read-out through the camera window,
// the memory stream and the AVI writer), against a plain buffered write of the same bytes from
// memory. 64 frames of 1280 x 1024 at 8 bits, written to a temporary folder.
//
//   MemoryToAvi        read each frame out of the emulated camera and write it to an AVI
//   AutomaticSave      the automatic download's save of the recording (straight from camera
//                      memory, as the cycle saves each recording; target >= 0.8x the baseline).
//                      The save is on disk when it returns (the cycle records over the memory
//                      next), so the disk's own speed bounds it: compare with the synced write
//   BufferedWrite      fwrite the same number of bytes from one filled buffer (the baseline),
//                      plain, and synced to the disk as the saves are before they count as done
// Every file is removed between runs outside the timing, so no run pays for dropping the last.
#include "bench/camera/BenchSession.h"
#include "camera/AutoDownloadCycle.h"
#include "tests/common/camera/CameraMemorySaver.h"
#include "camera/CameraDoc.h"
#include "camera/CameraPlaybackLink.h"
#include "camera/CameraRig.h"
#include "camera/CameraView.h"
#include "emulators/bench/EmulatedBench.h"
#include "platform/avi/AviFile.h"
#include "platform/avi/BitmapInfo.h"
#include "tests/common/FakeFrameLink.h"
#include "tests/common/camera/OpenCameraView.h"
#include "video/CameraMemoryStream.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 1024, kFrames = 64, kRate = 1000;

class StepClock : public Clock {
public:
    int64_t steadyNs() const override { return m_ns.load(); }
    QDateTime localNow() const override { return QDateTime(QDate(2000, 1, 1), QTime(0, 0)); }
    void advanceFrames(int frames) { m_ns += int64_t(frames) * 1000000000 / kRate + 1000; }

private:
    std::atomic<int64_t> m_ns{1000};
};

// One camera window whose camera holds a finished recording of kFrames frames.
struct Recorded {
    QTemporaryDir dir;
    StepClock clock;
    std::shared_ptr<emu::EmulatedBench> bench = std::make_shared<emu::EmulatedBench>(emu::BenchSettings{}, clock);
    CCameraRig rig{bench, clock, dir.path()};
    FakeFrameLink link;
    BenchSession session{link};
    CCameraDoc doc;
    std::unique_ptr<CCameraView> view;
    std::shared_ptr<CCameraPlaybackLink> memory;

    Recorded()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        bench->Configure(QStringLiteral("board"));
        view = OpenCameraView(link, session.session, rig, doc, {0, 2, 0, QStringLiteral("Bench"), 0});
        view->recorder()->SetRecordRate(kRate);
        view->SetImageSize(kWidth, kHeight);
        view->FitWindowToImage(true);
        view->recorder()->device()->SetMaxFrames(kFrames);
        view->StartRecording();
        clock.advanceFrames(2 * kFrames);
        view->setManualStop(true);
        view->StopRecording();
        memory = std::make_shared<CCameraPlaybackLink>(
            view->recorder(), CCameraPlaybackLink::Recording{-1, -1, kFrames, kFrames, kRate, QSize(kWidth, kHeight), false});
    }
    ~Recorded() { view->OnDestroy(); }
};

void MemoryToAvi(benchmark::State& state)
{
    Recorded recorded;
    const QString path = recorded.dir.filePath("memory.avi");
    avi::IAVIStream* source = CreateLiveCameraMemoryStream(recorded.memory, kFrames, kRate, kWidth, kHeight, false);
    // The AVI takes the memory stream's own format.
    int32_t formatSize = 0;
    source->ReadFormat(0, nullptr, &formatSize);
    std::vector<uint8_t> format(size_t(std::max(formatSize, 0)));
    source->ReadFormat(0, format.data(), &formatSize);
    std::vector<uint8_t> frame(size_t(dibformat::strideBytes(kWidth, 8) * kHeight));
    for (auto _ : state) {
        avi::PAVIFILE file = nullptr;
        avi::PAVISTREAM stream = nullptr;
        avi::AVISTREAMINFO info;
        info.fccType = avi::streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = kRate;
        info.rcFrame = {0, 0, kWidth, kHeight};
        if (avi::AVIFileOpen(&file, path, avi::OF_CREATE | avi::OF_WRITE, nullptr) != avi::AVIERR_OK ||
            avi::AVIFileCreateStream(file, &stream, &info) != avi::AVIERR_OK ||
            avi::AVIStreamSetFormat(stream, 0, format.data(), int32_t(format.size())) !=
                avi::AVIERR_OK) {
            state.SkipWithError("cannot write the AVI");
            break;
        }
        for (int k = 0; k < kFrames; ++k) {
            if (source->Read(k, 1, frame.data(), int32_t(frame.size()), nullptr, nullptr) != avi::AVIERR_OK ||
                avi::AVIStreamWrite(stream, k, 1, frame.data(), int32_t(frame.size()), avi::AVIIF_KEYFRAME, nullptr,
                                    nullptr) != avi::AVIERR_OK) {
                state.SkipWithError("read or write failed");
                break;
            }
        }
        avi::AVIStreamRelease(stream);
        avi::AVIFileRelease(file);
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(frame.size()));
    avi::AVIStreamRelease(source);
}

// Digests of each frame of the camera's memory and of the saved AVI's stream; empty when unreadable.
std::vector<QByteArray> CameraDigests(CCameraAbstract& camera)
{
    std::vector<QByteArray> digests;
    int bytes = 0;
    camera.GetFrame(0, &bytes, nullptr);
    QByteArray frame(bytes, '\0');
    for (int k = 0; k < kFrames; ++k) {
        int n = bytes;
        if (camera.GetFrame(k, &n, frame.data()) != kCameraOk)
            return {};
        digests.push_back(QCryptographicHash::hash(frame, QCryptographicHash::Md5));
    }
    return digests;
}

std::vector<QByteArray> AviDigests(const QString& path)
{
    std::vector<QByteArray> digests;
    avi::PAVIFILE file = nullptr;
    avi::PAVISTREAM stream = nullptr;
    if (avi::AVIFileOpen(&file, path, avi::OF_READ, nullptr) != avi::AVIERR_OK)
        return {};
    if (avi::AVIFileGetStream(file, &stream, avi::streamtypeVIDEO, 0) == avi::AVIERR_OK) {
        QByteArray frame(dibformat::strideBytes(kWidth, 8) * kHeight, '\0');
        for (int k = 0; k < kFrames; ++k) {
            int32_t got = 0;
            if (avi::AVIStreamRead(stream, k, 1, frame.data(), int32_t(frame.size()), &got, nullptr) != avi::AVIERR_OK ||
                got != frame.size()) {
                digests.clear();
                break;
            }
            digests.push_back(QCryptographicHash::hash(frame, QCryptographicHash::Md5));
        }
        avi::AVIStreamRelease(stream);
    }
    avi::AVIFileRelease(file);
    return digests;
}

void AutomaticSave(benchmark::State& state)
{
    Recorded recorded;
    CCameraMemorySaver saver(&recorded.link);
    const QString base = recorded.dir.filePath("run_cam0-1");
    // Speed counts only for a save that holds every frame as the camera has it.
    if (saver.saveRecording(*recorded.view, recorded.dir.path(), base, false, 0, 0, false) != 1 ||
        AviDigests(base + QStringLiteral(".avi")) != CameraDigests(*recorded.view->recorder()->device()) ||
        !QFile::remove(base + QStringLiteral(".avi"))) {
        state.SkipWithError("the saved frames differ from the camera's");
        return;
    }
    for (auto _ : state) {
        if (saver.saveRecording(*recorded.view, recorded.dir.path(), base, false, 0, 0, false) != 1) {
            state.SkipWithError("the save failed");
            break;
        }
        // Each save writes a new file, as the cycle does; the last one's removal is not timed.
        state.PauseTiming();
        QFile::remove(base + QStringLiteral(".avi"));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * dibformat::strideBytes(kWidth, 8) * kHeight);
}

// sync: the file is flushed to the disk before it counts as written, as a saved recording is.
void BufferedWrite(benchmark::State& state, bool sync)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("plain.bin").toLocal8Bit();
    std::vector<uint8_t> frame(size_t(dibformat::strideBytes(kWidth, 8) * kHeight));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 7);
    for (auto _ : state) {
        FILE* f = std::fopen(path.constData(), "wb");
        if (!f) {
            state.SkipWithError("cannot write");
            break;
        }
        for (int k = 0; k < kFrames; ++k)
            std::fwrite(frame.data(), 1, frame.size(), f);
        std::fflush(f);
        if (sync)
            fdatasync(fileno(f));
        std::fclose(f);
        state.PauseTiming();
        std::remove(path.constData());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(frame.size()));
}

} // namespace

BENCHMARK(MemoryToAvi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AutomaticSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BufferedWrite, plain, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BufferedWrite, synced, true)->Unit(benchmark::kMillisecond)->UseRealTime();
