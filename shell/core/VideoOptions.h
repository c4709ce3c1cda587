#pragma once
// System options a video view reads from the main frame.
#include <QSize>

// Read when a video opens.
struct VideoOpenOptions {
    bool missingAsRepeat = false;
    bool labelImageSequences = false;
    bool loadSimilarSequences = false;  // the one-shot open-dialog choice
};

// Display options read once the video is open.
struct VideoViewOptions {
    bool autoEnableReticle = false;
    bool autoDisplayTextTiming = false;
    bool autoDisplayTextTrigger = false;
    // Client size of the last video window closed; empty when none is kept.
    QSize playerWindowSize;
};
