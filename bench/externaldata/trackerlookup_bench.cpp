// The per-frame pointing lookup of a recording: 100 000 frames looked up in a full ring of mount
// samples, against std::lower_bound over a plain array of the same reception times.
#include "externaldata/timing/MountProtocol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kSamples = 20000;
constexpr int kFrames = 100000;

// A wrapped ring: 1.5 times its slots pushed at 160 packets a second, each answered 2 ms after
// its request, or (jitter) anywhere from 0 to 4 ms after.
mount::TrackerRing fullRing(bool jitter = false)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> latency(0.0, 4.0);
    mount::TrackerRing ring(kSamples);
    for (int i = 0; i < kSamples * 3 / 2; ++i) {
        mount::TrackerRecord r;
        r.requestMs = i * 6.25;
        r.receptionMs = r.requestMs + (jitter ? latency(random) : 2.0);
        r.azimuth = i;
        ring.push(r);
    }
    return ring;
}

// Frame times of a recording spanning the ring, relative to the newest sample.
std::vector<double> frameTimes()
{
    std::vector<double> t(kFrames);
    const double span = kSamples * 6.25;
    for (int i = 0; i < kFrames; ++i)
        t[size_t(i)] = -span + span * i / kFrames;
    return t;
}

void BM_FindRecordAtTime(benchmark::State& state)
{
    const mount::TrackerRing ring = fullRing(state.range(0) != 0);
    const std::vector<double> times = frameTimes();
    mount::TrackerRecord r;
    for (auto _ : state) {
        long sum = 0;
        for (double t : times)
            sum += ring.FindRecordAtTime(t, r);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FindRecordAtTime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LowerBoundBaseline(benchmark::State& state)
{
    const mount::TrackerRing ring = fullRing();
    std::vector<double> relative(size_t(ring.count()));
    mount::TrackerRecord newest, r;
    ring.record(ring.count() - 1, newest);
    for (int i = 0; i < ring.count(); ++i) {
        ring.record(i, r);
        relative[size_t(i)] = r.receptionMs - newest.receptionMs;
    }
    const std::vector<double> times = frameTimes();
    for (auto _ : state) {
        long sum = 0;
        for (double t : times) {
            const auto it = std::lower_bound(relative.begin() + 1, relative.end(), t);
            sum += long(it - relative.begin()) - 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_LowerBoundBaseline)->Unit(benchmark::kMillisecond);

} // namespace
