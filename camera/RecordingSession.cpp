#include "camera/RecordingSession.h"

#include "camera/AutoDownloadCycle.h"
#include "camera/CameraView.h"
#include "shell/core/FrameLink.h"
#include "shell/core/RecordOptions.h"
#include "shell/core/TimeSyncLink.h"
#include "video/AVIView.h"
#include "video/FileTime.h"
#include "video/FramePositions.h"

#include <QPointer>

namespace {

constexpr int kMaxCameras = 8;

} // namespace

CRecordingSession::CRecordingSession(FrameLink& frame, RecordingAcquisition& acquisition, CAutoDownloadCycle* cycle)
    : m_frame(frame), m_acquisition(acquisition), m_cycle(cycle), m_end(frame.recordOptions(), *this)
{
}

CRecordingSession::~CRecordingSession() = default;

CCameraView* CRecordingSession::camera(int position) const
{
    return dynamic_cast<CCameraView*>(m_frame.cameraAtPosition(position));
}

CameraViewLink* CRecordingSession::cameraAt(int position) { return m_frame.cameraAtPosition(position); }

CameraViewLink* CRecordingSession::masterCamera() { return m_frame.cameraAtPosition(0); }

int CRecordingSession::cameraCount()
{
    int n = 0;
    for (int p = 0; p < kMaxCameras; ++p)
        n += m_frame.cameraAtPosition(p) ? 1 : 0;
    return n;
}

bool CRecordingSession::isMasterCameraRecording() const
{
    const CameraViewLink* first = m_frame.cameraAtPosition(0);
    return first && first->isRecording();
}

bool CRecordingSession::cameraPlaybackOpen(int position) const
{
    const CCameraView* view = camera(position);
    return view && view->playbackView();
}

CAutoDownloadCycle* CRecordingSession::autoDownloadCycle() const
{
    return m_cycle ? m_cycle : CAutoDownloadCycle::OfFrame(&m_frame);
}

void CRecordingSession::EndRecordingAll()
{
    for (int position = kMaxCameras - 1; position >= 0; --position)
        if (CCameraView* view = camera(position))
            view->ResetRecordState();
    m_end.setArmed(false);
    const CRecordOptions& options = m_frame.recordOptions();
    if (options.useTavro)
        m_acquisition.abortAcquisition();
    if (TimeSyncLink* card = m_frame.timeSyncPage(); options.useGpsIrig && card)
        card->Disarm();
}

bool CRecordingSession::masterCameraRecording()
{
    CCameraView* first = master();
    int mode = 0;
    return first && first->camera() && first->camera()->GetMode(&mode) == kCameraOk && mode == kModeRecord;
}

void CRecordingSession::stopMasterRecording()
{
    if (CCameraView* first = master())
        first->StopRecording();
}

void CRecordingSession::propagateChainCorrection()
{
    if (CCameraView* first = master())
        first->PropagateChainCorrection();
}

void CRecordingSession::masterPostRecordCorrection()
{
    if (CCameraView* first = master())
        first->PostRecordCorrection();
}

bool CRecordingSession::dataAcquisitionOn() { return m_frame.recordOptions().useTavro != 0; }

bool CRecordingSession::timingCardSync() { return m_frame.recordOptions().useGpsIrig != 0; }

void CRecordingSession::correctAcquiredData(int endKind)
{
    CCameraView* first = master();
    auto* playback = first ? dynamic_cast<PlaybackViewLink*>(first->playbackView()) : nullptr;
    if (!playback)
        return;
    // The data the master clocked are in its playback already, aligned with its trigger frame.
    if (m_end.cameraClocked())
        m_acquisition.openRecordedDataGraph(*playback);
    else
        m_acquisition.copyRunInto(*playback, endKind);
}

void CRecordingSession::correctFrameTimes(int endKind)
{
    CCameraView* first = master();
    TimeSyncLink* card = m_frame.timeSyncPage();
    auto* playback = first ? qobject_cast<CAVIView*>(first->playbackView()) : nullptr;
    if (!card || !playback)
        return;
    // With analog data the card's heartbeat clocked the acquisition too: it counted scans, and the
    // acquisition knows where its trigger fell among them.
    // Data the camera clocked leave the heartbeat at the frame rate: the card counted frames.
    const std::optional<CardAnalogAlignment> analog =
        m_end.sensorsExpected() ? m_acquisition.cardAlignment() : std::nullopt;
    const int frames = CardCountedFrames(card->GetFrameCount(), analog);
    if (endKind == CRecordingEnd::EndStoppedHere)
        playback->SetZeroFrame(playback->frameCount() - frames - 1);
    if (analog)
        m_acquisition.setCardZeroScan(*playback, frames, *analog);
    CFrameTimeInfo& times = playback->frameTimes();
    const float heartbeat = card->GetHeartbeatRate();
    times.SetTimeSource(4);
    times.SetFrameRate(heartbeat);
    uint32_t seconds = 0, microseconds = 0;
    FileTime trigger = 0, end = 0, firstFrame = 0;
    card->GetTriggerEventTime(seconds, microseconds);
    UnixTimeToFileTime(seconds, microseconds, trigger);
    times.SetTriggerTime(trigger);
    // A camera that ends on its own stopped its frames after the card's count past the zero
    // frame; otherwise the master counted them when it stopped.
    const int n = endKind == CRecordingEnd::EndOnItsOwn ? playback->zeroFrame() + frames + 1 : first->framesRecorded();
    card->GetEndEventTime(seconds, microseconds);
    UnixTimeToFileTime(seconds, microseconds, end);
    AddTicksToFileTime(end, CardFirstFrameShift(heartbeat, n, analog), firstFrame);
    times.SetFirstFrameTime(firstFrame);

    // The receiver's position, once the page has read one, as frame 0's location.
    float latitude = -1.0f, longitude = -1.0f, altitude = -1.0f;
    card->GetCachedPosition(latitude, longitude, altitude);
    if (playback->framePositions() && (latitude != -1.0f || longitude != -1.0f || altitude != -1.0f))
        playback->framePositions()->recordLocation(latitude, longitude, altitude);
    // Shown once the card's times are in, so the time lines never show the host's guess.
    playback->ShowCurrentFrame(true);
    playback->UpdatePlayControls();
}

bool CRecordingSession::autoDownloadActive()
{
    CCameraView* first = master();
    return first && first->autoDownload().armed;
}

void CRecordingSession::autoSaveRecordings(bool armed)
{
    // On the next turn: the cameras' own end messages, posted with their ends, are handled before
    // the next recording is armed.
    QPointer<CAutoDownloadCycle> cycle = autoDownloadCycle();
    if (cycle)
        QMetaObject::invokeMethod(
            cycle, [cycle, armed] {
                if (cycle)
                    cycle->AutoSaveRecording(armed);
            },
            Qt::QueuedConnection);
}
