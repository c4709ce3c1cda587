// One live tick of a camera (frame ready, format, copy with orientation, look-up table, scaling to
// the window, hand-over) at 1280 x 1024, monochrome and colour mosaic, rotation 0 and 1, for one
// and eight cameras, against OpenCV doing the same steps (rotate, LUT, nearest resize). Also the
// frame buffers and pictures allocated while the format stays (none) and the heap blocks per
// picture (the posted message's only), and the ticks that brought no picture.
#include "camera/CameraRig.h"
#include "camera/CameraThreads.h"
#include "tests/common/camera/EmulatedCamera.h"
#include "emulators/camera/CameraHead.h"
#include "platform/framework/MessageSink.h"
#include "platform/framework/PostedMessage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<int64_t> g_allocations{0};

class TickClock : public Clock {
public:
    int64_t steadyNs() const override { return m_ns.load(); }
    QDateTime localNow() const override { return {}; }
    void step() { m_ns += 1000000000 / 500; }

private:
    std::atomic<int64_t> m_ns{1000000};
};

struct Receiver : QObject {
    fw::OwnedMessageSink sink{this};
};

constexpr int kAreaW = 960, kAreaH = 768;

struct LiveCamera {
    std::unique_ptr<CCameraAbstract> camera;
    std::unique_ptr<CCameraLiveThread> worker;
};

struct Rig {
    Rig(int cameras, bool colour, int rotation)
        : bench(std::make_shared<emu::EmulatedBench>(emu::BenchSettings{}, clock)), rig(bench, clock, dir.path())
    {
        QString list;
        for (int i = 0; i < cameras; ++i)
            list += colour ? QStringLiteral("board-colour,") : QStringLiteral("board,");
        bench->Configure(list);
        for (int i = 0; i < cameras; ++i) {
            LiveCamera c;
            c.camera = CreateEmulatedCamera(rig, *bench, 2, i);
            c.camera->Connect(receiver.sink.sink());
            c.camera->Initialize(i);
            c.camera->SetOrientation(0, 0, rotation);
            c.camera->SetMode(kModeLive, 0, 0, 0);
            c.camera->SuspendLiveThread();
            c.worker = std::make_unique<CCameraLiveThread>();
            c.worker->SetOwnerWindow(receiver.sink.sink());
            c.worker->SetCamera(c.camera.get());
            c.worker->SetSyncObject(&rig.boardSync());
            c.worker->SetFrameReadyCallback(&CEmulatedCamera::IsFrameReady);
            c.worker->SetFrameFormatCallback(&CEmulatedCamera::GetFrameFormat);
            c.worker->SetCopyFrameCallback(&CEmulatedCamera::CopyLiveFrame);
            c.worker->ChangeDisplay([](LiveDisplay& d) {
                d.areaWidth = kAreaW;
                d.areaHeight = kAreaH;
                d.fitToWindow = true;
                d.monoLut.brightness[0] = d.monoLut.brightness[1] = d.monoLut.brightness[2] = 20;
                ++d.lutGeneration;
            });
            cams.push_back(std::move(c));
        }
    }
    void tick()
    {
        clock.step();
        for (LiveCamera& c : cams) {
            CountedTicker one(1);
            c.worker->RunInline(one);
        }
        // The view takes the pictures and lets them go.
        QCoreApplication::removePostedEvents(&receiver);
    }
    QTemporaryDir dir;
    TickClock clock;
    std::shared_ptr<emu::EmulatedBench> bench;
    CCameraRig rig;
    Receiver receiver;
    std::vector<LiveCamera> cams;
};

void LiveTick(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    const bool colour = state.range(1) != 0;
    const int rotation = int(state.range(2));
    Rig rig(cameras, colour, rotation);
    const auto sum = [&](auto count) {
        int64_t n = 0;
        for (LiveCamera& c : rig.cams)
            n += ((*c.worker).*count)();
        return n;
    };
    // The head takes some ticks of its clock to go live; what is skipped after that is dropped.
    for (int i = 0; i < 20; ++i)
        rig.tick();
    const int64_t before = g_allocations.load(), skippedBefore = sum(&CCameraLiveThread::TicksSkipped);
    const int64_t buffersBefore = sum(&CCameraLiveThread::Allocations);
    int64_t ticks = 0;
    for (auto _ : state) {
        rig.tick();
        ++ticks;
    }
    // The posted message itself is one heap block per picture (Qt's queue owns and frees it).
    state.counters["heap_allocs_per_picture"] =
        double(g_allocations.load() - before) / double(std::max<int64_t>(1, ticks * cameras));
    state.counters["buffer_allocs"] = double(sum(&CCameraLiveThread::Allocations) - buffersBefore);
    state.counters["skipped"] = double(sum(&CCameraLiveThread::TicksSkipped) - skippedBefore);
    state.SetItemsProcessed(state.iterations() * cameras);
}

