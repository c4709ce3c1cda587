#pragma once
// The recording session the benches' camera windows and pages belong to: no acquisition beside
// the cameras, the automatic download straight from camera memory.
#include "camera/RecordingSession.h"
#include "platform/time/Clock.h"
#include "tests/camera/NoAcquisition.h"
#include "tests/common/camera/CameraMemorySaver.h"

struct BenchSession {
    explicit BenchSession(FrameLink& frame)
        : session(frame, acquisition, std::make_unique<CCameraMemorySaver>(&frame), Clock::system())
    {
    }
    NoAcquisition acquisition;
    CRecordingSession session;
};
