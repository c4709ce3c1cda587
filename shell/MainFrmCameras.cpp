// The main frame's camera menu and its camera table: which cameras can be opened, which are open,
// and opening one as the next link of the chain.
#include "shell/MainFrm.h"
#include "shell/SystemConfigDlg.h"

#include "camera/CameraOfView.h"
#include "camera/RecordPanel.h"
#include "camera/dialogs/CameraAboutDlg.h"
#include "platform/framework/Prompt.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "camera/RecordOptionsDlg.h"
#include "externaldata/acquisition/StandAloneDataDlg.h"
#include "shell/ControlPanelBar.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TavroApp.h"
#include "core/RecordPageLink.h"
#include "core/TimeSyncLink.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

void CMainFrame::registerCameraCommands()
{
    for (int i = 0; i < 8; ++i) {
        addCommand(ids::ID_CAMERA_1 + i, QStringLiteral("Camera %1").arg(i + 1));
        onCommand(ids::ID_CAMERA_1 + i, [this, i] { OnCameraN(i); });
    }
    onUpdateRange(ids::ID_CAMERA_1, ids::ID_CAMERA_1 + 7, [this](fw::CmdUI& ui) {
        const int index = ui.id() - ids::ID_CAMERA_1;
        const bool present = m_app && index < int(m_app->cameras.size());
        ui.Enable(present && !isCameraOpen(index));
    });
    onUpdate(ids::ID_END_RECORDING_ALL, [](fw::CmdUI& ui) { ui.Enable(true); });
    addCommand(ids::ID_RECORD_OPTIONS, QStringLiteral("&Record Options..."));
    onCommand(ids::ID_RECORD_OPTIONS, [this] {
        const int mode = m_recordOptions.recordMode();
        CRecordOptionsDlg dlg(m_recordOptions, m_defaultViewZoom, this, m_autoDownloadMode);
        if (dlg.DoModal() == QDialog::Accepted && m_recordOptions.recordMode() != mode)
            OnRecordModeChanged(mode);
    });
}

QMenu* CMainFrame::createCameraMenu()
{
    m_cameraMenu = new QMenu(QStringLiteral("Open &Camera"), this);
    for (int i = 0; i < 8; ++i) {
        QAction* action = commandAction(ids::ID_CAMERA_1 + i);
        // Entries show the camera's label; slots without a camera are left out.
        if (m_app && i < int(m_app->cameras.size()))
            action->setText(cameraMenuText(i));
        else
            action->setVisible(false);
        m_cameraMenu->addAction(action);
    }
    m_cameraMenu->addSeparator();
    m_cameraMenu->addAction(commandAction(ids::ID_RECORD_OPTIONS));
    watchMenu(m_cameraMenu);
    return m_cameraMenu;
}

void CMainFrame::OnCameraN(int index)
{
    if (!m_app || index < 0 || index >= int(m_app->cameras.size()))
        return;
    const CTavroApp::CameraEntry& entry = m_app->cameras[size_t(index)];
    // The lowest chain position no open camera holds: with position 0 closed and 1 still open the
    // next camera becomes the master again, never a second position 1.
    int position = 0;
    while (GetCameraViewByPosition(position))
        ++position;
    OpenCamera(CameraOpening{index, entry.type, entry.number, entry.label, position});
}

