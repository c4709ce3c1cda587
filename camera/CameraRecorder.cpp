#include "camera/CameraRecorder.h"

#include "camera/RecordPageModel.h"
#include "camera/veloxa/VeloxaCamera.h"
#include "platform/framework/Prompt.h"
#include "core/AcquisitionLink.h"
#include "core/FrameLink.h"
#include "core/PlaybackLinks.h"
#include "core/RecordOptions.h"
#include "core/TrackingMountLink.h"
#include "video/RecordingResult.h"

#include <QPointer>

#include <algorithm>

namespace {

// The line speed of the mount a recording reads.
constexpr int kTrackingMountBaud = 38400;

} // namespace

CCameraRecorder::CCameraRecorder(FrameLink& frame, RecorderChainLink& chain, Clock& clock)
    : m_frame(frame), m_chain(chain), m_clock(clock)
{
    using fw::PostedMessage;
    onMessage(cammsg::WM_CAMERA_STATUS, [](int64_t, int64_t, PostedMessage&) { return int64_t(1); });
    onMessage(cammsg::WM_CAMERA_LIVE_IMAGE, [this](int64_t, int64_t, PostedMessage& m) {
        // Plugged back, the camera's live picture moves again, and its title says so.
        if (std::exchange(m_liveLost, false) && !m_recording && !m_settings.live) {
            m_settings.live = true;
            emit liveChanged();
        }
        if (const QImage* picture = m.payloadIf<QImage>())
            emit livePicture(*picture);
        return int64_t(0);
    });
    onMessage(cammsg::WM_CAMERA_GENERIC, [](int64_t, int64_t, PostedMessage&) {
        fw::prompt().message(QStringLiteral("Generic Message"));
        return int64_t(0);
    });
    onMessage(cammsg::WM_CAMERA_TRIGGERED, [this](int64_t, int64_t, PostedMessage&) { return int64_t(OnCameraTriggered()); });
    onMessage(cammsg::WM_CAMERA_RECORDING_DONE, [this](int64_t, int64_t, PostedMessage&) { return int64_t(OnTriggerBufFull()); });
    onMessage(cammsg::WM_CAMERA_NOT_ANSWERING, [this](int64_t, int64_t, PostedMessage&) {
        m_lostPosted = false;
        CameraAnswers();
        return int64_t(0);
    });
    onMessage(cammsg::WM_CAMERA_RECORD_ENDED, [this](int64_t, int64_t, PostedMessage&) { return int64_t(OnRecordEnded()); });
    onMessage(cammsg::WM_CAMERA_OVERHEATED, [this](int64_t, int64_t, PostedMessage&) {
        m_frame.showOverheatNotice();
        return int64_t(0);
    });
    setUpMemoryMessages();
}

// The sink goes first: what the camera's threads post while they end reaches nobody. The
// playbacks of its memory read nothing from now on.
CCameraRecorder::~CCameraRecorder()
{
    DetachPlaybacks();
}

void CCameraRecorder::customEvent(QEvent* event)
{
    if (!dispatchMessage(event))
        QObject::customEvent(event);
}

int CCameraRecorder::OnCameraTriggered()
{
    if (m_settings.burstMode)
        return 0;
    m_triggered = true;
    if (m_recording && m_syncData)
        OnTriggerActivated();
    m_frame.setStatusText(QStringLiteral("Trigger Activated"));
    return 0;
}

void CCameraRecorder::OnTriggerActivated()
{
    m_triggered = true;
    m_frame.setStatusText(QStringLiteral("Trigger Activated"));
}

int CCameraRecorder::OnTriggerBufFull()
{
    if (!endedOnItsOwn())
        return 1;
    emit stoppingOnItsOwn();
    StopRecording();
    return 1;
}

AcquisitionLink* CCameraRecorder::cameraClockedAcquisition() const
{
    AcquisitionLink* acquisition = m_settings.dataOwner ? m_frame.standAloneAcquisition() : nullptr;
    return acquisition && !acquisition->useStandAloneData() ? acquisition : nullptr;
}

int CCameraRecorder::recordedBufferCount() const
{
    return m_camera ? NextBufferNumber(*m_camera).value_or(0) : 0;
}

