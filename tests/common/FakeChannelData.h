#pragma once
// Analog data recorded with a video, as the data subsystem will hand it over: samples per channel
// that a test sets, scans counted from the first channel unless a test says otherwise.
#include "core/ChannelDataLink.h"

#include <algorithm>
#include <vector>

struct FakeChannelData : ChannelDataLink {
    int frames = 0;
    int perFrame = 1;
    int rate = 0;  // scans per second
    int scans = -1;  // -1: as many as the first channel holds
    std::vector<std::vector<float>> samples;  // [channel][scan]
    std::vector<int> numbers;  // channel number of each position; empty: the position itself
    long long zeroScan = 0;  // the zero frame's first scan, for frameFirstScan

    // channels x (frames x perFrame) scans; sample (c, s) = 100 c + s / 4.
    static FakeChannelData ramp(int channels, int frameCount, int scansPerFrame)
    {
        FakeChannelData d;
        d.frames = frameCount;
        d.perFrame = scansPerFrame;
        d.samples.assign(size_t(channels), std::vector<float>(size_t(frameCount) * size_t(scansPerFrame)));
        for (int c = 0; c < channels; ++c)
            for (size_t s = 0; s < d.samples[size_t(c)].size(); ++s)
                d.samples[size_t(c)][s] = 100.0f * float(c) + float(s) / 4.0f;
        return d;
    }

    int dataFrames() const override { return frames; }
    int scansPerFrame() const override { return perFrame; }
    int scanRate() const override { return rate; }
    int totalScans() const override { return scans >= 0 ? scans : samples.empty() ? 0 : int(samples[0].size()); }
    int channelCount() const override { return int(samples.size()); }
    float sample(int channel, int scan) const override
    {
        if (channel < 0 || channel >= channelCount() || scan < 0 || scan >= int(samples[size_t(channel)].size()))
            return 0.0f;
        return samples[size_t(channel)][size_t(scan)];
    }
    int channelNumber(int position) const override
    {
        if (position < 0 || position >= channelCount())
            return -1;
        return numbers.empty() ? position : numbers[size_t(position)];
    }
    long long frameFirstScan(int frame, int zero) const override
    {
        return (static_cast<long long>(frame) - zero) * perFrame + zeroScan;
    }
    // Frame f's scans start at f x perFrame.
    ScanSpan frameRangeScans(int first, int last, int zero) const override
    {
        const int from = std::clamp((first - zero) * perFrame, 0, totalScans());
        return {from, std::clamp((last + 1 - zero) * perFrame, from, totalScans()) - from};
    }
    DataFileWrite writeFrameRangeText(const QString&, int, int, int) const override { return DataFileWrite::Failed; }
    DataFileWrite writeText(const QString&) const override { return DataFileWrite::Failed; }
    bool readText(const QString&, bool) override { return false; }
    void zeroFrameMoved(int, int) override {}
    void syncGraphCursors(int, int) override {}
    int graphCursor() const override { return -1; }
    int setGraphCursor(int) override { return -1; }
    void openGraphWindow(PlaybackViewLink&, const QString&) override {}
};
