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
#include "video/FileTime.h"
#include "video/RecordingResult.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace {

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
    onMessage(cammsg::WM_CAMERA_RECORD_ENDED, [this](int64_t, int64_t, fw::PostedMessage&) { return int64_t(OnRecordEnded()); });
    m_statusTimer.setInterval(700);
    QObject::connect(&m_statusTimer, &QTimer::timeout, this, [this] { OnTimer(kRecordStatusTimer); });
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
    return m_recorder && !m_creationFailed && m_recorder->StartRecording();
}

QString CCameraView::windowTitle() const
{
    const fw::Document* doc = document();
    return doc ? doc->title() : cfg().label;
}

bool CCameraView::readyToRecord()
{
    if (cfg().caps.multiBuffer && !m_recorder->HasFreeMemory(QStringLiteral("record")))
        return false;
    if (cfg().live)
        SnapshotLiveImage();
    return true;
}

void CCameraView::playbacksAside(bool aside)
{
    if (!aside) {
        ShowPlaybackViews(kShowUnchanged, 1);
        return;
    }
    ShowPlaybackViews(kShowMinimized, 0);
    if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr; sub && sub->isMinimized())
        sub->showNormal();
}

void CCameraView::recordingArmed(int intoBuffer)
{
    // Playbacks of what the camera records over read nothing more.
    detachPlaybacks(intoBuffer);
    m_lostSaid = false;
    cfg().live = false;
    m_statusTimer.start();
    m_titleBlink = false;
    update();
    if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr; sub && !sub->isMinimized())
        m_frameRect = sub->geometry();
}

bool CCameraView::mayStop()
{
    return cameraAnswers();
}

std::shared_ptr<RecordingResult> CCameraView::recordingStopped()
{
    std::shared_ptr<RecordingResult> result = framesRecorded() >= 1 ? MakeRecordingResult() : nullptr;
    if (!result)
        return nullptr;
    if (recordsSyncData())
        TransferSyncData(*result);
    StoreRecordingTimes(*result);
    InitLocationSet(*result);
    if (cfg().tracker)
        StoreTrackerRecords(*result);
    return result;
}

void CCameraView::recordingEnded()
{
    endRecordingStatus();
    update();
}

void CCameraView::recordingEndReported() { m_sink.post(cammsg::WM_CAMERA_RECORD_ENDED); }

void CCameraView::showNotice(const QString& text) { ShowTavro(text); }

void CCameraView::recordingAgainForRecovery() { DiscardPlayback(); }

void CCameraView::OnTimer(int id)
{
    if (id != kRecordStatusTimer)
        return;
    if (isRecording() && cameraAnswers() && m_recorder)
        m_recorder->WatchLostCamera();
    if (!isRecording())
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

void CCameraView::OnTriggerActivated()
{
    if (m_recorder)
        m_recorder->OnTriggerActivated();
    else
        m_frame->setStatusText(QStringLiteral("Trigger Activated"));
}

int CCameraView::SendTrigger()
{
    return m_recorder ? m_recorder->SendTrigger() : kCameraFailed;
}

bool CCameraView::GetChainMasterSetting() const
{
    const CCameraRecorder* master = m_session.recorder(0);
    return master ? master->isTriggered() : isTriggered();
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
    if (m_recorder)
        m_recorder->StopRecording();
}

void CCameraView::TransferSyncData(RecordingResult& result)
{
    if (m_recorder->TransferSyncData(result))
        return;
    fw::prompt().warn(QStringLiteral("Please check the cable and jumper connections. \n\rYou may need to Disable "
                                     "Live Data Graphing."),
                      QStringLiteral("Warning: Data can not be acquired."));
    // An unattended cycle would go on recording without data.
    if (m_frame->autoDownloadActive())
        m_frame->autoDownloadOptions().engaged = false;
}

void CCameraView::StoreRecordingTimes(RecordingResult& result)
{
    const QDateTime now = m_rig.clock().localNow();
    const QDate date = now.date();
    const QTime time = now.time();
    const FileTime stop = FileTimeFromCalendar(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                               time.second(), int64_t(time.msec()) * 10'000);
    RecordedTimes& times = result.times;
    times.frameRate = float(cfg().recordRate);
    times.timeSource = kTimeAtAcquisition;
    AddTicksToFileTime(stop, -FramePeriodTicks(framesRecorded() - 1, cfg().recordRate), times.firstFrame);
    AddTicksToFileTime(times.firstFrame, FramePeriodTicks(result.zeroFrame, cfg().recordRate), times.trigger);
}

void CCameraView::InitLocationSet(RecordingResult& result) { result.locationSet = true; }

void CCameraView::StoreTrackerRecords(RecordingResult& result)
{
    TrackingMountLink* mount = m_frame->trackingMount();
    TrackingMountLink::Pointing newest;
    // A mount that sent nothing leaves the frames without pointing rather than at 0/0.
    if (!mount || !mount->FindPointingAtTime(0, newest))
        return;
    // Frame i lies (frames - i) frame times before the newest sample.
    std::vector<TrackingMountLink::Pointing> perFrame(static_cast<size_t>(framesRecorded()));
    for (int i = 0; i < framesRecorded(); ++i)
        mount->FindPointingAtTime(double(i - framesRecorded()) / cfg().recordRate * 1000.0, perFrame[size_t(i)]);
    result.pointing = std::move(perFrame);
}

int CCameraView::OnRecordEnded()
{
    // A window that left the chain is closing: what it recorded went with its camera.
    if (!m_recorder)
        return 0;
    // An unattended automatic download waits for nobody to answer a message.
    const CCameraView* master = viewAtPosition(0);
    if (m_autoDownload.armed || (master && master->autoDownload().armed))
        return 0;
    m_frame->selectPanelTab(1);
    if (framesRecorded() < 2) {
        if (!cfg().burstMode)
            fw::prompt().show(QStringLiteral("Please check the synchronization connection to your camera."),
                              QStringLiteral("Warning: One frame (or less) recorded."), fw::Prompt::Buttons::Ok,
                              fw::Prompt::Icon::Warning);
        else if (framesRecorded() == 0)
            fw::prompt().show(QStringLiteral("No bursts were recorded.  You must trigger at least once before hitting "
                                             "stop."),
                              QStringLiteral("Warning"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
    }
    if (IsTtlType(cfg().cameraType) && camera())
        camera()->SetSlaveMode(false);
    return 0;
}

void CCameraView::ResetRecordState()
{
    if (m_recorder)
        m_recorder->ResetRecordState();
    m_statusTimer.stop();
    FitWindowToImage(true);
    UpdateTitle();
}

void CCameraView::EnterPlainChainState()
{
    if (m_recorder)
        m_recorder->EnterPlainChainState();
}
