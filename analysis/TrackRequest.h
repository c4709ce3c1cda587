#pragma once
// What the tracking document hands the auto-tracker for one feature: the frames to follow, the
// region at the start frame and the display LUT pair the region was set under.
#include "analysis/ElementRecords.h"

#include "video/BasicLut.h"

struct TrackRequest {
    int feature = -1;
    int startFrame = -1;
    int endFrame = -1;  // -1: to the last frame
    CFeatureRegion region;
    CBasicLutParams lutFirst;   // turns colour frames to grey (when grayConversion)
    CBasicLutParams lutSecond;  // the monochrome table of the tracked image
    bool grayConversion = false;
};
