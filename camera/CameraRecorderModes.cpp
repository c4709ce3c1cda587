// The camera's record modes and its memory: one buffer or several, record on trigger, on a level
// or in bursts, and clearing what the buffers hold.
#include "camera/CameraRecorder.h"

#include <QPointer>

#include <algorithm>

namespace {

// The camera records that many frames from now on.
void applyRecordLength(CCameraAbstract& camera, CameraSettings& s, int frames)
{
    camera.SetMaxFrames(frames);
    s.recordLength = frames;
}

// Clears what `clear` clears and takes the free frames again; a record length that was all the
// memory grows with it.
void clearMemory(CCameraAbstract& camera, CameraSettings& s, int (CCameraAbstract::*clear)())
{
    const bool wasFull = s.memoryFrames == 0;
    (camera.*clear)();
    s.bufferRecorded = false;
    camera.GetMemoryFrameCount(&s.memoryFrames);
    if (wasFull)
        applyRecordLength(camera, s, s.memoryFrames);
}

} // namespace

bool CCameraRecorder::SetMultipleBuffers(bool on)
{
    if (m_recording || !m_settings.caps.multiBuffer)
        return false;
    // One buffer would lose the recordings the others hold.
    if (!on && recordedBufferCount() != 1)
        return false;
    m_settings.multipleBuffers = on;
    if (!on)
        m_settings.replaceMode = true;
    return true;
}

void CCameraRecorder::SetReplaceMode(bool on)
{
    m_settings.replaceMode = on;
}

bool CCameraRecorder::OnRecordOnTrigger()
{
    if (m_recording)
        return false;
    m_settings.burstMode = false;
    m_settings.burstFrames = -1;
    m_settings.levelMode = false;
    if (m_camera)
        m_camera->SetTriggerPosition(m_settings.triggerEdge, m_settings.triggerPercent, -1);
    return true;
}

bool CCameraRecorder::OnRecordOnLevel()
{
    if (m_recording || !m_settings.caps.levelRecord)
        return false;
    m_settings.levelMode = !m_settings.levelMode;
    if (m_settings.levelMode) {
        m_settings.burstMode = false;
        m_settings.burstFrames = -1;
    }
    return true;
}

std::optional<std::vector<int>> CCameraRecorder::BurstLengths() const
{
    if (!m_camera)
        return std::nullopt;
    int lengths[30] = {};
    int count = 30, listed = 1;
    if (m_camera->Reserved54(lengths, &count, &listed) != kCameraOk)
        return std::nullopt;
    // A camera that keeps the flag but lists nothing is asked for a number as well.
    if (!listed || count <= 0)
        return std::vector<int>{};
    return std::vector<int>(lengths, lengths + std::min(count, 30));
}

CCameraRecorder::BurstFrames CCameraRecorder::CurrentBurst(bool withMost) const
{
    BurstFrames b;
    int edge = 0, percent = 0;
    if (!m_camera || m_camera->GetTriggerPosition(&edge, &percent, &b.current) != kCameraOk) {
        b.fault = BurstFrames::Fault::Current;
        return b;
    }
    if (withMost && m_camera->GetMaxFrameCount(&b.most) != kCameraOk)
        b.fault = BurstFrames::Fault::Most;
    return b;
}

bool CCameraRecorder::SetBurst(int frames)
{
    if (m_recording || !m_camera || m_camera->SetTriggerPosition(m_settings.triggerEdge, -1, frames) == kCameraFailed)
        return false;
    m_settings.levelMode = false;
    m_settings.burstFrames = frames;
    m_settings.burstMode = true;
    return true;
}

void CCameraRecorder::ClearAllBuffers()
{
    if (!m_recording && m_camera)
        clearMemory(*m_camera, m_settings, &CCameraAbstract::ClearAllBuffers);
}

void CCameraRecorder::ClearLastBuffer()
{
    if (!m_recording && m_camera)
        clearMemory(*m_camera, m_settings, &CCameraAbstract::ClearLastBuffer);
}

bool CCameraRecorder::OnClearLastBufferMessage(int buffer)
{
    if (m_recording || !m_camera || !m_settings.caps.multiBuffer || !m_replaceModeAtStart)
        return false;
    int count = 0;
    m_camera->GetRecordedBufferCount(&count);
    const int last = count - 1;
    if (last < 1 || last != buffer)
        return false;
    m_replaceModeAtStart = false;
    m_camera->ClearLastBuffer();
    m_settings.bufferRecorded = false;
    m_camera->GetMemoryFrameCount(&m_settings.memoryFrames);
    if (m_recordLengthAtStart > 0) {
        m_recordLengthAtStart = std::min(m_recordLengthAtStart, m_settings.memoryFrames);
        applyRecordLength(*m_camera, m_settings, m_recordLengthAtStart);
    }
    return true;
}

std::optional<int> CCameraRecorder::DumpFrame() const
{
    if (!m_camera)
        return std::nullopt;
    int reserved = 0;
    m_camera->Reserved42(&reserved);
    int frame = reserved - 1;
    if (frame < 0)
        frame = m_settings.recordLength;
    // The record length counts frames: the last one is one before it.
    int frames = 0;
    if (m_camera->GetFrameCount(&frames) == kCameraOk && frames > 0)
        frame = std::clamp(frame, 0, frames - 1);
    return frame;
}
