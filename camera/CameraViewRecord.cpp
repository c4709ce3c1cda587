// The camera view's recording: arming, the trigger, the end of the recording and the chain stop.
#include "camera/CameraView.h"

#include "camera/RecordingSession.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "core/PlaybackLinks.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace {

bool IsTtlType(int type)
{
    return type == 3 || type == 4 || type == 5 || type == 8;
}

} // namespace

void CCameraView::setUpRecordingMessages()
{
    onMessage(cammsg::WM_CAMERA_RECORD_ENDED, [this](int64_t, int64_t, fw::PostedMessage&) { return int64_t(OnRecordEnded()); });
    m_statusTimer.setInterval(700);
    QObject::connect(&m_statusTimer, &QTimer::timeout, this, [this] { OnTimer(kRecordStatusTimer); });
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

void CCameraView::recordingArmed(int)
{
    cfg().live = false;
    m_statusTimer.start();
    m_titleBlink = false;
    update();
    if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr; sub && !sub->isMinimized())
        m_frameRect = sub->geometry();
}

bool CCameraView::mayStop()
{
    return m_recorder->CameraAnswers();
}

void CCameraView::recordingEnded()
{
    endRecordingStatus();
    update();
}

void CCameraView::recordingEndReported() { m_sink.post(cammsg::WM_CAMERA_RECORD_ENDED); }

void CCameraView::showNotice(const RecordingNotice& notice)
{
    fw::prompt().show(notice.text, notice.title, fw::Prompt::Buttons::Ok,
                      notice.exclamation ? fw::Prompt::Icon::Warning : fw::Prompt::Icon::None);
}

void CCameraView::recordingAgainForRecovery() { DiscardPlayback(); }

void CCameraView::OnTimer(int id)
{
    if (id != kRecordStatusTimer)
        return;
    if (isRecording() && m_recorder->CameraAnswers())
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

int CCameraView::OnRecordEnded()
{
    // A window that left the chain is closing: what it recorded went with its camera.
    if (!m_recorder)
        return 0;
    // An unattended automatic download waits for nobody to answer a message.
    if (m_session.autoDownloadArmed())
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