bool CCameraRecorder::StartRecording()
{
    if (!m_camera)
        return false;
    if (m_settings.caps.multiBuffer && !HasFreeMemory(QStringLiteral("record")))
        return false;
    emit aboutToArm();
    int frames = 0;
    // The length the camera records with, wherever it was set: the copy taken below is what
    // closing this recording's playback gives back to the camera.
    if (m_camera->GetMaxFrameCount(&frames) == kCameraOk && frames > 0)
        m_settings.recordLength = frames;
    // The free frames it starts with, the buffer of the recording before already given back.
    if (const std::optional<int> memory = memoryFrameCount())
        m_settings.memoryFrames = *memory;
    // Arming goes on with the settings as they are now.
    const CameraSettings s = m_settings;
    if (s.tracker) {
        TrackingMountLink* const mount = m_frame.trackingMount();
        m_mountCollecting = mount != nullptr;
        if (!mount || mount->Connect(kTrackingMountBaud) != 1) {
            endMountCollection();
            emit notice(QStringLiteral("Error: Tracking mount failed to start."));
            return false;
        }
    }
    if (!armAfterMount(s, frames)) {
        // Nothing records: the mount collects for nobody.
        endMountCollection();
        return false;
    }
    return true;
}

bool CCameraRecorder::armAfterMount(const CameraSettings& s, int frames)
{
    // The analog data this camera clocks: scan clock and buffer readied before it arms (the
    // session checked their channels).
    AcquisitionLink* const sync = cameraClockedAcquisition();
    if (sync && !sync->ConfigureSyncAcquisition(s.recordRate, s.samplesPerFrame, frames,
                                                m_frame.recordOptions().liveDataOption != 0))
        return false;

    // With the analog data clocked by the camera the trigger ends the recording, unless the timing
    // card ends it; beside the stand-alone acquisition the camera keeps its own trigger position,
    // so that it records on until the acquisition's end (or the card's) stops it.
    const AcquisitionLink* standAlone = s.dataOwner ? m_frame.standAloneAcquisition() : nullptr;
    m_armedPercent.reset();
    if (s.dataOwner && !s.burstMode && !s.timeSync && !(standAlone && standAlone->useStandAloneData())) {
        m_armedPercent = 100;
        m_camera->SetTriggerPosition(kEdgeFalling, 100, -1);
    } else if (s.burstMode)
        m_camera->SetTriggerPosition(s.triggerEdge, -1, s.burstFrames);
    else
        m_camera->SetTriggerPosition(s.triggerEdge, s.triggerPercent, -1);

    // A camera that clocks the data runs on its own clock, or on the card's.
    const bool master = !s.timeSync && (!s.dataOwner || sync) && s.chainPosition < 1 && !s.externalMaster;
    if (master)
        m_camera->SetSlaveMode(false);
    else if (m_camera->SetSlaveMode(true) != kCameraOk && s.cameraType != 1)
        return false;

    m_replaceModeAtStart = s.replaceMode;
    m_recordLengthAtStart = s.recordLength;
    emit playbacksAside(true);

    // The scans start before the camera arms, so that the first scan is its first frame's.
    if (sync) {
        QString title = m_windowTitle.value_or(s.label) + QStringLiteral(" Live Data");
        if (!m_frame.recordOptions().liveDataOption)
            title += QStringLiteral(" [Graphing Disabled]");
        if (!sync->StartSyncAcquisition(title)) {
            emit playbacksAside(false);
            return false;
        }
    }

    // The buffer the recording goes into; the ones before it stay readable.
    const int into = s.caps.multiBuffer ? recordedBufferCount() : -2;
    // A camera that cannot be armed says so; a refused arming is never reported as a recording.
    if (m_camera->SetMode(kModeRecord, 0, 0, s.liveWhileRecording ? 1 : 0) != kCameraOk) {
        if (sync)
            sync->StopSyncAcquisition();
        emit notice(QStringLiteral("%1 could not be armed for recording.").arg(s.label));
        if (s.live)
            m_camera->SetMode(kModeLive, 0, 0, 0);
        emit playbacksAside(false);
        return false;
    }
    m_cameraLost = m_stopWhenBack = false;
    m_armedBuffer = into;
    // Playbacks of what the camera records over read nothing more.
    DetachPlaybacks(into);
    m_lostSaid = false;
    m_settings.live = false;
    m_liveLost = false;
    emit armed(into);
    m_recording = true;
    m_settings.bufferRecorded = false;
    m_settings.lastBufferFrames = s.recordLength;
    m_settings.lastBufferMemory = s.memoryFrames;
    m_recovery = false;
    m_chain.setArmed(true);
    m_manualStop = false;
    m_chainStopState = 2;
    m_triggered = false;
    m_framesRecorded = 0;
    m_syncData = sync != nullptr;
    m_lastScanCount = 0;
    return true;
}

