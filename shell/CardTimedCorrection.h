#pragma once
// After a recording synchronised with the timing card, the master's playback takes its times from
// what the card captured instead of the host clock: the trigger at the card's trigger event, the
// last frame at the card's end event, frames apart by the heartbeat that paced the camera.
#include "shell/RecordingEnd.h"
#include "video/FileTime.h"

#include <optional>

class CMainFrame;

// An analog acquisition that ran with the recording on the heartbeat: its trigger sample and
// samples per frame.
struct CardAnalogAlignment {
    int offset = 0;
    int step = 0;
};

// Ticks from the card's end event to the first frame: n frames back at the heartbeat, and with
// analog data the samples before its trigger as well; 0 when the rates give nothing to go by.
int64_t CardFirstFrameShift(double heartbeatHz, int frames, std::optional<CardAnalogAlignment> analog);

class CCardTimedCorrection : public FrameTimeCorrectionLink {
public:
    explicit CCardTimedCorrection(CMainFrame& frame) : m_frame(frame) {}
    void correctFrameTimes(int endKind) override;

private:
    CMainFrame& m_frame;
};
