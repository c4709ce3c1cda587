// The board camera's driver against the emulated camera straight over the same head: one live tick
// (commands on the board link and time), readout of a recording at 1280 x 1024 and 1280 x 64, the
// processor time a reply wait burns while no reply comes, and live ticks with 2 and 4 boards taking
// turns on the link; the active-area dialog's preview refresh of the live picture.
#include "camera/CameraRig.h"
#include "camera/CameraThreads.h"
#include "tests/common/camera/EmulatedCamera.h"
#include "camera/dialogs/ActiveAreaDlg.h"
#include "camera/dialogs/CameraDialogHost.h"
#include "camera/veloxa/VeloxaCamera.h"
#include "emulators/board/EmulatedBoard.h"
#include "platform/framework/MessageSink.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <new>

// Allocations through operator new while counting is on.
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_allocations{0};

void* operator new(std::size_t n)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class TickClock : public Clock {
public:
    int64_t steadyNs() const override { return m_ns.load(); }
    QDateTime localNow() const override { return {}; }
    void frames(int n, int rate) { m_ns += int64_t(n) * 1000000000 / rate + 1000; }

private:
    std::atomic<int64_t> m_ns{1000000};
};

struct Receiver : QObject {
    fw::OwnedMessageSink sink{this};
};

struct Bench {
    Bench(int cameras, bool board)
        : bench(std::make_shared<emu::EmulatedBench>(emu::BenchSettings{}, clock)), rig(bench, clock, dir.path()), board(board)
    {
        QString list;
        for (int i = 0; i < cameras; ++i)
            list += QStringLiteral("board,");
        bench->Configure(list);
        for (int i = 0; i < cameras; ++i) {
            cams.push_back(board ? rig.CreateCamera(2, i) : CreateEmulatedCamera(rig, *bench, 2, i));
            cams.back()->Connect(receiver.sink.sink());
            cams.back()->Initialize(i);
        }
    }
    int64_t commands()
    {
        int64_t n = 0;
        if (board)
            for (int i = 0; i < bench->boardSystem().count(); ++i)
                n += int64_t(bench->boardSystem().Board(i).Commands().size());
        return n;
    }
    void clearLogs()
    {
        if (board)
            for (int i = 0; i < bench->boardSystem().count(); ++i)
                bench->boardSystem().Board(i).ClearLogs();
    }

    QTemporaryDir dir;
    TickClock clock;
    std::shared_ptr<emu::EmulatedBench> bench;
    CCameraRig rig;
    bool board;
    Receiver receiver;
    std::vector<std::unique_ptr<CCameraAbstract>> cams;
};

void setUpWorker(CCameraLiveThread& live, CCameraAbstract* camera, bool board, Bench& b)
{
    live.SetOwnerWindow(b.receiver.sink.sink());
    live.SetCamera(camera);
    live.SetSyncObject(&b.rig.boardSync());
    if (board) {
        live.SetFrameReadyCallback(&CVeloxaCamera::IsFrameReady);
        live.SetFrameFormatCallback(&CVeloxaCamera::GetFrameFormat);
        live.SetCopyFrameCallback(&CVeloxaCamera::CopyLiveFrame);
    } else {
        live.SetFrameReadyCallback(&CEmulatedCamera::IsFrameReady);
        live.SetFrameFormatCallback(&CEmulatedCamera::GetFrameFormat);
        live.SetCopyFrameCallback(&CEmulatedCamera::CopyLiveFrame);
    }
    live.ChangeDisplay([](LiveDisplay& d) { d.areaWidth = 960; d.areaHeight = 768; });
}

