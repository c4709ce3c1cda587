#pragma once
// The automatic download's saver of the tests and benchmarks: no playback window to save through.
#include "camera/AutoDownloadCycle.h"

#include <QString>

class FrameLink;
class CameraWindowLink;

// Writes the recording straight from the camera's memory, frame by frame, with the frame's
// processing window (its Cancel ends the save as failed); the video alone.
class CCameraMemorySaver : public RecordingSaver {
public:
    explicit CCameraMemorySaver(FrameLink* frame) : m_frame(frame) {}
    int saveRecording(CameraWindowLink& window, const QString& folder, const QString& base, bool range, int from, int to,
                      bool asSequence) override;

private:
    FrameLink* m_frame;
};
