/*
 * A TrackedVideo for the benchmarks whose frame count, current frame, rate and image size are
 * plain public fields set before use. Every other query answers empty, null, zero or false,
 * openFrameReader gives no reader, and redraw, refreshCursor and detachTrackingDocument do
 * nothing, so the tracking document can be driven and drawn without a real video behind it.
 */
#pragma once
// A video as the tracking document sees it, for the analysis benchmarks: the size and rate set,
// no frames to read, nothing to redraw.
#include "analysis/TrackFrameReader.h"
#include "analysis/TrackedVideo.h"

struct BenchVideo : TrackedVideo {
    int frames = 1;
    int current = 0;
    int rate = 1000;
    int width = 640;
    int height = 480;

    int frameCount() const override { return frames; }
    int currentFrame() const override { return current; }
    // Stored as given, with no check against frames.
    void setCurrentFrame(int f) override { current = f; }
    int zeroFrame() const override { return 0; }
    int frameRate() const override { return rate; }
    int imageWidth() const override { return width; }
    int imageHeight() const override { return height; }
    QString filePath() const override { return {}; }
    std::optional<QPoint> reticlePosition() const override { return std::nullopt; }
    bool reticleOnChosenRegion() const override { return false; }
    std::optional<QRect> zoomRegion() const override { return std::nullopt; }
    CBasicLutParams lutParams1() const override { return {}; }
    CBasicLutParams lutParams2() const override { return {}; }
    bool grayConversion() const override { return false; }
    std::unique_ptr<TrackFrameReader> openFrameReader() const override { return nullptr; }
    void redraw() override {}
    void refreshCursor() override {}
    void detachTrackingDocument() override {}
    bool saveTracking() override { return false; }
};