// The same steps with OpenCV: the frame made the same way, turned, through a table, scaled to the
// window (nearest), to 32-bit pixels. Each camera has its own frame memory and its own picture,
// which the view holds until it has shown it; the steps between share their buffers.
void OpenCvTick(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    const bool colour = state.range(1) != 0;
    const int rotation = int(state.range(2));
    // threads 1: on the calling thread, as each camera's live thread draws its own pictures;
    // 0: OpenCV's own pool over the whole machine.
    const int threads = int(state.range(3));
    cv::setNumThreads(threads == 1 ? 1 : -1);
    std::vector<cv::Mat> raws(static_cast<size_t>(cameras)), outs(static_cast<size_t>(cameras));
    for (cv::Mat& raw : raws)
        raw.create(1024, 1280, CV_8UC1);
    cv::Mat rgb, turned, mapped, scaled;
    cv::Mat lut(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        lut.at<uint8_t>(i) = cv::saturate_cast<uint8_t>(i + 20);
    int64_t frame = 0;
    for (auto _ : state) {
        for (int c = 0; c < cameras; ++c) {
            cv::Mat& raw = raws[size_t(c)];
            cv::Mat& out = outs[size_t(c)];
            emu::SynthesizeFrame(c + 1, 0, ++frame, 0, 0, 1280, 1024, raw.data);
            const cv::Mat* src = &raw;
            if (colour) {
                cv::cvtColor(raw, rgb, cv::COLOR_BayerGR2BGR);
                src = &rgb;
            }
            if (rotation == 1) {
                cv::rotate(*src, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
                src = &turned;
            }
            cv::LUT(*src, lut, mapped);
            // Fit into the window keeping the aspect.
            const double s = std::min(double(kAreaW) / mapped.cols, double(kAreaH) / mapped.rows);
            cv::resize(mapped, scaled, cv::Size(int(mapped.cols * s), int(mapped.rows * s)), 0, 0, cv::INTER_NEAREST);
            cv::cvtColor(scaled, out, colour ? cv::COLOR_BGR2BGRA : cv::COLOR_GRAY2BGRA);
            benchmark::DoNotOptimize(out.data);
        }
    }
    state.SetItemsProcessed(state.iterations() * cameras);
}

// Eight cameras live on their own threads for two seconds on the steady clock: every 50 ms period
// of every camera should bring a picture (none dropped) while the view takes them.
void LiveThreads(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        QString list;
        for (int i = 0; i < cameras; ++i)
            list += QStringLiteral("board,");
        emu::BenchSettings settings;
        settings.cameras = list;
        auto bench = std::make_shared<emu::EmulatedBench>(settings);
        CCameraRig rig(bench, Clock::system(), dir.path());
        Receiver receiver;
        std::vector<std::unique_ptr<CCameraAbstract>> live;
        for (int i = 0; i < cameras; ++i) {
            live.push_back(CreateEmulatedCamera(rig, *bench, 2, i));
            live.back()->Connect(receiver.sink.sink());
            live.back()->Initialize(i);
            live.back()->SetDrawingArea(kAreaW, kAreaH);
            live.back()->SetMode(kModeLive, 0, 0, 0);
        }
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        int64_t posted = 0, skipped = 0;
        for (auto& c : live) {
            posted += c->liveThread()->FramesPosted();
            skipped += c->liveThread()->TicksSkipped();
        }
        live.clear();
        QCoreApplication::removePostedEvents(&receiver);
        state.counters["pictures_per_camera"] = double(posted) / cameras;
        state.counters["periods_per_camera"] = 2000.0 / 50;
        state.counters["skipped"] = double(skipped);
    }
}
BENCHMARK(LiveThreads)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

// From a software trigger to the view's handler of the trigger message: the event thread's poll
// period plus the queue.
struct TriggerReceiver : QObject {
    fw::OwnedMessageSink sink{this};
    std::chrono::steady_clock::time_point triggeredAt{};
    void customEvent(QEvent* e) override
    {
        if (e->type() == fw::PostedMessage::eventType() &&
            static_cast<fw::PostedMessage*>(e)->msg() == cammsg::WM_CAMERA_TRIGGERED)
            triggeredAt = std::chrono::steady_clock::now();
    }
};

void TriggerToHandler(benchmark::State& state)
{
    QTemporaryDir dir;
    emu::BenchSettings settings;
    settings.cameras = QStringLiteral("board");
    auto bench = std::make_shared<emu::EmulatedBench>(settings);
    CCameraRig rig(bench, Clock::system(), dir.path());
    TriggerReceiver receiver;
    auto camera = CreateEmulatedCamera(rig, *bench, 2, 0);
    camera->Connect(receiver.sink.sink());
    camera->Initialize(0);
    camera->SetImageSize(256, 48);
    camera->SetMaxFrames(1000000);
    double worst = 0, total = 0;
    int n = 0;
    for (auto _ : state) {
        camera->SetMode(kModeLive, 0, 0, 0);
        camera->SetMode(kModeRecord, 0, 0, 0);
        receiver.triggeredAt = {};
        // Some time into the period, as a trigger would come.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 * (n % 7)));
        const auto sent = std::chrono::steady_clock::now();
        camera->Trigger();
        while (receiver.triggeredAt == std::chrono::steady_clock::time_point{} &&
               std::chrono::steady_clock::now() - sent < std::chrono::seconds(1))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = std::chrono::duration<double, std::milli>(receiver.triggeredAt - sent).count();
        worst = std::max(worst, ms);
        total += ms;
        ++n;
        camera->StopRecord();
    }
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = total / std::max(1, n);
}
BENCHMARK(TriggerToHandler)->Iterations(14)->Unit(benchmark::kMillisecond);

// Each case runs next to its OpenCV twin, so the two meet the same load on a shared machine.
const bool g_ticksRegistered = [] {
    for (int cameras : {1, 8})
        for (int colour : {0, 1})
            for (int rotation : {0, 1})
            {
                benchmark::RegisterBenchmark("LiveTick", &LiveTick)
                    ->Args({cameras, colour, rotation})
                    ->ArgNames({"cameras", "colour", "rotation"})
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark("OpenCvTick", &OpenCvTick)
                    ->Args({cameras, colour, rotation, 1})
                    ->Args({cameras, colour, rotation, 0})
                    ->ArgNames({"cameras", "colour", "rotation", "threads"})
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

} // namespace

void* operator new(std::size_t n)
{
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
