// The camera view's recording: arming, the trigger, the end of the recording and the chain stop.
#include "camera/CameraView.h"

#include "camera/CameraRig.h"
#include "camera/RecordingSession.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/Prompt.h"
#include "core/AcquisitionLink.h"
#include "core/AutoDownloadOptions.h"
#include "core/FrameLink.h"
#include "core/PlaybackLinks.h"
#include "core/TrackingMountLink.h"
#include "video/AVIView.h"
#include "video/FileTime.h"
#include "video/FramePositions.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace {

// The line speed of the mount a recording reads.
constexpr int kTrackingMountBaud = 38400;

bool IsTtlType(int type)
{
    return type == 3 || type == 4 || type == 5 || type == 8;
}

void ShowTavro(const QString& text)
{
    fw::prompt().show(text, QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
}

} // namespace

void CCameraView::setUpRecordingMessages()
{
    onMessage(cammsg::WM_CAMERA_TRIGGERED, [this](int64_t, int64_t, fw::PostedMessage&) { return int64_t(OnCameraTriggered()); });
    onMessage(cammsg::WM_CAMERA_RECORDING_DONE,
              [this](int64_t, int64_t, fw::PostedMessage&) { return int64_t(OnTriggerBufFull()); });
    onMessage(cammsg::WM_CAMERA_RECORD_ENDED, [this](int64_t, int64_t, fw::PostedMessage&) { return int64_t(OnRecordEnded()); });
    m_statusTimer.setInterval(700);
    QObject::connect(&m_statusTimer, &QTimer::timeout, this, [this] { OnTimer(kRecordStatusTimer); });
}

AcquisitionLink* CCameraView::cameraClockedAcquisition() const
{
    AcquisitionLink* acquisition = m_dataOwner ? m_frame->standAloneAcquisition() : nullptr;
    return acquisition && !acquisition->useStandAloneData() ? acquisition : nullptr;
}

bool CCameraView::ConfigureSyncAcquisition(AcquisitionLink& acquisition, int recordLength)
{
    return acquisition.ConfigureSyncAcquisition(m_recordRate, m_samplesPerFrame, recordLength,
                                                m_frame->recordOptions().liveDataOption != 0);
}

CCameraView* CCameraView::viewAtPosition(int position) const
{
    return CameraWindowOf(m_session.camera(position));
}

void CCameraView::SnapshotLiveImage()
{
    m_snapshot = grab().toImage();
    m_snapshotGeometry = liveGeometry();
}

