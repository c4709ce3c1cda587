#pragma once
// A camera of the recording session's chain, as the session and its automatic download use it:
// arm, trigger, stop and reset its recording, what it recorded, and the corrections after a
// chained recording. The camera's recorder implements it; its window is reached apart, through
// CameraWindowLink.
#include "core/PlaybackLinks.h"
#include "core/RecordOptions.h"

#include <QSize>
#include <QString>

class RecordingCamera : public CameraViewLink {
public:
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
    // The camera itself is in record mode now.
    virtual bool deviceRecording() const = 0;
    // Frames of the last recording, and of a full one.
    virtual int framesRecorded() const = 0;
    virtual int recordLength() const = 0;
    // Frames the camera's memory holds, as the camera says now; 0 without a camera.
    virtual int maxFrameCount() const = 0;
    virtual QSize orientedImageSize() const = 0;
    // Analog samples the data take per frame of it.
    virtual int samplesPerFrame() const = 0;
    // Its recording runs the acquisition it clocks.
    virtual bool recordsSyncData() const = 0;

    // ---- What it recorded ----
    // A recording goes over what its playbacks show: it has one buffer, or overwrites them.
    virtual bool recordsOverPlayback() const = 0;
    // What the chain allows the master, asked again once the chain changed.
    virtual void RecomputeChainCapabilities() = 0;
    // The record options' mode (data, timing card, slave) taken again, as on opening; nothing
    // (false) while it records.
    virtual bool TakeRecordMode() = 0;
};
