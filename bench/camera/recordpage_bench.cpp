// The Record page over eight emulated board cameras, against its baseline in the same run (the
// automatic download's save is measured with the other saves from camera memory):
//
//   RefreshCameraSettings   the page refilling its lists and fields from the active camera (and
//                           the others' record lengths)
//   BareSlotCalls           the same camera calls in a plain loop (the baseline; <= 1.2x)
//   IdleUpdateControls      the page's enable pass; counts the cameras' board traffic meanwhile
//                           (threads ended, so only the page can cause any; must stay 0) and, as a
//                           check that the count sees calls, that of one RefreshCameraSettings
#include "bench/camera/BenchSession.h"
#include "camera/CameraDoc.h"
#include "camera/CameraRig.h"
#include "camera/CameraView.h"
#include "camera/RecordPanel.h"
#include "emulators/bench/EmulatedBench.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/MainFrame.h"
#include "tests/common/FakeFrameLink.h"
#include "tests/common/camera/OpenCameraView.h"

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QTemporaryDir>

#include <vector>

namespace {

// Camera windows over the rig's board cameras, chained in slot order, with the Record page; the
// first is the main window's active view.
struct Cameras {
    QTemporaryDir dir;
    ManualClock clock;  // stands still: the cameras record nothing
    std::shared_ptr<emu::EmulatedBench> bench = std::make_shared<emu::EmulatedBench>(emu::BenchSettings{}, clock);
    CCameraRig rig{bench, clock, dir.path()};
    FakeFrameLink link;
    fw::MainFrame main;
    BenchSession session{link};
    std::vector<std::unique_ptr<CCameraDoc>> docs;
    std::vector<std::unique_ptr<CCameraView>> views;
    std::unique_ptr<CRecordPanel> page;

    explicit Cameras(int count)
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QStringLiteral("board");
        bench->Configure(list.join(QLatin1Char(',')));
        // The heads made, and each lets its first frame be made: a board asked for a picture its
        // head never made waits out its reply deadline in real time while this clock stands still.
        bench->boardSystem();
        clock.advanceMs(1000);
        for (int i = 0; i < count; ++i) {
            docs.push_back(std::make_unique<CCameraDoc>());
            views.push_back(OpenCameraView(link, session.session, rig, *docs.back(),
                                           {i, 2, i, QStringLiteral("Bench %1").arg(i + 1), i}));
        }
        link.window = &main;
        auto* child = new fw::ChildFrame;
        child->setView(views.front().get());
        main.addChildFrame(child);
        main.show();
        main.activateFrame(child);
        page = std::make_unique<CRecordPanel>(&link, session.session);
        page->Create(nullptr);
    }
    ~Cameras()
    {
        page.reset();
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            (*it)->OnDestroy();
    }
    // Board commands and driver calls so far, over every board.
    int64_t boardTraffic()
    {
        emu::EmulatedBoardSystem& boards = bench->boardSystem();
        int64_t n = int64_t(boards.DriverLog().size());
        for (int b = 0; b < boards.count(); ++b)
            n += int64_t(boards.Board(b).Commands().size());
        return n;
    }
};

void RefreshCameraSettings(benchmark::State& state)
{
    Cameras cameras(8);
    for (auto _ : state)
        cameras.page->RefreshCameraSettings();
}

void BareSlotCalls(benchmark::State& state)
{
    Cameras cameras(8);
    CCameraView& active = *cameras.views.front();
    CCameraAbstract& camera = *active.recorder()->device();
    const int rate = active.recorder()->recordRate();
    std::vector<int> a(128), b(128);
    for (auto _ : state) {
        int mode = 0, count = 128, flag = 0, frames = 0;
        camera.GetMode(&mode);
        camera.GetShutterList(rate, a.data(), &count, &flag);
        camera.GetMode(&mode);
        count = 128;
        camera.GetRates(a.data(), &count, &flag);
        count = 128;
        camera.GetSizes(rate, a.data(), b.data(), &count, &flag);
        for (auto& view : cameras.views)
            view->recorder()->device()->GetMaxFrameCount(&frames);
        camera.GetMemoryFrameCount(&frames);
        benchmark::DoNotOptimize(frames);
    }
}

void IdleUpdateControls(benchmark::State& state)
{
    Cameras cameras(8);
    for (auto& view : cameras.views) {
        view->recorder()->device()->EndLiveThread();
        view->recorder()->device()->EndEventThread();
    }
    const int64_t before = cameras.boardTraffic();
    for (auto _ : state)
        cameras.page->UpdateControls();
    const int64_t idle = cameras.boardTraffic() - before;
    cameras.page->RefreshCameraSettings();
    state.counters["camera_calls"] = double(idle);
    state.counters["calls_of_one_refresh"] = double(cameras.boardTraffic() - before - idle);
    if (idle != 0)
        state.SkipWithError("the idle pass called the cameras");
}

} // namespace

BENCHMARK(RefreshCameraSettings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSlotCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleUpdateControls)->Unit(benchmark::kMicrosecond);
