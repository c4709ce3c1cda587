#pragma once
// A camera of the recording session's chain, as the session and its automatic download use it:
// arm, trigger, stop and reset its recording, what it recorded and the playback of it, the
// corrections after a chained recording, and its window brought forward for the automatic
// download. The camera window implements it and joins the session's chain while it has a chain
// position.
#include "core/PlaybackLinks.h"
#include "core/RecordOptions.h"

#include <QSize>
#include <QString>

#include <memory>

class CCameraAbstract;
class CCameraView;
struct RecordingResult;
namespace fw {
class View;
}

class RecordingCamera : public CameraViewLink {
public:
    // The device; none when it could not be made.
    virtual CCameraAbstract* camera() const = 0;

    // ---- Its recording ----
    // Whether the camera answers now; one that does not shows no live picture any more.
    virtual bool Answers() = 0;
    // Arms the camera; false (with its message) when it refused and nothing is armed.
    virtual bool StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual int SendTrigger() = 0;
    // Back to live after a recording the session ends everywhere.
    virtual void ResetRecordState() = 0;
    virtual bool isTriggered() const = 0;
    virtual void setManualStop(bool on) = 0;
    // Frames of the last recording, and of a full one.
    virtual int framesRecorded() const = 0;
    virtual int recordLength() const = 0;
    virtual QSize orientedImageSize() const = 0;
    // Analog samples the data take per frame of it.
    virtual int samplesPerFrame() const = 0;
    // Its recording runs the acquisition it clocks.
    virtual bool recordsSyncData() const = 0;
    // Its settings as its type's defaults, kept for the next start.
    virtual void SaveCameraDefaults() = 0;
    // Hides its "Camera Color Adjustment" dialog, when it has one.
    virtual void HideColorAdjust() = 0;
    // Makes its window the workspace's active one.
    virtual void MakeActiveWindow() = 0;

    // ---- What it recorded ----
    // The newest playback of its memory; none when there is none.
    virtual fw::View* playbackView() const = 0;
    // A recording goes over what its playbacks show: it has one buffer, or overwrites them.
    virtual bool recordsOverPlayback() const = 0;
    // Closes the playbacks of its memory for a change the user has been asked about already (or
    // that the options let go unasked): they do not ask again. False when one stays open.
    virtual bool ClosePlaybacks() = 0;
    // What the chain allows the master, asked again once the chain changed.
    virtual void RecomputeChainCapabilities() = 0;
    // The record options' mode (data, timing card, slave) taken again, as on opening; nothing
    // while it records.
    virtual void TakeRecordMode() = 0;
    // Opens the playback of its last recording from what the recording ended in; none when it
    // could not be opened.
    virtual fw::View* CreateMemoryPlayback(std::shared_ptr<RecordingResult> recording) = 0;

    // ---- Automatic download ----
    // Brings the camera's window to the front.
    virtual void ActivateCameraWindow() = 0;

    // The camera's window, for the pages that show and change its settings.
    virtual CCameraView* cameraWindow() = 0;
};

// The window of a camera of the chain; none without a camera.
inline CCameraView* CameraWindowOf(RecordingCamera* camera)
{
    return camera ? camera->cameraWindow() : nullptr;
}