bool CCameraView::StartRecording()
{
    if (!m_camera || m_creationFailed)
        return false;
    if (m_caps.multiBuffer && !HasFreeMemory(QStringLiteral("record")))
        return false;
    if (m_live)
        SnapshotLiveImage();
    int frames = 0;
    // The length the camera records with, wherever it was set: the copy taken below is what
    // closing this recording's playback gives back to the camera.
    if (m_camera->GetMaxFrameCount(&frames) == kCameraOk && frames > 0)
        m_recordLength = frames;
    m_recordSeconds = m_recordRate > 1e-7 ? double(frames) / m_recordRate : 0.0;
    if (m_tracker) {
        TrackingMountLink* mount = m_frame->trackingMount();
        if (!mount || mount->Connect(kTrackingMountBaud) != 1) {
            if (mount)
                mount->StopCollection();
            ShowTavro(QStringLiteral("Error: Tracking mount failed to start."));
            return false;
        }
    }

    // The analog data this camera clocks: channels, scan clock and buffer readied before it arms.
    AcquisitionLink* const sync = cameraClockedAcquisition();
    if (sync) {
        bool anyChannel = false;
        for (int channel = 0; channel < 64 && !anyChannel; ++channel)
            anyChannel = m_frame->acquisitionChannelOn(channel);
        if (!anyChannel) {
            fw::prompt().error(QStringLiteral("No Channels Selected."), QStringLiteral("Configuration Error"));
            return false;
        }
        if (!ConfigureSyncAcquisition(*sync, frames))
            return false;
    }

    // With the analog data clocked by the camera the trigger ends the recording, unless the timing
    // card ends it; beside the stand-alone acquisition the camera keeps its own trigger position,
    // so that it records on until the acquisition's end (or the card's) stops it.
    const AcquisitionLink* standAlone = m_dataOwner ? m_frame->standAloneAcquisition() : nullptr;
    m_armedPercent.reset();
    if (m_dataOwner && !m_burstMode && !m_timeSync && !(standAlone && standAlone->useStandAloneData())) {
        m_armedPercent = 100;
        m_camera->SetTriggerPosition(kEdgeFalling, 100, -1);
    } else if (m_burstMode)
        m_camera->SetTriggerPosition(m_triggerEdge, -1, m_burstFrames);
    else
        m_camera->SetTriggerPosition(m_triggerEdge, m_triggerPercent, -1);

    // A camera that clocks the data runs on its own clock, or on the card's.
    const bool master = !m_timeSync && (!m_dataOwner || sync) && m_chainPosition < 1 && !m_externalMaster;
    if (master)
        m_camera->SetSlaveMode(false);
    else if (m_camera->SetSlaveMode(true) != kCameraOk && m_cameraType != 1)
        return false;

    m_replaceModeAtStart = m_replaceMode;
    m_recordLengthAtStart = m_recordLength;
    m_memoryFramesAtStart = m_memoryFrames;
    ShowPlaybackViews(kShowMinimized, 0);
    if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr; sub && sub->isMinimized())
        sub->showNormal();

    // The scans start before the camera arms, so that the first scan is its first frame's.
    if (sync) {
        fw::Document* doc = document();
        QString title = (doc ? doc->title() : m_label) + QStringLiteral(" Live Data");
        if (!m_frame->recordOptions().liveDataOption)
            title += QStringLiteral(" [Graphing Disabled]");
        if (!sync->StartSyncAcquisition(title)) {
            ShowPlaybackViews(kShowUnchanged, 1);
            return false;
        }
    }

    // The buffer the recording goes into; the ones before it stay readable.
    const int into = m_caps.multiBuffer ? recordedBufferCount() : -2;
    // A camera that cannot be armed says so; a refused arming is never reported as a recording.
    const int armed = m_camera->SetMode(kModeRecord, 0, 0, m_liveWhileRecording ? 1 : 0);
    if (armed != kCameraOk) {
        if (sync)
            sync->StopSyncAcquisition();
        ShowTavro(QStringLiteral("%1 could not be armed for recording.").arg(m_label));
        if (m_live)
            m_camera->SetMode(kModeLive, 0, 0, 0);
        ShowPlaybackViews(kShowUnchanged, 1);
        return false;
    }
    // Playbacks of what the camera records over read nothing more.
    detachPlaybacks(into);
    m_cameraLost = m_lostSaid = m_stopWhenBack = false;

    m_recording = true;
    m_live = false;
    m_recovery = false;
    m_session.setArmed(true);
    m_manualStop = false;
    m_chainStopState = 2;
    m_triggered = false;
    m_framesRecorded = 0;
    m_syncData = sync != nullptr;
    m_lastScanCount = 0;
    m_statusTimer.start();
    m_titleBlink = false;
    update();
    if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr; sub && !sub->isMinimized())
        m_frameRect = sub->geometry();
    return true;
}

void CCameraView::OnTimer(int id)
{
    if (id != kRecordStatusTimer)
        return;
    if (m_recording && cameraAnswers())
        watchLostCamera();
    if (!m_recording)
        return;
    fw::Document* doc = document();
    if (!m_titleBlink) {
        if (doc)
            doc->setTitle(QStringLiteral("Recording..."));
        m_titleBlink = true;
    } else {
        UpdateTitle();
        m_titleBlink = false;
    }
    if (QWidget* w = window(); w && w->isVisible())
        QApplication::alert(w, 700);
}

int CCameraView::OnCameraTriggered()
{
    if (m_burstMode)
        return 0;
    m_triggered = true;
    if (m_recording && m_syncData)
        OnTriggerActivated();
    m_frame->setStatusText(QStringLiteral("Trigger Activated"));
    return 0;
}

void CCameraView::OnTriggerActivated()
{
    m_triggered = true;
    m_frame->setStatusText(QStringLiteral("Trigger Activated"));
}

int CCameraView::OnTriggerBufFull()
{
    // The watch of a recording stopped by hand reports its end on its own time, which may come
    // after the next recording armed: a camera that still records has not ended.
    int mode = 0;
    if (m_recording && m_camera && m_camera->GetMode(&mode) == kCameraOk && mode == kModeRecord)
        return 1;
    if (!m_recording)
        return 1;
    // Beside the analog data the playback shown is no longer this recording's: only the one the
    // stop makes is (a recording without frames leaves the camera without one).
    if (m_dataOwner || m_frame->recordOptions().useTavro)
        for (MemoryPlayback& p : m_playbacks)
            p.forgotten = true;
    StopRecording();
    return 1;
}

