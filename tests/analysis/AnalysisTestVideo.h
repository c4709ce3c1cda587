#pragma once
// A video as the tracking document sees it, for tests: the counts, frame, rate and reticle the test
// sets.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/TrackFrameReader.h"
#include "analysis/TrackedVideo.h"

#include <functional>

struct TestVideo : TrackedVideo {
    int frames = 10, frame = 0, rate = 100, width = 200, height = 150;
    std::optional<QPoint> reticle;
    int redraws = 0;
    std::function<std::unique_ptr<TrackFrameReader>()> reader;

    int frameCount() const override { return frames; }
    int currentFrame() const override { return frame; }
    void setCurrentFrame(int f) override { frame = f; }
    int zeroFrame() const override { return 0; }
    int frameRate() const override { return rate; }
    int imageWidth() const override { return width; }
    int imageHeight() const override { return height; }
    std::optional<QPoint> reticlePosition() const override { return reticle; }
    std::optional<QRect> zoomRegion() const override { return std::nullopt; }
    CBasicLutParams lutParams1() const override { return {}; }
    CBasicLutParams lutParams2() const override { return {}; }
    bool grayConversion() const override { return false; }
    std::unique_ptr<TrackFrameReader> openFrameReader() const override { return reader ? reader() : nullptr; }
    void redraw() override { ++redraws; }
    void refreshCursor() override {}
    void detachTrackingDocument() override {}
};

// A document over the test video with n features, each given points (tenths of a pixel) by frame.
inline void PickAt(CAnalysisBasicDoc& doc, TestVideo& video, int frame, int feature, int x10, int y10)
{
    video.frame = frame;
    doc.SetPointAndRegion(frame, feature, true, CFeaturePoint{x10, y10, CFeaturePoint::kByHand}, false, {});
}
