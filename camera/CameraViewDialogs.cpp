// The camera window's dialogs: the commands that open them on its recorder, and what they answer.
#include "camera/CameraMenuModel.h"
#include "camera/CameraView.h"
#include "camera/dialogs/ActiveAreaDlg.h"
#include "camera/dialogs/BufferConfigDlg.h"
#include "camera/dialogs/CameraAboutDlg.h"
#include "camera/dialogs/CameraSettingsDlgs.h"

#include "platform/framework/CmdUI.h"
#include "core/FrameLink.h"
#include "core/RecordPageLink.h"

#include <QMenu>

namespace {

// Commands of the buffer menu and the buffer dialogs.
constexpr int ID_OVERWRITE_BUFFER = 115;
constexpr int ID_INCREMENT_BUFFER = 116;
constexpr int ID_CLEAR_ALL_BUFFERS = 117;
constexpr int ID_CLEAR_LAST_BUFFER = 118;
constexpr int ID_BUFFER_INFORMATION = 119;
// Not in the buffer menu; reached only through the command registered below.
constexpr int ID_BUFFER_CONFIGURATION = 120;

// The device the dialogs talk to; none without a recorder or before it made its camera.
CCameraAbstract* deviceOf(CCameraRecorder* recorder)
{
    // Each dialog command below does nothing when this gives null.
    return recorder ? recorder->device() : nullptr;
}

} // namespace

void CCameraView::OnOrientationDialog()
{
    // The device and the recorder are both handed to the dialog, with this view as its parent.
    if (CCameraAbstract* device = deviceOf(m_recorder))
        RunOrientationDialog(*device, *m_recorder, this);
}

void CCameraView::OnDepthGainDialog()
{
    if (CCameraAbstract* device = deviceOf(m_recorder))
        RunDepthGainDialog(*device, cfg().cameraType, *m_recorder, this);
}

void CCameraView::OnCameraLabelDialog()
{
    if (CCameraAbstract* device = deviceOf(m_recorder))
        RunCameraLabelDialog(*device, *m_recorder, this);
}

void CCameraView::OnCameraSettings()
{
    // The frame's record page takes the command when there is one; without a frame or a page, the
    // window's own additional settings dialog opens.
    if (RecordPageLink* page = m_frame ? m_frame->recordPage() : nullptr)
        page->AdditionalSettings();
    else
        OnAdditionalSettingsDialog();
}

void CCameraView::OnAdditionalSettingsDialog()
{
    if (CCameraAbstract* device = deviceOf(m_recorder))
        RunAdditionalSettingsDialog(*device, cfg().cameraType, *m_recorder, this);
}

void CCameraView::OnActiveAreaDialog()
{
    if (CCameraAbstract* device = deviceOf(m_recorder))
        RunActiveAreaDialog(*device, cfg().cameraType, *m_recorder, this);
}

void CCameraView::OnBufferDialog(bool information)
{
    CCameraAbstract* device = deviceOf(m_recorder);
    if (!device)
        return;
    // The links carry the configuration as it is at opening, plus callbacks that run the clears
    // and the playback opening on this view.
    BufferDialogLinks links;
    links.cameraType = cfg().cameraType;
    links.rate = cfg().recordRate;
    links.width = cfg().imageWidth;
    links.height = cfg().imageHeight;
    links.clearAll = [this] { ClearAllBuffers(); };
    links.clearLast = [this] { ClearLastBuffer(); };
    // The dialog gets back the message OpenBufferPlayback builds: already open, opened, or empty
    // when nothing opened.
    links.openPlayback = [this](int buffer) { return OpenBufferPlayback(buffer); };
    // information is true for the buffer information command and false for the configuration
    // command, as registered below.
    RunBufferDialog(*device, std::move(links), information, this);
}

void CCameraView::OnCameraAbout()
{
    // Nothing opens without a recorder, or when the recorder gives no about record.
    const std::optional<CCameraRecorder::AboutRecord> about = m_recorder ? m_recorder->AboutCamera() : std::nullopt;
    if (!about)
        return;
    // Reset is offered only while not recording, with no playback saving and no playback view
    // open; the check runs whenever the dialog calls it.
    const auto resetAllowed = [this] { return !isRecording() && !IsPlaybackBusy() && !playbackView(); };
    RunCameraAboutDialog(cfg().cameraType, about->model, cfg().label, about->record, resetAllowed, [this] {
        // The status is shown before the reset and cleared after it; then the window is fitted to
        // the image again.
        if (m_frame)
            m_frame->showStatusNow(QStringLiteral("Resetting Camera..."));
        if (m_recorder)
            m_recorder->ResetCamera();
        if (m_frame)
            m_frame->setStatusText(QString());
        FitWindowToImage(false);
    }, this);
}

QMenu* CCameraView::createBufferMenu(QWidget* parent)
{
    // The menu belongs to parent; a camera without multiBuffer gets it empty.
    auto* menu = new QMenu(parent);
    if (!cfg().caps.multiBuffer)
        return menu;
    // Clearing and buffer information are enabled unless exactly one buffer is recorded.
    const bool recorded = cfg().recordedBuffers != 1;
    const auto add = [&](int id, const char* text, bool enabled, bool checked) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setData(id);
        a->setEnabled(enabled);
        // Only an item added checked is checkable: with replaceMode true, Overwrite shows checked
        // and Increment is a plain item.
        a->setCheckable(checked);
        a->setChecked(checked);
        // Each item runs its command through executeCommand, which reaches the handlers registered
        // in registerDialogCommands.
        connect(a, &QAction::triggered, this, [this, id] { executeCommand(id); });
    };
    add(ID_OVERWRITE_BUFFER, "Overwrite Buffer", true, cfg().replaceMode);
    add(ID_INCREMENT_BUFFER, "Increment Buffer", true, !cfg().replaceMode);
    menu->addSeparator();
    add(ID_CLEAR_ALL_BUFFERS, "Clear All Buffers", recorded, false);
    add(ID_CLEAR_LAST_BUFFER, "Clear Last Buffer", recorded, false);
    menu->addSeparator();
    add(ID_BUFFER_INFORMATION, "View Buffer Information", recorded, false);
    return menu;
}

void CCameraView::registerDialogCommands()
{
    // Tells the frame the camera settings changed; does nothing without a frame.
    const auto changed = [this] {
        if (m_frame)
            m_frame->cameraSettingsChanged();
    };
    // Mode changes and clears notify the frame afterwards; the two dialog commands do not.
    onCommand(ID_OVERWRITE_BUFFER, [this, changed] { setReplaceMode(true); changed(); });
    onCommand(ID_INCREMENT_BUFFER, [this, changed] { setReplaceMode(false); changed(); });
    onCommand(ID_CLEAR_ALL_BUFFERS, [this, changed] { ClearAllBuffers(); changed(); });
    onCommand(ID_CLEAR_LAST_BUFFER, [this, changed] { ClearLastBuffer(); changed(); });
    onCommand(ID_BUFFER_INFORMATION, [this] { OnBufferDialog(true); });
    onCommand(ID_BUFFER_CONFIGURATION, [this] { OnBufferDialog(false); });
}