int CCameraView::SendTrigger()
{
    return m_camera ? m_camera->Trigger() : kCameraFailed;
}

bool CCameraView::GetChainMasterSetting() const
{
    const CCameraView* master = viewAtPosition(0);
    return master ? master->m_triggered : m_triggered;
}

void CCameraView::endRecordingStatus()
{
    m_frame->setStatusText(QString());
    m_statusTimer.stop();
    m_titleBlink = false;
    UpdateTitle();
}

void CCameraView::StopRecording()
{
    if (!m_camera)
        return;
    ShowPlaybackViews(kShowUnchanged, 1);
    // A camera that does not answer keeps its recording; it is stopped once it answers again.
    if (!cameraAnswers()) {
        m_stopWhenBack = true;
        return;
    }
    if (m_tracker)
        if (TrackingMountLink* mount = m_frame->trackingMount())
            mount->StopCollection();
    m_camera->StopRecord();
    if (m_camera->SetMode(kModePlayback, 0, 0, 0) == kCameraFailed) {
        ShowTavro(QStringLiteral("Early Return, %1").arg(m_chainPosition));
        return;
    }
    m_recording = false;
    m_cameraLost = m_stopWhenBack = false;
    m_framesRecorded = 0;
    m_camera->GetFrameCount(&m_framesRecorded);
    if (m_framesRecorded >= 1 && CreateMemoryPlayback()) {
        if (m_syncData)
            TransferSyncData();
        StoreRecordingTimes();
        InitLocationSet();
        if (m_tracker)
            StoreTrackerRecords();
    }
    endSyncAcquisition();
    endRecordingStatus();
    update();
    ChainStopRecording();
    m_session.PostCameraFinished();
    m_sink.post(cammsg::WM_CAMERA_RECORD_ENDED);
}

void CCameraView::TransferSyncData()
{
    AcquisitionLink* sync = cameraClockedAcquisition();
    auto* playback = dynamic_cast<PlaybackViewLink*>(playbackView());
    if (!sync || !playback)
        return;
    const long long scans = sync->TransferSyncData(*playback, m_framesRecorded, playback->zeroFrame());
    if (scans == 0) {
        fw::prompt().warn(QStringLiteral("Please check the cable and jumper connections. \n\rYou may need to Disable "
                                         "Live Data Graphing."),
                          QStringLiteral("Warning: Data can not be acquired."));
        // An unattended cycle would go on recording without data.
        if (m_frame->autoDownloadActive())
            m_frame->autoDownloadOptions().engaged = false;
        return;
    }
    m_lastScanCount = scans;
}

void CCameraView::endSyncAcquisition()
{
    if (!m_syncData)
        return;
    m_syncData = false;
    if (AcquisitionLink* sync = cameraClockedAcquisition())
        sync->StopSyncAcquisition();
}

