#pragma once
// System options a video view reads from the main frame.
#include "core/CameraMemoryLink.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"

#include <QSize>
#include <QString>

#include <memory>

struct RecordingResult;
struct RecordedTimes;

// A playback of a camera's memory the frame asks the next video to open: the requesting camera
// window's own camera type (1 Scopira, read through the camera window; 2 Veloxa, read, decoded
// and turned by the camera; 0: a file is opened) and the recorded buffer (-1: the current
// recording), with what the recording ended in when it opens at the end of one (the video takes
// it over as it opens), and the camera's label its windows name the playback by.
struct CameraPlaybackRequest {
    std::shared_ptr<CameraMemoryLink> camera;
    int cameraType = 0;
    int bufferIndex = -1;
    std::shared_ptr<RecordingResult> recording;
    // A buffer opened again: the times its recording ended with, where this camera window recorded
    // it (the camera's memory keeps none).
    std::shared_ptr<const RecordedTimes> times;
    QString cameraLabel;
};

// Read when a video opens.
struct VideoOpenOptions {
    bool missingAsRepeat = false;
    bool labelImageSequences = false;
    bool loadSimilarSequences = false;  // the one-shot open-dialog choice
    bool autoLoadData = false;          // read the analog-data text file beside the video
    bool showColorFileAsBayer = false;  // a colour-converted file opens showing its raw mosaic
};

// A video that opens a camera's memory instead of a file when it is given the request before its
// first update (the video view).
class CameraPlaybackTarget {
public:
    virtual ~CameraPlaybackTarget() = default;
    virtual void openCameraPlaybackOnUpdate(const CameraPlaybackRequest& request) = 0;
};

// Hands the request to the videos of a new document, before their first update.
inline void GiveCameraPlayback(fw::Document& document, const CameraPlaybackRequest& request)
{
    for (fw::View* view : document.views())
        if (auto* target = dynamic_cast<CameraPlaybackTarget*>(view))
            target->openCameraPlaybackOnUpdate(request);
}

// Display options read once the video is open.
struct VideoViewOptions {
    bool autoEnableReticle = false;
    bool autoDisplayTextTiming = false;
    bool autoDisplayTextTrigger = false;
    // Client size of the last video window closed; empty when none is kept.
    QSize playerWindowSize;
};

// System options the video view's commands set in the main frame, which then saves the group.
enum class SystemOption {
    UnfilteredImages,  // 0 filtered (enhanced), 1 unfiltered
    ExportToExcel,     // 0 text, 1 spreadsheet, 2 spreadsheet template
    VideoViewValue,    // the program-wide position of the frame and time text
    AutoLoadData,      // 1: a video reads the analog-data text file beside it as it opens
    PromptBeforeClose, // 1: a modified window asks before it closes
    PromptBeforeOverwritingMemory,  // ask before a camera's recorded memory is given up
    ReduceLiveFlicker,              // 1: live pictures are drawn off screen, then shown at once
    ShowColorCameraAsBayer,         // 1: a colour camera opens showing its raw mosaic
};
