#pragma once
// The Play page of the control panel as a video view writes to it. The page registers itself while
// it exists; views write only when they are the active video, and tests put a fake in its place.
#include "core/PlaybackLinks.h"

#include <QString>
#include <array>
#include <optional>

class CAVIView;

// Everything the view's play-controls update writes into the page at once.
struct PlayControlsState {
    double averageRate = 0.0;          // achieved frames per second (before x (skip + 1))
    int skip = 0;
    double percentRecorded = -1.0;     // <= 0: "N/A"
    double rateSlider = 20.0;          // wanted rate, frames per second
    int recordedRate = -1;             // < 1: "N/A"
    int exposureUs = -1;               // < 1: "N/A"
    double periodOverExposure = -1.0;  // frame period / exposure; -1 unknown
    std::optional<double> dataRate;    // channel data's sample rate; none: "N/A"
    bool playEnabled = true;
    bool loop = false;
    bool sync = false;
    bool reverse = false;
    int ratioField = 1;                // skip + 1
    int trackedPoints = 0;             // which tracked points show (CAVIView::trackedPointsDisplay)
    std::array<QString, 4> frameLabels;
    std::array<QString, 4> timeLabels;
    bool middleLabelsHidden = false;   // fewer than 16 frames
    int frameCount = 0;                // sliders range 0 .. frameCount - 1
    int currentFrame = 0;
    std::optional<int> startMarker;
    std::optional<int> endMarker;
};

class PlayPageSink : public PlayPanelLink {
public:
    ~PlayPageSink() override = default;

    // Frame, time and the frame sliders of the view.
    virtual void ShowFrameInfo(CAVIView* view) = 0;
    virtual void ShowPlayControls(const PlayControlsState& state) = 0;
    virtual void setLoopChecked(bool on) = 0;
    virtual void setSyncChecked(bool on) = 0;
    // Writes the playback-ratio field (control 2008).
    virtual void setPlaybackRatioField(int value) = 0;
};