void CCameraView::StoreRecordingTimes()
{
    auto* view = qobject_cast<CAVIView*>(playbackView());
    if (!view)
        return;
    const QDateTime now = m_rig.clock().localNow();
    const QDate date = now.date();
    const QTime time = now.time();
    const FileTime stop = FileTimeFromCalendar(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                               time.second(), int64_t(time.msec()) * 10'000);
    CFrameTimeInfo& times = view->frameTimes();
    times.SetFrameRate(float(m_recordRate));
    times.SetTimeSource(kTimeAtAcquisition);
    FileTime first = 0, trigger = 0;
    AddTicksToFileTime(stop, -FramePeriodTicks(m_framesRecorded - 1, m_recordRate), first);
    AddTicksToFileTime(first, FramePeriodTicks(view->zeroFrame(), m_recordRate), trigger);
    times.SetFirstFrameTime(first);
    times.SetTriggerTime(trigger);
    // The playback showed its frame before the times were known: its texts follow them now.
    view->ShowCurrentFrame(false);
}

void CCameraView::InitLocationSet()
{
    auto* view = qobject_cast<CAVIView*>(playbackView());
    if (view && view->framePositions())
        view->framePositions()->initLocation();
}

void CCameraView::StoreTrackerRecords()
{
    TrackingMountLink* mount = m_frame->trackingMount();
    auto* view = qobject_cast<CAVIView*>(playbackView());
    TrackingMountLink::Pointing newest;
    // A mount that sent nothing leaves the frames without pointing rather than at 0/0.
    if (!mount || !view || !view->framePositions() || !mount->FindPointingAtTime(0, newest))
        return;
    // Frame i lies (frames - i) frame times before the newest sample.
    std::vector<TrackingMountLink::Pointing> perFrame(static_cast<size_t>(m_framesRecorded));
    for (int i = 0; i < m_framesRecorded; ++i)
        mount->FindPointingAtTime(double(i - m_framesRecorded) / m_recordRate * 1000.0, perFrame[size_t(i)]);
    view->framePositions()->recordPointing(perFrame);
}

void CCameraView::ChainStopRecording()
{
    if (m_recovery) {
        if (CCameraView* previous = viewAtPosition(m_chainPosition - 1); previous && previous->m_camera) {
            previous->m_camera->StopRecord();
            previous->m_camera->SetMode(kModePlayback, 0, 0, 0);
            previous->m_recording = false;
        }
        const CRecordOptions& options = m_frame->recordOptions();
        if (options.useTavro && m_chainPosition == 1)
            m_dataOwner = true;
        if (options.useGpsIrig && m_chainPosition == 1)
            m_timeSync = true;
        m_recovery = false;
        m_frame->setStatusText(QStringLiteral("Bad Recording"));
    }
    CCameraView* next = viewAtPosition(m_chainPosition + 1);
    if (!next || !next->m_camera)
        return;
    if (IsTtlType(next->m_cameraType)) {
        next->m_chainStopState = 2;
        return;
    }
    next->m_camera->StopRecord();
    if (next->m_camera->SetMode(kModePlayback, 0, 0, 0) == kCameraFailed) {
        // The slave goes on recording: this camera records again so the slave is stopped with it
        // later. Its playback shows memory the new recording overwrites, so it goes first.
        next->m_recovery = true;
        DiscardPlayback();
        m_recording = true;
        m_live = false;
        m_dataOwner = false;
        m_timeSync = false;
        m_recovery = false;
        m_camera->SetSlaveMode(false);
        m_camera->SetTriggerPosition(kEdgeFalling, 0, -1);
        m_camera->SetMode(kModeRecord, 0, 0, 0);
        next->m_chainStopState = 0;
        m_session.setArmed(false);
        int mode = 0;
        next->m_camera->GetMode(&mode);
        return;
    }
    if (!next->m_recording) {
        next->m_chainStopState = 2;
        return;
    }
    if (m_manualStop)
        next->m_manualStop = true;
    next->StopRecording();
    next->m_chainStopState = 1;
}

int CCameraView::OnRecordEnded()
{
    // An unattended automatic download waits for nobody to answer a message.
    const CCameraView* master = viewAtPosition(0);
    if (m_autoDownload.armed || (master && master->m_autoDownload.armed))
        return 0;
    m_frame->selectPanelTab(1);
    if (m_framesRecorded < 2) {
        if (!m_burstMode)
            fw::prompt().show(QStringLiteral("Please check the synchronization connection to your camera."),
                              QStringLiteral("Warning: One frame (or less) recorded."), fw::Prompt::Buttons::Ok,
                              fw::Prompt::Icon::Warning);
        else if (m_framesRecorded == 0)
            fw::prompt().show(QStringLiteral("No bursts were recorded.  You must trigger at least once before hitting "
                                             "stop."),
                              QStringLiteral("Warning"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
    }
    if (IsTtlType(m_cameraType) && m_camera)
        m_camera->SetSlaveMode(false);
    return 0;
}

void CCameraView::ResetRecordState()
{
    if (m_camera) {
        m_camera->StopRecord();
        m_camera->SetMode(kModeIdle, 0, 0, 0);
    }
    m_recording = false;
    m_frame->setStatusText(QString());
    m_statusTimer.stop();
    endSyncAcquisition();
    if (m_camera)
        m_camera->SetSlaveMode(false);
    FitWindowToImage(true);
    UpdateTitle();
}

void CCameraView::EnterPlainChainState()
{
    m_multipleBuffers = false;
    m_replaceMode = false;
    m_burstMode = false;
    m_burstFrames = -1;
    m_levelMode = false;
    m_recordedBuffers = -1;
}
