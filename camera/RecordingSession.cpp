#include "camera/RecordingSession.h"

#include "camera/CameraAbstract.h"
#include "core/FrameLink.h"
#include "core/RecordOptions.h"
#include "core/TimeSyncLink.h"
#include "video/AVIView.h"
#include "video/FileTime.h"
#include "video/FramePositions.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMaxCameras = 8;

} // namespace

CRecordingSession::CRecordingSession(FrameLink& frame, RecordingAcquisition& acquisition,
                                     std::unique_ptr<RecordingSaver> saver, Clock& clock)
    : m_frame(frame), m_acquisition(acquisition), m_end(frame.recordOptions(), *this),
      m_cycle(std::make_unique<CAutoDownloadCycle>(&frame, *this, std::move(saver), clock))
{
}

CRecordingSession::~CRecordingSession() = default;

void CRecordingSession::JoinChain(RecordingCamera& camera)
{
    if (std::find(m_cameras.begin(), m_cameras.end(), &camera) == m_cameras.end())
        m_cameras.push_back(&camera);
}

void CRecordingSession::LeaveChain(RecordingCamera& camera)
{
    m_cameras.erase(std::remove(m_cameras.begin(), m_cameras.end(), &camera), m_cameras.end());
}

RecordingCamera* CRecordingSession::camera(int position) const
{
    if (position < 0)
        return nullptr;
    const auto it = std::find_if(m_cameras.begin(), m_cameras.end(),
                                 [position](const RecordingCamera* c) { return c->chainPosition() == position; });
    return it == m_cameras.end() ? nullptr : *it;
}

CameraViewLink* CRecordingSession::cameraAt(int position) { return camera(position); }

CameraViewLink* CRecordingSession::masterCamera() { return master(); }

int CRecordingSession::cameraCount()
{
    int n = 0;
    for (int p = 0; p < kMaxCameras; ++p)
        n += camera(p) ? 1 : 0;
    return n;
}

bool CRecordingSession::isMasterCameraRecording() const
{
    const RecordingCamera* first = master();
    return first && first->isRecording();
}

bool CRecordingSession::cameraPlaybackOpen(int position) const
{
    const RecordingCamera* c = camera(position);
    return c && c->playbackView();
}

void CRecordingSession::PostCameraFinished()
{
    QTimer::singleShot(0, &m_posts, [this] { OnCameraFinished(); });
}

void CRecordingSession::EndRecordingAll()
{
    for (int position = kMaxCameras - 1; position >= 0; --position)
        if (RecordingCamera* c = camera(position))
            c->ResetRecordState();
    m_end.setArmed(false);
    const CRecordOptions& options = m_frame.recordOptions();
    if (options.useTavro)
        m_acquisition.abortAcquisition();
    if (TimeSyncLink* card = m_frame.timeSyncPage(); options.useGpsIrig && card)
        card->Disarm();
}

bool CRecordingSession::masterCameraRecording()
{
    RecordingCamera* first = master();
    int mode = 0;
    return first && first->camera() && first->camera()->GetMode(&mode) == kCameraOk && mode == kModeRecord;
}

void CRecordingSession::stopMasterRecording()
{
    if (RecordingCamera* first = master())
        first->StopRecording();
}

void CRecordingSession::propagateChainCorrection()
{
    if (RecordingCamera* first = master())
        first->PropagateChainCorrection();
}

void CRecordingSession::masterPostRecordCorrection()
{
    if (RecordingCamera* first = master())
        first->PostRecordCorrection();
}

bool CRecordingSession::dataAcquisitionOn() { return m_frame.recordOptions().useTavro != 0; }

bool CRecordingSession::timingCardSync() { return m_frame.recordOptions().useGpsIrig != 0; }

void CRecordingSession::correctAcquiredData(int endKind)
{
    RecordingCamera* first = master();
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
    RecordingCamera* first = master();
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
    RecordingCamera* first = master();
    return first && first->autoDownload().armed;
}

void CRecordingSession::autoSaveRecordings(bool armed)
{
    // On the next turn: the cameras' own end messages, posted with their ends, are handled before
    // the next recording is armed.
    QTimer::singleShot(0, &m_posts, [this, armed] { m_cycle->AutoSaveRecording(armed); });
}
