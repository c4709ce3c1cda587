#pragma once
// A video as the tracking document sees it, with every value settable and the calls it receives
// counted.
#include "analysis/TrackFrameReader.h"
#include "analysis/TrackedVideo.h"

#include <algorithm>
#include <functional>
#include <memory>

class FakeTrackedVideo : public TrackedVideo {
public:
    int frames = 100;
    int current = 0;
    int zero = 0;
    int rate = 100;
    int width = 640;
    int height = 480;
    QString path;
    std::optional<QPoint> reticle;
    std::optional<QRect> zoom;
    bool reticleOnRegion = false;  // the reticle left by choosing the region, not clicked since
    CBasicLutParams lut1, lut2;
    bool gray = false;
    int redraws = 0;
    int cursorRefreshes = 0;
    bool detached = false;
    int saveCalls = 0;
    bool saves = true;  // what a save answers
    // Opens the reader the tracker reads frames through; none by default.
    std::function<std::unique_ptr<TrackFrameReader>()> reader;

    int frameCount() const override { return frames; }
    int currentFrame() const override { return current; }
    void setCurrentFrame(int frame) override { current = std::clamp(frame, 0, frames - 1); }
    int zeroFrame() const override { return zero; }
    int frameRate() const override { return rate; }
    int imageWidth() const override { return width; }
    int imageHeight() const override { return height; }
    QString filePath() const override { return path; }
    std::optional<QPoint> reticlePosition() const override { return reticle; }
    bool reticleOnChosenRegion() const override { return reticleOnRegion; }
    std::optional<QRect> zoomRegion() const override { return zoom; }
    CBasicLutParams lutParams1() const override { return lut1; }
    CBasicLutParams lutParams2() const override { return lut2; }
    bool grayConversion() const override { return gray; }
    std::unique_ptr<TrackFrameReader> openFrameReader() const override { return reader ? reader() : nullptr; }
    void redraw() override { ++redraws; }
    void refreshCursor() override { ++cursorRefreshes; }
    void detachTrackingDocument() override { detached = true; }
    bool saveTracking() override
    {
        ++saveCalls;
        return saves;
    }
};
