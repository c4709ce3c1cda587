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
#include <QPointer>

// Forwards recording actions to the view's recorder and follows its progress through signals
// connected directly, so each reaction runs inside the recorder's step. Before arming, the live
// image is snapshotted. Playbacks are minimized while recording and restored afterwards. Arming
// starts a 700 ms timer that alternates the title with "Recording..." and flashes the window. When
// recording ends, the timer stops, the status is cleared, and a warning appears if too few frames
// were recorded.
void CCameraView::setUpRecordingMessages()
{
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
    // Fails without asking the recorder when there is none or when view creation failed.
    return m_recorder && !m_creationFailed && m_recorder->StartRecording();
}

void CCameraView::watchRecording()
{
    // Direct, at the recorder's steps, in its order; the window as context cuts them as it goes.
    if (fw::Document* doc = document()) {
        // The current title is passed now, because the connection only carries later changes.
        m_recorder->setWindowTitle(doc->title());
        connect(doc, &fw::Document::titleChanged, this, [this](const QString& title) {
            if (m_recorder)
                m_recorder->setWindowTitle(title);
        }, Qt::DirectConnection);
    }
    connect(m_recorder, &CCameraRecorder::aboutToArm, this, [this] {
        // A snapshot is taken only in live mode, together with the window's geometry at that
        // moment.
        if (cfg().live)
            SnapshotLiveImage();
    }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::playbacksAside, this, &CCameraView::playbacksAside, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::armed, this, &CCameraView::armed, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::recordingEnded, this, [this] {
        endRecordingStatus();
        update();
    }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::recordEndReported, this, &CCameraView::OnRecordEnded, Qt::DirectConnection);
    // Its playback shows memory the recording goes over.
    connect(m_recorder, &CCameraRecorder::overPlayback, this, &CCameraView::DiscardPlayback, Qt::DirectConnection);
}

void CCameraView::playbacksAside(bool aside)
{
    // Restores the playbacks when recording no longer needs them out of the way. Otherwise it
    // minimizes them and brings a minimized camera window back to normal size.
    if (!aside) {
        ShowPlaybackViews(kShowUnchanged, 1);
        return;
    }
    ShowPlaybackViews(kShowMinimized, 0);
    if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr; sub && sub->isMinimized())
        sub->showNormal();
}

void CCameraView::armed(int)
{
    m_statusTimer.start();
    m_titleBlink = false;
    update();
    // The frame geometry is recorded only when the window is not minimized, so the last normal
    // geometry is kept.
    if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr; sub && !sub->isMinimized())
        m_frameRect = sub->geometry();
}

void CCameraView::OnTimer(int id)
{
    if (id != kRecordStatusTimer)
        return;
    // The lost-camera watch runs only while the camera still answers, and recording is checked
    // again after it.
    if (isRecording() && m_recorder->CameraAnswers())
        m_recorder->WatchLostCamera();
    if (!isRecording())
        return;
    fw::Document* doc = document();
    // Each 700 ms tick flips the title, so "Recording..." and the normal title alternate on every
    // tick.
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

int CCameraView::SendTrigger()
{
    return m_recorder ? m_recorder->SendTrigger() : kCameraFailed;
}

bool CCameraView::GetChainMasterSetting() const
{
    // The chain's first recorder is the master; without one, the view's own isTriggered is used.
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

void CCameraView::OnRecordEnded()
{
    m_frame->selectPanelTab(1);
    // Without burst mode, 0 or 1 recorded frame warns about the synchronization connection. In
    // burst mode, only 0 frames gives a warning, saying that no bursts were recorded.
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
}

void CCameraView::ResetRecordState()
{
    // Without a recorder, the view goes straight back to live display.
    if (m_recorder)
        m_recorder->ResetRecordState();
    else
        backToLive();
}

void CCameraView::backToLive()
{
    m_statusTimer.stop();
    FitWindowToImage(true);
    UpdateTitle();
}

void CCameraView::EnterPlainChainState()
{
    if (m_recorder)
        m_recorder->EnterPlainChainState();
}