void CMainFrame::OpenCamera(const CameraOpening& opening)
{
    if (opening.chainPosition != 0) {
        const QStringList refusals = m_session.CheckChainJoin(m_startPanel != nullptr);
        for (const QString& refusal : refusals)
            fw::prompt().show(refusal, QStringLiteral("Notice"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        if (!refusals.isEmpty())
            return;
    }
    fw::Document* doc = openPreparedDocument(ids::IDR_CAMERA, [&opening](fw::Document& d) { GiveCameraOpening(d, opening); });
    if (!doc)
        return;
    // The new document's own view says whether its camera could be made.
    CameraViewLink* camera = nullptr;
    for (fw::View* v : doc->views())
        if ((camera = CameraOfView(v)))
            break;
    if (!camera || camera->isClosing()) {
        doc->onCloseDocument();
        return;
    }
    doc->setTitle(QStringLiteral("%1, Chain Position %2 [LIVE]").arg(opening.label).arg(camera->chainPosition() + 1));
    setCameraOpen(opening.index, true);
    // New users are shown how to cable what they just opened, until they tick "do not show".
    if (systemConfig().AutoShowConnectAsst())
        OnConnectionAssistant();
}

QString CMainFrame::cameraMenuText(int index) const
{
    // Every "&" shows as itself, but one that ends the label stays single.
    QString label = m_app->cameras[size_t(index)].label;
    const bool trailing = label.endsWith(QLatin1Char('&'));
    if (trailing)
        label.chop(1);
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (trailing)
        label += QLatin1Char('&');
    return QStringLiteral("&%1 - %2").arg(index + 1).arg(label);
}

void CMainFrame::setCameraLabel(int index, const QString& label)
{
    if (!m_app || index < 0 || index >= int(m_app->cameras.size()))
        return;
    m_app->cameras[size_t(index)].label = label;
    commandAction(ids::ID_CAMERA_1 + index)->setText(cameraMenuText(index));
}

void CMainFrame::setCameraOpen(int index, bool open)
{
    if (index >= 0 && index < 8)
        m_cameraOpen[size_t(index)] = open;
}

void CMainFrame::closeCameraAt(int position)
{
    for (fw::ChildFrame* f : m_childWalk->frames())
        if (CameraViewLink* camera = CChildWalk::cameraView(f); camera && camera->chainPosition() == position) {
            // Later, from the event loop: the caller may be the closing chain itself.
            QPointer<fw::ChildFrame> frame = f;
            QTimer::singleShot(0, this, [frame] {
                if (frame)
                    frame->closeWindow();
            });
            return;
        }
}

void CMainFrame::OnRecordModeChanged(int before)
{
    // A recording runs in the mode it started in.
    for (int position = 0; RecordingCamera* c = m_session.camera(position); ++position)
        if (c->isRecording()) {
            m_recordOptions.setRecordMode(before);
            m_recordOptions.SaveRecordingSettings(m_defaultViewZoom);
            fw::prompt().show(QStringLiteral("You must close all live camera windows before changing Record Options."),
                              QString(), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
            return;
        }
    // Open cameras record in the new mode as they would had they been opened in it.
    for (int position = 0; RecordingCamera* c = m_session.camera(position); ++position)
        c->TakeRecordMode();
    if (m_recordOptions.useTavro == 1 && m_recordPage)
        m_recordPage->ReinitDaqControls();
    cameraSettingsChanged();
}

void CMainFrame::cameraSettingsChanged()
{
    if (!m_controlPanel)
        return;
    if (auto* record = qobject_cast<CRecordPanel*>(m_controlPanel->page(CControlPanelBar::PageRecord)))
        record->RefreshCameraSettings();
    m_controlPanel->RefreshPages();
}

void CMainFrame::selectPanelTab(int tab)
{
    if (m_controlPanel)
        m_controlPanel->SelectTab(tab);
}

void CMainFrame::askTimeSyncPage(int message)
{
    // Posted: the page that asks is still in its handler.
    QTimer::singleShot(0, this, [this, message] {
        if (!m_timeSyncPage)
            return;
        if (message == ids::WM_TIMESYNC_TRIGGER_STOP)
            m_timeSyncPage->ArmTrigger();
        else if (message == ids::WM_TIMESYNC_STOP)
            m_timeSyncPage->ArmStopNow();
    });
}

void CMainFrame::OnTimeSyncMessage(int message)
{
    if (message == ids::WM_TRIGGER_ACTIVATED)
        SetStatusText(QStringLiteral("Trigger Activated"));
    else if (message == ids::WM_TIMESYNC_FINISHED) {
        if (const std::optional<RecordingNotice> invalid = m_session.OnTimeSyncFinished())
            fw::prompt().show(invalid->text, invalid->title, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
    }
}

fw::Document* CMainFrame::openCameraPlayback(const CameraPlaybackRequest& request)
{
    return openPreparedDocument(ids::IDR_VIDEO, [&request](fw::Document& doc) { GiveCameraPlayback(doc, request); });
}

fw::Document* CMainFrame::openPreparedDocument(int templateId, const std::function<void(fw::Document&)>& prepare)
{
    fw::DocManager* docs = m_app ? m_app->docManager() : nullptr;
    if (!docs)
        return nullptr;
    for (fw::DocTemplate* t : docs->templates())
        if (t->resourceId() == templateId)
            return t->openNewDocument(prepare);
    return nullptr;
}

void CMainFrame::createOverheatNotice()
{
    // OK slows the cameras: the Record page's fourth rate, taken as if the user chose it.
    m_overheatNotice = new COverheatNoticeDlg([this] {
        if (m_recordPage)
            m_recordPage->slowToRateEntry(3);
    }, this);
    m_overheatNotice->setModal(false);
    m_overheatNotice->hide();
}

void CMainFrame::showOverheatNotice()
{
    if (!m_overheatNotice || !m_sysConfig || !m_sysConfig->EnableOverheat())
        return;
    m_overheatNotice->show();
    m_overheatNotice->raise();
}

void CMainFrame::showRecordingNotice(const QString& text)
{
    fw::prompt().show(text, QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

bool CMainFrame::holdsUnsavedCameraRecording() const
{
    for (fw::ChildFrame* f : m_childWalk->frames())
        if (CameraViewLink* camera = CChildWalk::cameraView(f); camera && camera->holdsUnsavedRecording())
            return true;
    return false;
}

bool CMainFrame::closeEverything(bool endRecordings)
{
    // Nothing recorded goes without a Yes, whatever the memory option says; once answered, the
    // windows that close with it do not ask again.
    if (holdsUnsavedCameraRecording() &&
        fw::prompt().show(QString::fromLatin1(kRecordingLossQuestion), QStringLiteral("Warning"),
                          fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning) != fw::Answer::Yes)
        return false;
    const QScopedValueRollback asked(m_lossAsked, true);
    const QScopedValueRollback ending(m_recordingEndAgreed, endRecordings);
    // At once, not from the event loop: the program may end only once these windows have gone.
    QList<fw::ChildFrame*> frames = m_childWalk->frames();
    const auto master = std::find_if(frames.begin(), frames.end(), [](fw::ChildFrame* f) {
        const CameraViewLink* camera = CChildWalk::cameraView(f);
        return camera && camera->chainPosition() == 0;
    });
    if (master != frames.end())
        std::rotate(frames.begin(), master, master + 1);
    fw::DocManager* docs = m_app ? m_app->docManager() : nullptr;
    return fw::ChildFrame::closeTogether(frames, docs ? docs->documents() : QList<fw::Document*>(), [&] {
        if (endRecordings)
            EndRecordingAll();
    });
}