bool CCameraRecorder::endedOnItsOwn() const
{
    // The watch of a recording stopped by hand reports its end on its own time, which may come
    // after the next recording armed: a camera that still records has not ended.
    int mode = 0;
    return m_recording && !(m_camera && m_camera->GetMode(&mode) == kCameraOk && mode == kModeRecord);
}

void CCameraRecorder::StopRecording()
{
    if (!m_camera)
        return;
    // A camera that does not answer keeps its recording, and its playbacks stay aside; it is
    // stopped once it answers again.
    if (!CameraAnswers()) {
            m_stopWhenBack = true;
        return;
    }
    const CameraSettings& s = m_settings;
    const bool stopped = stopDevice();
    if (!stopped) {
        // It records on, and its recording is kept until a later stop goes through.
        m_stopWhenBack = true;
        emit notice(QStringLiteral("Early Return, %1").arg(s.chainPosition));
        return;
    }
    finishStop(s);
}

void CCameraRecorder::giveBackEmptyBuffer()
{
    // Only the buffer this recording went into, and only while it is the camera's last: a
    // recording the camera never appended leaves the one before it alone.
    if (!m_settings.caps.multiBuffer || m_armedBuffer < 1 || recordedBufferCount() - 1 != m_armedBuffer)
        return;
    if (m_camera->ClearLastBuffer() != kCameraOk)
        return;
    m_settings.bufferRecorded = false;
    m_camera->GetMemoryFrameCount(&m_settings.memoryFrames);
    m_camera->GetRecordedBufferCount(&m_settings.recordedBuffers);
}

void CCameraRecorder::endMountCollection()
{
    if (!std::exchange(m_mountCollecting, false))
        return;
    if (TrackingMountLink* mount = m_frame.trackingMount())
        mount->StopCollection();
}

bool CCameraRecorder::stopDevice()
{
    // Its samples end with the frames: the lookups after the stop see every one.
    endMountCollection();
    CCameraAbstract* const camera = m_camera.get();
    camera->StopRecord();
    // A camera stopped by other means may refuse a second playback mode: it is stopped.
    int mode = 0;
    return camera->SetMode(kModePlayback, 0, 0, 0) != kCameraFailed ||
           (camera->GetMode(&mode) == kCameraOk && mode == kModePlayback);
}

void CCameraRecorder::finishStop(const CameraSettings& s)
{
    emit playbacksAside(false);
    m_recording = false;
    m_cameraLost = m_stopWhenBack = false;
    m_framesRecorded = 0;
    int frames = 0;
    const bool counted = m_camera->GetFrameCount(&frames) == kCameraOk;
    m_framesRecorded = frames;
    if (counted && frames == 0)
        giveBackEmptyBuffer();
    // In replace mode its buffer goes back to the camera when its playback closes, before the
    // next recording.
    m_settings.bufferRecorded = s.caps.multiBuffer && m_replaceModeAtStart && m_framesRecorded >= 1;
    std::shared_ptr<RecordingResult> result = endResult();
    EndSyncAcquisition();
    emit recordingEnded();
    m_chain.recordingResult(s.chainPosition, std::move(result));
    m_chain.chainStopped(s.chainPosition);
    m_chain.cameraFinished();
    // The warnings of a short recording come after the chain stopped.
    m_sink.post(cammsg::WM_CAMERA_RECORD_ENDED);
}

int CCameraRecorder::OnRecordEnded()
{
    // An unattended automatic download waits for nobody to answer a message.
    if (m_chain.autoDownloadArmed())
        return 0;
    emit recordEndReported();
    if (recordpage::IsTtlType(m_settings.cameraType) && m_camera)
        m_camera->SetSlaveMode(false);
    return 0;
}

QString CCameraRecorder::CameraLostText(const QString& label)
{
    return QStringLiteral("%1 does not answer.\nWhat it recorded stays in the camera's memory and is read out once "
                          "the camera is connected again.")
        .arg(label);
}

QString CCameraRecorder::IdleCameraLostText(const QString& label)
{
    return QStringLiteral("%1 does not answer.").arg(label);
}

bool CCameraRecorder::deviceAnswers() const
{
    int mode = 0;
    return m_camera && m_camera->GetMode(&mode) != kCameraFailed;
}

