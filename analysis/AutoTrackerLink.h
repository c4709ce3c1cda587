#pragma once
// The auto-tracker as the tracking document drives it. Results come back to the document through
// CAnalysisBasicDoc::OnFeatureAutoTracked, OnAutoTrackShowFrame and OnAutoTrackDone.
#include "analysis/TrackRequest.h"

class AutoTrackerLink {
public:
    virtual ~AutoTrackerLink() = default;

    // True while a run goes on.
    virtual bool isTracking() const = 0;
    // Forgets the features of the last run.
    virtual void clearFeatures() = 0;
    virtual void setDirection(bool backward) = 0;
    virtual void setSkip(int frames) = 0;
    // Adds one feature; answers the slot its results will carry, or -1 when it was refused.
    virtual int addFeature(const TrackRequest& request) = 0;
    // Starts the run over the features added; it goes on in the background and ends with the
    // done report.
    virtual void run() = 0;
    // Asks a run to end: the features of the frame being tracked are still searched, then it ends.
    virtual void cancel() = 0;
};
