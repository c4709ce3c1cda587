#pragma once
// A small video as the tracking document sees it, for tests: 10 frames of 200 x 150.
#include "analysis/AnalysisBasicDoc.h"
#include "FakeTrackedVideo.h"

struct TestVideo : FakeTrackedVideo {
    TestVideo()
    {
        frames = 10;
        width = 200;
        height = 150;
    }
};

// A document over the test video with n features, each given points (tenths of a pixel) by frame.
inline void PickAt(CAnalysisBasicDoc& doc, TestVideo& video, int frame, int feature, int x10, int y10)
{
    video.current = frame;
    doc.SetPointAndRegion(frame, feature, true, CFeaturePoint{x10, y10, CFeaturePoint::kByHand}, false, {});
}