bool CCameraRecorder::CameraAnswers()
{
    const bool answers = deviceAnswers();
    if (answers) {
        m_lostSaid = false;  // a camera that goes again is told of again
        return true;
    }
    // The title stops claiming a live picture before the box is up.
    loseLive();
    // Only a recording, or one a playback reads, stays in the camera's memory to be read out once
    // it answers again: a live camera has nothing there.
    const bool holdsRecording =
        m_recording || std::any_of(m_links.begin(), m_links.end(), [](const auto& l) { return !l.expired(); });
    if (!std::exchange(m_lostSaid, true))
        emit notice(RecordingNotice{holdsRecording ? CameraLostText(m_settings.label)
                                                   : IdleCameraLostText(m_settings.label),
                                    QStringLiteral("Tavro"), true});
    NoAnswer();
    return false;
}

void CCameraRecorder::NoAnswer()
{
    if (m_recording)
        m_cameraLost = true;
}

void CCameraRecorder::WatchLostCamera()
{
    if (!m_recording || !m_cameraLost)
        return;
    int mode = 0;
    if (!m_camera || m_camera->GetMode(&mode) == kCameraFailed)
        return;
    if (mode != kModeRecord || m_stopWhenBack)
        StopRecording();
}

void CCameraRecorder::EndSyncAcquisition()
{
    if (!m_syncData)
        return;
    m_syncData = false;
    if (AcquisitionLink* sync = cameraClockedAcquisition())
        sync->StopSyncAcquisition();
}

void CCameraRecorder::FinishPendingStop()
{
    if (!m_recording || !m_stopWhenBack)
        return;
    StopRecording();
    if (m_recording)
        emit notice(QStringLiteral("%1 could not be stopped: its recording stays in the camera's memory and was "
                                   "not opened.")
                        .arg(m_settings.label));
    // Said once: the reset that follows drops it.
    m_stopWhenBack = false;
}

void CCameraRecorder::ResetRecordState()
{
    FinishPendingStop();
    // Nothing records any more: its playbacks come back.
    if (m_recording)
        emit playbacksAside(false);
    if (m_camera) {
        m_camera->StopRecord();
        m_camera->SetMode(kModeIdle, 0, 0, 0);
    }
    m_recording = false;
    endMountCollection();
    m_frame.setStatusText(QString());
    EndSyncAcquisition();
    if (m_camera)
        m_camera->SetSlaveMode(false);
    emit recordStateReset();
}

CCameraRecorder::ChainStop CCameraRecorder::StopByChain(bool manual)
{
    if (!m_camera || !m_recording) {
        m_chainStopState = 2;
        return ChainStop::NotRecording;
    }
    const CameraSettings& s = m_settings;
    // A camera that filled its recording after its own trigger ended by itself, even when its
    // notice comes after the end of the one before: it keeps its own trigger frame and stops on
    // that notice.
    if (recordpage::IsTtlType(s.cameraType) || (!m_recovery && endedOnItsOwn())) {
        m_chainStopState = 2;
        return ChainStop::EndsOnItsOwn;
    }
    if (!stopDevice()) {
        m_recovery = true;
        m_chainStopState = 0;
        return ChainStop::WouldNotStop;
    }
    if (manual)
        m_manualStop = true;
    finishStop(s);
    m_chainStopState = 1;
    return ChainStop::Stopped;
}

void CCameraRecorder::StopForRecovery()
{
    if (!m_camera)
        return;
    m_camera->StopRecord();
    m_camera->SetMode(kModePlayback, 0, 0, 0);
    m_recording = false;
    endMountCollection();
}

void CCameraRecorder::RecordAgainForRecovery()
{
    // Its playback shows memory the new recording overwrites, so it goes first.
    emit overPlayback();
    // Without the data and the card's time: the camera after it ends the recording.
    m_settings.live = false;
    m_settings.dataOwner = false;
    m_settings.timeSync = false;
    m_recording = true;
    m_recovery = false;
    m_camera->SetSlaveMode(false);
    m_camera->SetTriggerPosition(kEdgeFalling, 0, -1);
    m_camera->SetMode(kModeRecord, 0, 0, 0);
}

void CCameraRecorder::EndRecovery(bool takeData, bool takeTimeSync)
{
    if (takeData)
        m_settings.dataOwner = true;
    if (takeTimeSync)
        m_settings.timeSync = true;
    m_recovery = false;
}
