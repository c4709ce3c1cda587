// The save loop's progress step: its cost per frame when nothing is waiting (target under 50 us)
// and how long a Cancel takes to stop a loop that works between steps (target under 100 ms).
#include "shell/ProcessingDlg.h"

#include "platform/framework/ControlMap.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

void BM_StepWithNothingPending(benchmark::State& state)
{
    CProcessingDlg dlg;
    dlg.SetRange(0, 1000000);
    dlg.Start();
    int frame = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(dlg.Step(frame++ % 1000000));
    dlg.hide();
}
BENCHMARK(BM_StepWithNothingPending)->Unit(benchmark::kMicrosecond);

// A frame's encoding, simulated by spinning for the given time.
void work(std::chrono::microseconds busy)
{
    const auto until = SteadyClock::now() + busy;
    while (SteadyClock::now() < until) {
    }
}

// The click comes from another thread as a queued call, as input would arrive mid-frame.
void BM_CancelLatency(benchmark::State& state)
{
    const std::chrono::microseconds perFrame(state.range(0));
    for (auto _ : state) {
        CProcessingDlg dlg;
        dlg.SetRange(0, 1000000);
        dlg.Start();
        auto* cancel = fw::control<QPushButton>(&dlg, 2);
        std::atomic<SteadyClock::rep> clickedAt{0};
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            clickedAt = SteadyClock::now().time_since_epoch().count();
            QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
        });
        int frame = 0;
        while (dlg.Step(frame++))
            work(perFrame);
        const auto stopped = SteadyClock::now().time_since_epoch().count();
        user.join();
        state.SetIterationTime(std::chrono::duration<double>(
                                   SteadyClock::duration(stopped - clickedAt.load()))
                                   .count());
    }
}
BENCHMARK(BM_CancelLatency)
    ->Arg(1000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
