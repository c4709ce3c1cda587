// Scaling raw board samples to units: 10^6 scans of 64 channels, each column with its own
// channel's factor and offset, against std::transform of the same samples with one factor and
// offset for all (the least any scaling could cost).
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/acquisition/ChannelScaling.h"
#include "video/StampingSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kChannels = 64;
constexpr long long kScans = 1000000;

struct Samples {
    std::vector<float> raw, out;
    CAcquisitionSettingsDlg settings;
    StampingSettings format;
    Samples() : raw(size_t(kScans) * kChannels), out(raw.size())
    {
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = float(i % 4096) * 0.001f;
        settings.channelOn.assign(kChannels, 1);
        for (int c = 0; c < kChannels; ++c) {
            format.channel(c).factor = 1.0f + c * 0.25f;
            format.channel(c).offset = -0.5f * c;
        }
    }
};

Samples& samples()
{
    static Samples s;
    return s;
}

void ScaleChannelSamples64(benchmark::State& state)
{
    Samples& s = samples();
    for (auto _ : state) {
        ScaleChannelSamples(s.raw.data(), s.out.data(), kChannels, kScans, s.settings, s.format);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = double(s.raw.size());
}

void StdTransform64(benchmark::State& state)
{
    Samples& s = samples();
    const float factor = 1.25f, offset = -0.5f;
    for (auto _ : state) {
        std::transform(s.raw.begin(), s.raw.end(), s.out.begin(), [=](float v) { return v * factor + offset; });
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = double(s.raw.size());
}

} // namespace

BENCHMARK(ScaleChannelSamples64)->Unit(benchmark::kMillisecond);
BENCHMARK(StdTransform64)->Unit(benchmark::kMillisecond);
