// The camera window's dialogs: what they need of the window, and the commands that open them.
#include "camera/CameraMenuModel.h"
#include "camera/CameraView.h"
#include "camera/dialogs/ActiveAreaDlg.h"
#include "camera/dialogs/BufferConfigDlg.h"
#include "camera/dialogs/CameraAboutDlg.h"
#include "camera/dialogs/CameraSettingsDlgs.h"
#include "camera/veloxa/VeloxaCamera.h"

#include "platform/framework/CmdUI.h"
#include "core/FrameLink.h"
#include "core/RecordPageLink.h"

#include <QMenu>

#include <cstring>

namespace {

// Commands of the buffer menu and the buffer dialogs.
constexpr int ID_OVERWRITE_BUFFER = 115;
constexpr int ID_INCREMENT_BUFFER = 116;
constexpr int ID_CLEAR_ALL_BUFFERS = 117;
constexpr int ID_CLEAR_LAST_BUFFER = 118;
constexpr int ID_BUFFER_INFORMATION = 119;
constexpr int ID_BUFFER_CONFIGURATION = 120;

} // namespace

void CCameraView::setCameraLabel(const QString& label)
{
    cfg().label = label;
    if (m_frame)
        m_frame->setCameraLabel(cfg().listIndex, label);
    UpdateTitle();
}

void CCameraView::viewOrientation(int& flipH, int& flipV, int& rotation) const
{
    flipH = cfg().flipH;
    flipV = cfg().flipV;
    rotation = cfg().rotation;
}

void CCameraView::setViewOrientation(int flipH, int flipV, int rotation)
{
    // The picture's size stays the camera's window turned the new way.
    const QSize cameraSize = orientedSize(cfg().imageWidth, cfg().imageHeight);
    cfg().flipH = flipH;
    cfg().flipV = flipV;
    cfg().rotation = ((rotation % 4) + 4) % 4;
    const QSize picture = orientedSize(cameraSize.width(), cameraSize.height());
    cfg().imageWidth = picture.width();
    cfg().imageHeight = picture.height();
}

void CCameraView::imageSizeChanged(int width, int height)
{
    // The camera's own window: sent back unchanged by the refit, so its origin stays.
    const QSize picture = orientedSize(width, height);
    cfg().imageWidth = picture.width();
    cfg().imageHeight = picture.height();
    ResetZoom();
    FitWindowToImage(false);
}

void CCameraView::OnOrientationDialog()
{
    if (camera())
        RunOrientationDialog(*camera(), *this, this);
}

void CCameraView::OnDepthGainDialog()
{
    if (camera())
        RunDepthGainDialog(*camera(), cfg().cameraType, *this, this);
}

void CCameraView::OnCameraLabelDialog()
{
    if (camera())
        RunCameraLabelDialog(*camera(), *this, this);
}

void CCameraView::OnCameraSettings()
{
    if (RecordPageLink* page = m_frame ? m_frame->recordPage() : nullptr)
        page->AdditionalSettings();
    else
        OnAdditionalSettingsDialog();
}

void CCameraView::OnAdditionalSettingsDialog()
{
    if (camera())
        RunAdditionalSettingsDialog(*camera(), cfg().cameraType, *this, this);
}

void CCameraView::OnActiveAreaDialog()
{
    if (camera())
        RunActiveAreaDialog(*camera(), cfg().cameraType, *this, this);
}

void CCameraView::OnBufferDialog(bool information)
{
    if (!camera())
        return;
    BufferDialogLinks links;
    links.cameraType = cfg().cameraType;
    links.rate = cfg().recordRate;
    links.width = cfg().imageWidth;
    links.height = cfg().imageHeight;
    links.clearAll = [this] { ClearAllBuffers(); };
    links.clearLast = [this] { ClearLastBuffer(); };
    links.openPlayback = [this](int buffer) { return OpenBufferPlayback(buffer); };
    RunBufferDialog(*camera(), std::move(links), information, this);
}

void CCameraView::OnCameraAbout()
{
    if (!camera())
        return;
    QString model;
    camera()->GetModelName(model);
    int info[kCameraInfoWords] = {};
    camera()->GetCameraInfo(info);
    std::vector<uint8_t> record(sizeof info);
    std::memcpy(record.data(), info, sizeof info);
    const bool resetAllowed = !isRecording() && !IsPlaybackBusy() && !playbackView();
    RunCameraAboutDialog(cfg().cameraType, model, cfg().label, record, resetAllowed, [this] {
        if (m_frame)
            m_frame->setStatusText(QStringLiteral("Resetting Camera..."));
        if (auto* board = dynamic_cast<CVeloxaCamera*>(camera()))
            board->Reset();
        if (m_frame)
            m_frame->setStatusText(QString());
        FitWindowToImage(false);
    }, this);
}

QMenu* CCameraView::createBufferMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (!cfg().caps.multiBuffer)
        return menu;
    const bool recorded = cfg().recordedBuffers != 1;
    const auto add = [&](int id, const char* text, bool enabled, bool checked) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setData(id);
        a->setEnabled(enabled);
        a->setCheckable(checked);
        a->setChecked(checked);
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
    const auto changed = [this] {
        if (m_frame)
            m_frame->cameraSettingsChanged();
    };
    onCommand(ID_OVERWRITE_BUFFER, [this, changed] { setReplaceMode(true); changed(); });
    onCommand(ID_INCREMENT_BUFFER, [this, changed] { setReplaceMode(false); changed(); });
    onCommand(ID_CLEAR_ALL_BUFFERS, [this, changed] { ClearAllBuffers(); changed(); });
    onCommand(ID_CLEAR_LAST_BUFFER, [this, changed] { ClearLastBuffer(); changed(); });
    onCommand(ID_BUFFER_INFORMATION, [this] { OnBufferDialog(true); });
    onCommand(ID_BUFFER_CONFIGURATION, [this] { OnBufferDialog(false); });
}
