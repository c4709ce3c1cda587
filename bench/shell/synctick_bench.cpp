// The synchronised-playback tick: cost per tick with 1, 2 and 4 synced views, and how the adaptive
// period settles when each tick arrives at the timer's period plus the time a frame takes to show.
#include "tests/shell/PlaybackFakes.h"

#include "platform/time/Clock.h"
#include "shell/MainFrm.h"
#include "shell/SyncPlayback.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

struct Panel : PlayPanelLink {
    int ratio = 1;
    double desired = 25.0;
    int playbackRatioField() const override { return ratio; }
    double desiredRate() const override { return desired; }
    void SetAvgPlaybackRate(double, int) override {}
    void SetPercentRecordedRate(double) override {}
};

struct Rig {
    ManualClock clock;
    Panel panel;
    std::unique_ptr<CMainFrame> frame = std::make_unique<CMainFrame>(nullptr);
    FakeVideoView* first = nullptr;

    Rig(int views, double rate_fps)
    {
        frame->syncPlayback().setClock(clock);
        frame->playPanelSource() = [this] { return &panel; };
        panel.desired = rate_fps;
        panel.ratio = std::max(1, int(std::ceil(rate_fps / 100.0)));  // the 10 ms floor: skip frames
        for (int i = 0; i < views; ++i) {
            auto* v = new FakeVideoView;
            v->count = 1 << 30;
            v->looping = true;
            v->rate = rate_fps;
            v->sync(0, 0);
            addChild(*frame, v);
            first = first ? first : v;
        }
        clock.advanceMs(1000);
        frame->ResetRateMeter();
        frame->DispatchPlayCommand(first, CSyncPlayback::kPlay);
    }
    ~Rig()
    {
        frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void tickAfter(double ms)
    {
        clock.advanceMs(ms);
        frame->OnTimer(CSyncPlayback::IDT_SYNC_PLAYBACK);
    }
};

void BM_SyncTick(benchmark::State& state)
{
    Rig rig(int(state.range(0)), 25.0);
    for (auto _ : state)
        rig.tickAfter(40);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncTick)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// Each tick comes after the timer's period plus 0.3 ms of drawing; reports the achieved rate (frames
// per second, skip included) and the ticks until the period stays within 1 ms of where it ends.
void BM_SyncSettling(benchmark::State& state)
{
    const double wanted = double(state.range(0));
    constexpr int kTicks = 300;
    double achieved = 0;
    int settled = 0;
    for (auto _ : state) {
        Rig rig(2, wanted);
        std::vector<int> periods;
        for (int i = 0; i < kTicks; ++i) {
            rig.tickAfter(rig.frame->syncPlayback().timerPeriod_ms() + 0.3);
            periods.push_back(rig.frame->syncPlayback().timerPeriod_ms());
        }
        settled = kTicks;
        while (settled > 0 && std::abs(periods[size_t(settled - 1)] - periods.back()) <= 1)
            --settled;
        achieved = rig.frame->syncPlayback().averageRate() * rig.panel.ratio;
    }
    state.counters["wanted_fps"] = wanted;
    state.counters["achieved_fps"] = achieved;
    state.counters["settle_ticks"] = settled;
}
BENCHMARK(BM_SyncSettling)->Arg(25)->Arg(100)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
