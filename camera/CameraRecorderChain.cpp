// The recorder as a camera of the session's chain: what the chain's rules and the recording's end
// ask of it.
#include "camera/CameraRecorder.h"

bool CCameraRecorder::holdsUnsavedRecording() const { return m_chain.holdsUnsavedRecording(m_settings.chainPosition); }

bool CCameraRecorder::Answers()
{
    int mode = 0;
    if (m_camera && m_camera->GetMode(&mode) != kCameraFailed)
        return true;
    loseLive();
    return false;
}

void CCameraRecorder::loseLive()
{
    if (!m_settings.live)
        return;
    m_settings.live = false;
    m_liveLost = true;
    emit liveChanged();
}

bool CCameraRecorder::deviceRecording() const
{
    int mode = 0;
    return m_camera && m_camera->GetMode(&mode) == kCameraOk && mode == kModeRecord;
}

int CCameraRecorder::maxFrameCount() const { return maxFrameCountIfSaid().value_or(0); }
