// Step Back against Step Forward through one long group of a compressed AVI: 250 frames of
// 1280x720 H.264 with B-frames in one group (x264's default group length), as a camera or a phone
// writes them. Each iteration opens a frame getter and walks the whole group one frame a click,
// forwards from frame 0 or backwards from frame 249; the figure is the time per click. The goal is
// Step Back within 1.5x of Step Forward. held_MB: the heap the walk left in use (the pictures the
// getter holds), measured while the getter is still open; worst_click_ms: the slowest click.
//
// The file is written once per run with the ffmpeg program in a temporary folder; before timing,
// both walks are checked to hand out the same picture at a sample of frames.
#include "platform/avi/AviFile.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <filesystem>
#include <unistd.h>

using namespace avi;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 250;

// Heap bytes in use, in MB: what a getter holds shows while it is open, whatever the allocator
// keeps of what was freed before.
double heapMb()
{
    const struct mallinfo2 m = ::mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1 << 20);
}

struct GroupFile {
    GroupFile()
    {
        dir = std::filesystem::temp_directory_path() / ("stepback_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = QString::fromStdString((dir / "group.avi").string());
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        QProcess p;
        p.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=25").arg(kWidth).arg(kHeight),
                         "-frames:v", QString::number(kFrames), "-c:v", "libx264", "-preset", "fast", "-bf", "3", "-g",
                         "250", "-sc_threshold", "0", "-pix_fmt", "yuv420p", path});
        ok = !ffmpeg.isEmpty() && p.waitForFinished(600000) && p.exitCode() == 0;
    }
    ~GroupFile() { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    QString path;
    bool ok = false;
};

const GroupFile& groupFile()
{
    static GroupFile file;
    return file;
}

QByteArray md5(const void* frame)
{
    const auto* p = static_cast<const char*>(frame);
    return QCryptographicHash::hash(QByteArrayView(p, 40 + qsizetype(kWidth) * 3 * kHeight), QCryptographicHash::Md5);
}

// Walks the group a frame a click; the pictures of the sample frames into sums.
void walk(benchmark::State& state, bool back)
{
    const GroupFile& file = groupFile();
    if (!file.ok) {
        state.SkipWithError("ffmpeg with libx264 is needed to write the file");
        return;
    }
    PAVISTREAM s = nullptr;
    if (AVIStreamOpenFromFile(&s, file.path, streamtypeVIDEO, 0, OF_READ, nullptr) != AVIERR_OK
        || AVIStreamLength(s) != kFrames || s->FindSample(kFrames - 1, FIND_PREV | FIND_KEY) != 0) {
        state.SkipWithError("the file is not one group of 250 frames");
        AVIStreamRelease(s);
        return;
    }
    // The same pictures either way.
    QByteArray sums[2];
    for (int dir = 0; dir < 2; ++dir) {
        PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
        for (int k : dir ? std::vector<int>{kFrames - 1, kFrames - 2, 3} : std::vector<int>{3, kFrames - 2, kFrames - 1})
            if (const void* p = AVIStreamGetFrame(g, k))
                sums[dir] += md5(p);
        AVIStreamGetFrameClose(g);
    }
    if (sums[0].size() != 3 * 16 || sums[0] != sums[1].mid(32, 16) + sums[1].mid(16, 16) + sums[1].left(16)) {
        state.SkipWithError("the walks hand out different pictures");
        AVIStreamRelease(s);
        return;
    }
    double held = 0, worst = 0, total = 0;
    int64_t clicks = 0;
    for (auto _ : state) {
        const double before = heapMb();
        PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
        for (int i = 0; i < kFrames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(AVIStreamGetFrame(g, back ? kFrames - 1 - i : i));
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, ms);
            total += ms;
            ++clicks;
        }
        held = std::max(held, heapMb() - before);
        AVIStreamGetFrameClose(g);
    }
    AVIStreamRelease(s);
    state.counters["ms_per_click"] = clicks ? total / double(clicks) : 0;
    state.counters["worst_click_ms"] = worst;
    state.counters["held_MB"] = held;
}

void BM_StepForward(benchmark::State& state) { walk(state, false); }
void BM_StepBack(benchmark::State& state) { walk(state, true); }

} // namespace

BENCHMARK(BM_StepForward)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_StepBack)->Unit(benchmark::kMillisecond)->MinTime(0.5);