// range(0): 0 direct, 1 through the board; range(1): cameras taking turns.
void LiveTick(benchmark::State& state)
{
    const bool board = state.range(0) != 0;
    const int cameras = int(state.range(1));
    Bench b(cameras, board);
    std::vector<std::unique_ptr<CCameraLiveThread>> workers;
    for (auto& c : b.cams) {
        c->SetMode(kModeLive, 0, 0, 0);
        c->SuspendLiveThread();
        workers.push_back(std::make_unique<CCameraLiveThread>());
        setUpWorker(*workers.back(), c.get(), board, b);
    }
    b.clearLogs();
    int64_t ticks = 0;
    for (auto _ : state) {
        b.clock.frames(1, 60);
        for (auto& w : workers) {
            CountedTicker one(1);
            w->RunInline(one);
            ++ticks;
        }
        state.PauseTiming();
        QCoreApplication::removePostedEvents(&b.receiver);
        state.ResumeTiming();
    }
    int64_t posted = 0, allocations = 0;
    for (auto& w : workers) {
        posted += w->FramesPosted();
        allocations += w->Allocations();
    }
    state.counters["commands_per_tick"] = double(b.commands()) / double(std::max<int64_t>(1, ticks));
    state.counters["pictures_per_tick"] = double(posted) / double(std::max<int64_t>(1, ticks));
    state.counters["allocations"] = double(allocations);
    state.counters["ticks_per_s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(LiveTick)->Args({0, 1})->Args({1, 1})->Args({1, 2})->Args({1, 4})->Unit(benchmark::kMillisecond);

// range(0): 0 direct, 1 through the board; range(1): height of the 1280-wide window.
void Readout(benchmark::State& state)
{
    const bool board = state.range(0) != 0;
    const int height = int(state.range(1));
    const int rate = height == 1024 ? 500 : 7500;
    const int length = 200;
    Bench b(1, board);
    if (board)
        b.bench->boardSystem().SetLogging(false);
    CCameraAbstract& c = *b.cams[0];
    c.SetRecordRate(rate);
    c.SetImageSize(1280, height);
    c.SetMaxFrames(length);
    c.SetTriggerPosition(kEdgeFalling, 0, -1);
    c.SetMode(kModeRecord, 0, 0, 0);
    b.clock.frames(1, rate);
    c.Trigger();
    b.clock.frames(length + 2, rate);
    c.SetMode(kModePlayback, 0, 0, 0);
    int frames = 0;
    c.GetFrameCount(&frames);
    int size = 0;
    c.GetFrame(0, &size, nullptr);
    std::vector<uint8_t> body(size_t(std::max(size, 1)));
    // Both sides must build every frame they hand out, not leave the last one in the buffer: eight
    // bytes at the start, the middle and the end of the frame (its stamp is in the first or last
    // row, the stripes move between frames) are wiped before each read and must come back as the
    // frame read before the timing had them.
    const size_t spots[3] = {0, body.size() / 2, body.size() - 8};
    std::vector<std::array<uint8_t, 24>> expected(size_t(std::max(1, frames)));
    for (int i = 0; i < frames; ++i) {
        int capacity = size;
        if (c.GetFrame(i, &capacity, body.data()) != 0)
            return state.SkipWithError("readout failed");
        for (int k = 0; k < 3; ++k)
            std::memcpy(expected[size_t(i)].data() + 8 * k, body.data() + spots[k], 8);
        if (i > 0 && expected[size_t(i)] == expected[size_t(i) - 1])
            return state.SkipWithError("two frames alike");
    }
    int64_t read = 0;
    bool built = true;
    for (auto _ : state) {
        const int index = int(read % std::max(1, frames));
        for (const size_t at : spots)
            std::memset(body.data() + at, 0, 8);
        int capacity = size;
        if (c.GetFrame(index, &capacity, body.data()) != 0)
            state.SkipWithError("readout failed");
        for (int k = 0; k < 3; ++k)
            built = built && std::memcmp(body.data() + spots[k], expected[size_t(index)].data() + 8 * k, 8) == 0;
        ++read;
    }
    if (!built)
        state.SkipWithError("a frame read was not the frame asked for");
    state.counters["frames_per_s"] = benchmark::Counter(double(read), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(read * int64_t(size));
}
BENCHMARK(Readout)->Args({0, 1024})->Args({1, 1024})->Args({0, 64})->Args({1, 64})->Unit(benchmark::kMillisecond);

// A reply that never comes, on the real clock: the processor time of the one-second wait.
void LostReplyWait(benchmark::State& state)
{
    TickClock frames;
    emu::HeadConfig config;
    auto head = std::make_shared<emu::CameraHead>(config, frames);
    emu::EmulatedBoardSystem system({head});
    board::SteadyClock clock;
    board::CBoardLibrary lib(system, clock, nullptr);
    int count = 0;
    char driver[16], version[8];
    lib.CAMInitialize(false, false, &count, driver, version);
    emu::BoardFaults lost;
    lost.lostReply = true;
    system.Board(0).SetFaults(lost);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        timespec c0, c1, w0, w1;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        clock_gettime(CLOCK_MONOTONIC, &w0);
        lib.CAMTrigger(1);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        clock_gettime(CLOCK_MONOTONIC, &w1);
        cpu += double(c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) / 1e9;
        wall += double(w1.tv_sec - w0.tv_sec) + (w1.tv_nsec - w0.tv_nsec) / 1e9;
    }
    state.counters["cpu_share_of_a_core"] = cpu / std::max(wall, 1e-9);
}
BENCHMARK(LostReplyWait)->Iterations(2)->Unit(benchmark::kSecond);

struct PreviewHost : CameraDialogHost {
    QString cameraLabel() const override { return QStringLiteral("Bench"); }
    void setCameraLabel(const QString&) override {}
    void viewOrientation(int& flipH, int& flipV, int& rotation) const override { flipH = flipV = rotation = 0; }
    void setViewOrientation(int, int, int) override {}
    void imageSizeChanged(int, int) override {}
    void refit() override {}
};

// range(0): 0 direct, 1 through the board. One Refresh of the live picture at 1280 x 1024; the
// picture and every buffer on the way are made once.
void PreviewRefresh(benchmark::State& state)
{
    const bool board = state.range(0) != 0;
    Bench b(1, board);
    if (board)
        b.bench->boardSystem().SetLogging(false);
    CCameraAbstract& c = *b.cams[0];
    c.SetImageSize(1280, 1024);
    c.SetMode(kModeLive, 0, 0, 0);
    c.SuspendLiveThread();
    b.clock.frames(1, 60);
    PreviewHost host;
    CActiveAreaDlg dlg(c, 2, host);
    dlg.RefreshPreview();
    const uchar* picture = dlg.previewImage().constBits();
    int64_t remade = 0;
    g_allocations = 0;
    for (auto _ : state) {
        b.clock.frames(1, 60);
        g_counting = true;
        dlg.RefreshPreview();
        g_counting = false;
        if (dlg.previewImage().constBits() != picture) {
            picture = dlg.previewImage().constBits();
            ++remade;
        }
    }
    state.counters["allocations"] = double(g_allocations.load());
    state.counters["pictures_made"] = double(remade);
}
BENCHMARK(PreviewRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
