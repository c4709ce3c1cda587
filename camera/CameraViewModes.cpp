// The camera window's memory modes (one buffer or several) and trigger modes (record on trigger,
// on a level, or bursts on each trigger).
#include "camera/CameraMenuModel.h"
#include "camera/CameraView.h"

#include "platform/framework/CmdUI.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "core/RecordPageLink.h"

#include <QStringList>

#include <optional>
#include <vector>

using namespace cameracmd;

namespace {

// Switches the camera between one and several memory buffers and between its trigger modes. Each
// handler refuses when the current state forbids the change, hands the change to the recorder and,
// only when that succeeds, tells the frame the camera settings changed. Leaving multiple buffers
// first asks a single warning question, built from MemoryLossParagraph, about the recordings and
// playbacks that would be lost, and then clears the buffers. Burst mode asks for a frame count,
// either freely within the camera's free memory or from the lengths the camera lists. Menu states
// come from BuildCameraModeEntries over modeMenuState, recomputed at each update.
void tell(const QString& text, const QString& caption = QStringLiteral("Tavro"))
{
    fw::prompt().show(text, caption, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

} // namespace

// Recording is checked before automatic download, and each has its own warning. A camera without
// multiple-buffer capability is refused with no message.
bool CCameraView::memoryModeRefused()
{
    if (isRecording()) {
        tell(QStringLiteral("Memory options cannot be changed while recording."));
        return true;
    }
    if (autoDownloadActive()) {
        tell(QStringLiteral("Memory options cannot be changed while auto-download is activated."), QStringLiteral("Notice"));
        return true;
    }
    return !cfg().caps.multiBuffer;
}

void CCameraView::OnMultipleBuffer()
{
    if (memoryModeRefused() || !m_recorder->SetMultipleBuffers(true))
        return;
    if (m_frame)
        m_frame->cameraSettingsChanged();
}

QString CCameraView::SingleBufferQuestion(int recordings, const QStringList& playbacks)
{
    const QString text = QStringLiteral("Changing single buffer mode will erase all recordings stored in camera "
                                        "memory. Continue?");
    const QString what = MemoryLossParagraph(recordings, playbacks);
    return what.isEmpty() ? text : text + QStringLiteral("\n\n") + what;
}

QString CCameraView::ClearAllBuffersQuestion(int recordings, const QStringList& playbacks)
{
    const QString text = QStringLiteral("Closing playback window will erase currently opened camera images and "
                                        "analysis. Continue?");
    const QString what = MemoryLossParagraph(recordings, playbacks);
    return what.isEmpty() ? text : text + QStringLiteral("\n\n") + what;
}

// Builds the loss sentence for both questions. For example, 3 recordings and playbacks A and B
// give "The recordings in buffers 1 to 3 are erased, and these playback windows close:" followed
// by A and B on their own lines. 2 recordings and no playbacks give "The recordings in buffers 1
// and 2 are erased." 0 recordings and no playbacks give an empty string, so the question stands
// alone.
QString CCameraView::MemoryLossParagraph(int recordings, const QStringList& playbacks)
{
    QString what;
    if (recordings == 1)
        what = QStringLiteral("The recording in buffer 1 is erased");
    else if (recordings == 2)
        what = QStringLiteral("The recordings in buffers 1 and 2 are erased");
    else if (recordings > 2)
        what = QStringLiteral("The recordings in buffers 1 to %1 are erased").arg(recordings);
    if (!playbacks.isEmpty())
        what += (what.isEmpty() ? QStringLiteral("These playback windows close:\n")
                                : QStringLiteral(", and these playback windows close:\n")) +
                playbacks.join(QLatin1Char('\n'));
    else if (!what.isEmpty())
        what += QLatin1Char('.');
    return what;
}

void CCameraView::OnSingleBuffer()
{
    if (memoryModeRefused())
        return;
    // The question is skipped only when recordedBufferCount returns 1. The question counts next -
    // 1 recordings, so a count of 3 gives buffers 1 and 2.
    if (const int next = recordedBufferCount(); next != 1) {
        // One question for the switch, about every playback it closes, each in sight; a playback
        // that cannot close now says so first, and nothing is asked.
        if (playbackRefusesClose(-1))
            return;
        ShowPlaybacksInSight(-1);
        // Any answer other than Yes, or a recorder that has gone in the meantime, leaves the mode
        // unchanged.
        if (fw::prompt().show(SingleBufferQuestion(next - 1, playbackTitles(-1)), QStringLiteral("Warning"),
                              fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning) != fw::Answer::Yes ||
            !m_recorder)
            return;
        // The result of agreePlaybackLoss is held until the end of this block, across
        // ClearAllBuffers.
        const auto agreed = m_recorder->agreePlaybackLoss(true);
        ClearAllBuffers();
    }
    // A playback that would not close keeps its recording, and the camera its buffers.
    if (!m_recorder->SetMultipleBuffers(false))
        return;
    if (m_frame)
        m_frame->cameraSettingsChanged();
}

void CCameraView::OnRecordOnTrigger()
{
    // The recorder decides whether the mode may change; the frame hears of it only on success.
    if (!m_recorder || !m_recorder->OnRecordOnTrigger())
        return;
    if (m_frame)
        m_frame->cameraSettingsChanged();
}

void CCameraView::OnRecordOnLevel()
{
    // As with record on trigger, the frame is notified only when the recorder accepts the change.
    if (!m_recorder || !m_recorder->OnRecordOnLevel())
        return;
    if (m_frame)
        m_frame->cameraSettingsChanged();
}

void CCameraView::OnBurstRecordOnTrigger()
{
    // Refused silently while recording, without trigger-position capability, or before the display
    // has a picture.
    if (isRecording() || !cfg().caps.triggerPosition || !display().hasPicture())
        return;
    // No value means the lengths could not be read. An empty list leads to a free count up to the
    // camera's maximum, and a non-empty list to a choice among the listed counts.
    const std::optional<std::vector<int>> lengths = m_recorder->BurstLengths();
    if (!lengths) {
        tell(QStringLiteral("Error verifying BROC capability of camera."));
        return;
    }
    // A Record page that answers 0 to discarding the playback cancels the switch.
    if (RecordPageLink* page = m_frame ? m_frame->recordPage() : nullptr; page && page->ConfirmDiscardPlayback() == 0)
        return;
    // Asked after the question: a playback it discarded may have freed memory.
    const CCameraRecorder::BurstFrames burst = m_recorder->CurrentBurst(lengths->empty());
    using Fault = CCameraRecorder::BurstFrames::Fault;
    // The maximum is read, and its fault is checked, only when the list of lengths is empty.
    if (burst.fault == Fault::Current) {
        tell(QStringLiteral("Error querying current BROC setting."));
        return;
    }
    const int current = burst.current;
    std::optional<int> frames;
    if (lengths->empty()) {
        if (burst.fault == Fault::Most) {
            tell(QStringLiteral("Error requesting maximum frames setting from camera."));
            return;
        }
        const int most = burst.most;
        if (most < 1) {
            tell(QStringLiteral("Camera memory is full.  You must clear at least one buffer in order to switch to burst "
                                "mode."),
                 QStringLiteral("Error"));
            return;
        }
        // Example: with most 500 and current 0, the prompt asks for 2 to 500 and starts at 2.
        // Without a frame nothing is asked, and the switch is cancelled.
        if (m_frame)
            frames = m_frame->askNumber(QStringLiteral("Burst Frames to Record"), QStringLiteral("Enter Burst Frames to Record"),
                                        2, most, current > 0 ? current : 2);
    } else {
        // The current count is preselected when it is in the list; otherwise the first entry is.
        QStringList items;
        int selected = 0;
        for (int i = 0; i < int(lengths->size()); ++i) {
            items << QString::number((*lengths)[i]);
            if ((*lengths)[i] == current)
                selected = i;
        }
        if (m_frame && !items.isEmpty())
            if (const auto pick = m_frame->askChoice(QStringLiteral("BROC Configuration"),
                                                     QStringLiteral("Frames to record on each trigger"), items, selected))
                frames = (*lengths)[*pick];
    }
    // Cancelled: the mode stays as it was, level recording too.
    if (!frames)
        return;
    if (!m_recorder->SetBurst(*frames)) {
        tell(QStringLiteral("Error setting BROC frames for camera."));
        return;
    }
    if (m_frame)
        m_frame->cameraSettingsChanged();
}

void CCameraView::registerModeCommands()
{
    onCommand(ID_SINGLE_BUFFER, [this] { OnSingleBuffer(); });
    onCommand(ID_MULTIPLE_BUFFER, [this] { OnMultipleBuffer(); });
    onCommand(ID_TRIGGER_ROT, [this] { OnRecordOnTrigger(); });
    onCommand(ID_TRIGGER_ROC, [this] { OnRecordOnLevel(); });
    onCommand(ID_TRIGGER_BROC, [this] { OnBurstRecordOnTrigger(); });
    // The menus' states come from the same rules as the context menu's.
    for (int id : {ID_SINGLE_BUFFER, ID_MULTIPLE_BUFFER, ID_TRIGGER_ROT, ID_TRIGGER_ROC, ID_TRIGGER_BROC})
        fw::CommandTarget::onUpdate(id, [this, id](fw::CmdUI& ui) {
            // A command whose id is not among the entries keeps the UI state it had.
            const auto entries = BuildCameraModeEntries(modeMenuState());
            if (const CameraMenuEntry* e = FindCameraMenuEntry(entries, id)) {
                ui.Enable(e->enabled);
                ui.SetCheck(e->checked);
            }
        });
}
