#pragma once
// A tracker whose run never ends: what a document does while a track run writes into its sets.
#include "analysis/AutoTrackerLink.h"

struct RunningTracker : AutoTrackerLink {
    bool isTracking() const override { return true; }
    void clearFeatures() override {}
    void setDirection(bool) override {}
    void setSkip(int) override {}
    int addFeature(const TrackRequest&) override { return 0; }
    void run() override {}
    void cancel() override {}
};
