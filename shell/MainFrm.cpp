#include "shell/MainFrm.h"
#include "platform/io/Daq.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/acquisition/StandAloneDataDlg.h"

#include "video/FormatSettingsDlg.h"
#include "video/MeldVideo.h"
#include "video/MeldVideoDlg.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/Document.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/PostedMessage.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/framework/StatusPane.h"
#include "platform/framework/View.h"
#include "shell/BusyDlg.h"
#include "core/CloseGuard.h"
#include "shell/ConsoleWindow.h"
#include "shell/ControlPanelBar.h"
#include "shell/NumberInputDlg.h"
#include "shell/ProcessingDlg.h"
#include "core/PathHelpers.h"
#include "core/PlaybackLinks.h"
#include "core/TimeSyncLink.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TabManagerDlg.h"
#include "shell/TavroApp.h"
#include "shell/XYPositionDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <iterator>
#include <utility>

namespace {

const char* const kPaneSizing = "[ic] 1024 (h) x 1024 (v) pixels";

// Tells once, a turn of the event loop later, that a modal window has been hidden or has gone.
class ModalEndWatch : public QObject {
public:
    ModalEndWatch(QWidget* modal, QObject* owner, std::function<void()> ended)
        : QObject(owner), m_ended(std::move(ended))
    {
        modal->installEventFilter(this);
        connect(modal, &QObject::destroyed, this, &ModalEndWatch::end);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            end();
        return false;
    }

private:
    void end()
    {
        if (m_done)
            return;
        m_done = true;
        QTimer::singleShot(0, parent(), m_ended);
        deleteLater();
    }
    std::function<void()> m_ended;
    bool m_done = false;
};

// The four indicator panes: id, first text, and a small drawn icon (the original icons are
// resources 214, 266, 213, 212: a crosshair, a dashed frame, an image, a window).
struct PaneInfo {
    int id;
    const char* text;
    int shape;
};
const PaneInfo kPanes[] = {{ids::ID_INDICATOR_RETICLE, "Reticle Position", 0},
                           {ids::ID_INDICATOR_VISIBLE, "Visible Region Size", 1},
                           {ids::ID_INDICATOR_IMAGE, "Actual Image Size", 2},
                           {ids::ID_INDICATOR_WINDOW, "View Window Size", 3}};

QIcon paneIcon(int shape)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::darkBlue, 1));
    switch (shape) {
    case 0:
        p.drawLine(8, 1, 8, 14);
        p.drawLine(1, 8, 14, 8);
        p.drawEllipse(QPoint(8, 8), 4, 4);
        break;
    case 1:
        p.setPen(QPen(Qt::darkBlue, 1, Qt::DashLine));
        p.drawRect(2, 2, 11, 11);
        break;
    case 2:
        p.fillRect(2, 3, 12, 10, Qt::gray);
        p.drawRect(2, 3, 11, 9);
        break;
    default:
        p.drawRect(1, 2, 13, 11);
        p.fillRect(1, 2, 14, 3, Qt::darkBlue);
        break;
    }
    return QIcon(pm);
}

} // namespace

CMainFrame::CMainFrame(CTavroApp* app, QWidget* parent)
    : fw::MainFrame(parent), m_app(app), m_sysConfig(std::make_unique<CSystemConfigDlg>(static_cast<SystemConfigHost&>(*this)))
{
    setObjectName(QStringLiteral("Quarvel"));
    m_recordOptions.LoadRecordingSettings();
    m_defaultViewZoom = CRecordOptions::LoadDefaultViewZoom();
    // What the integrated video stamps and the format settings list before anything reads the
    // acquisition settings: the same channels as after.
    const fw::Settings stored = fw::Settings::tavro();
    for (int c = 0; c < int(m_channelOn.size()); ++c)
        m_channelOn[size_t(c)] = StoredChannelOn(stored, c);
}

// However the dialog closed, the GPS/IRIG page polls the receiver as the option now says; so
// does a page as it registers and after the option's menu toggle.
void CMainFrame::configurationClosed()
{
    if (m_timeSyncPage)
        m_timeSyncPage->EnableSignalPolling(m_sysConfig->AutoUpdateGpsInfo());
}

CMainFrame::~CMainFrame()
{
    // Nothing is made any more while the frame goes.
    m_imageSettingsMade = m_trackingMountMade = true;
    // The views report to this frame as they go: they must go while it is still whole. Windows
    // closed but not yet deleted are no longer listed by the area, so look at its children.
    if (QMdiArea* area = mdiArea()) {
        QList<QPointer<QMdiSubWindow>> subs;
        for (QMdiSubWindow* sub : area->findChildren<QMdiSubWindow*>())
            subs.append(sub);
        for (const QPointer<QMdiSubWindow>& sub : subs)
            delete sub.data();
    }
    // The acquisition window drives the board: it goes before the board does.
    delete m_standAlone.data();
}

bool CMainFrame::OnCreate()
{
    registerCommands();
    registerWindowCommands();
    registerDataCommands();
    registerCameraCommands();
    registerOptionCommands();
    createToolBar();
    createStatusBar();
    createMenus();

    m_controlPanel = new CControlPanelBar(m_app, *this, this, this);
    addDockWidget(Qt::LeftDockWidgetArea, m_controlPanel);
    // As wide as the user left it at the last exit.
    resizeDocks({m_controlPanel},
                {fw::Settings::tavro().readInt(fw::keys::ControlPanel::Group, fw::keys::ControlPanel::Width, 300)},
                Qt::Horizontal);
    // The pages that act while hidden wait for the idle pass after the window's first paint.
    m_controlPanel->StartUp(CControlPanelBar::LivePages::AtFirstIdle);
    SetStatusText(QString());
    createOverheatNotice();
    // The Image Settings, Tracking Mount and Tab Manager windows are made when first asked for.
    setAcceptDrops(true);
    UpdateTitle();
    return true;
}

CTabManagerDlg* CMainFrame::tabManager()
{
    if (!m_tabManager)
        m_tabManager = new CTabManagerDlg(m_app, m_controlPanel, this);
    return m_tabManager;
}

void CMainFrame::registerCommands()
{
    addCommand(ids::ID_FILE_OPEN, QStringLiteral("&Open...\nOpen"), QKeySequence::Open);
    addCommand(ids::ID_APP_EXIT, QStringLiteral("E&xit\nExit"));
    addCommand(ids::ID_APP_ABOUT, QStringLiteral("&About Tavro...\nAbout"));
    addCommand(ids::ID_APP_ABOUT_ZELVANO, QStringLiteral("&About Zelvano"));
    addCommand(ids::ID_SYSTEM_CONFIGURATION, QStringLiteral("&System Configuration"));
    addCommand(ids::ID_VIEW_CONTROL_PANEL, QStringLiteral("&Control Panel"));
    addCommand(ids::ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar"));
    addCommand(ids::ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar"));
    // Alt+P has no menu item.
    addCommand(ids::ID_CHANGE_APP_TITLE, QString(), QKeySequence(Qt::ALT | Qt::Key_P));
    for (int i = 0; i < 10; ++i)
        addCommand(ids::ID_FILE_MRU_FILE1 + i, QString());

    onCommand(ids::ID_SYSTEM_CONFIGURATION, [this] { m_sysConfig->DoModal(this); });
    onCommand(ids::ID_CHANGE_APP_TITLE, [this] { m_sysConfig->ChangeAppTitle(this); });
    onUpdate(ids::ID_CHANGE_APP_TITLE, [this](fw::CmdUI& ui) { ui.Enable(m_sysConfig->ChangeAppTitleAvailable()); });
    onCommand(ids::ID_VIEW_CONTROL_PANEL, [this] { OnToggleControlPanel(); });
    onUpdate(ids::ID_VIEW_CONTROL_PANEL, [this](fw::CmdUI& ui) { ui.SetCheck(m_controlPanel && m_controlPanel->isVisible()); });
    onCommand(ids::ID_VIEW_TOOLBAR, [this] { m_toolBar->setVisible(!m_toolBar->isVisible()); });
    onUpdate(ids::ID_VIEW_TOOLBAR, [this](fw::CmdUI& ui) { ui.SetCheck(m_toolBar->isVisible()); });
    onCommand(ids::ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    onUpdate(ids::ID_VIEW_STATUS_BAR, [this](fw::CmdUI& ui) { ui.SetCheck(statusBar()->isVisible()); });
    onUpdateRange(ids::ID_FILE_MRU_FILE1, ids::ID_FILE_MRU_FILE1 + 9, [this](fw::CmdUI& ui) {
        const int index = ui.id() - ids::ID_FILE_MRU_FILE1;
        const QString text = m_app->recentFiles().menuText(index);
        if (QAction* a = commandAction(ui.id()))
            a->setVisible(!text.isEmpty());
        ui.SetText(text);
        ui.Enable(!text.isEmpty());
    });
}

void CMainFrame::createToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setMovable(true);
    QAction* open = commandAction(ids::ID_FILE_OPEN);
    open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_toolBar->addAction(open);
    QAction* about = commandAction(ids::ID_APP_ABOUT);
    about->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    m_toolBar->addAction(about);
    for (QAction* a : m_toolBar->actions())
        updateAtIdle(a);
}

void CMainFrame::createStatusBar()
{
    statusBar()->setObjectName(fw::ctrlName(ids::IDC_STATUS_BAR));
    // The pane's name stays as its tip once the idle pass has put values in it.
    for (const PaneInfo& p : kPanes) {
        fw::StatusPane* pane = addStatusPane(p.id, QString::fromLatin1(kPaneSizing), paneIcon(p.shape));
        pane->setText(QString::fromLatin1(p.text));
        pane->setToolTip(QString::fromLatin1(p.text));
    }
    registerPaneUpdates();
}

const ImageViewInfo* CMainFrame::activeImageView() const
{
    return dynamic_cast<const ImageViewInfo*>(activeView());
}

void CMainFrame::registerPaneUpdates()
{
    using PaneFn = statuspanes::PaneText (*)(const ImageViewInfo*);
    const PaneFn fns[] = {statuspanes::ReticlePane, statuspanes::VisiblePane, statuspanes::ImagePane,
                          statuspanes::WindowPane};
    for (size_t i = 0; i < std::size(kPanes); ++i) {
        const int id = kPanes[i].id;
        const QIcon icon = paneIcon(kPanes[i].shape);
        onUpdate(id, [this, id, icon, fn = fns[i]](fw::CmdUI& ui) {
            const ImageViewInfo* view = activeImageView();
            const statuspanes::PaneText pane = fn(view);
            ui.Enable(true);
            ui.SetText(pane.text);
            if (fw::StatusPane* p = statusPane(id); p && p->hasIcon() != pane.icon)
                p->setIcon(pane.icon ? icon : QIcon());
            if (id == ids::ID_INDICATOR_RETICLE && view && reticleReadout) {
                if (const auto readout = statuspanes::MakeReticleReadout(*view))
                    reticleReadout(*readout);
            }
        });
    }
}

void CMainFrame::createMenus()
{
    auto* file = new QMenu(QStringLiteral("&File"), this);
    file->addAction(commandAction(ids::ID_FILE_OPEN));
    file->addSeparator();
    for (int i = 0; i < 10; ++i)
        file->addAction(commandAction(ids::ID_FILE_MRU_FILE1 + i));
    file->addSeparator();
    file->addAction(commandAction(ids::ID_APP_EXIT));

    auto* view = new QMenu(QStringLiteral("&View"), this);
    view->addAction(commandAction(ids::ID_VIEW_TOOLBAR));
    view->addAction(commandAction(ids::ID_VIEW_STATUS_BAR));
    view->addAction(commandAction(ids::ID_VIEW_CONTROL_PANEL));

    auto* tools = new QMenu(QStringLiteral("&Tools"), this);
    tools->addAction(commandAction(ids::ID_SYSTEM_CONFIGURATION));

    auto* window = new QMenu(QStringLiteral("&Window"), this);

    auto* help = new QMenu(QStringLiteral("&Help"), this);
    addWindowCommandItems(view, tools, window, help);
    addDataCommandItems(tools);
    help->addAction(commandAction(ids::ID_APP_ABOUT));
    help->addAction(commandAction(ids::ID_APP_ABOUT_ZELVANO));

    QMenu* cameras = createCameraMenu();
    QMenu* options = createOptionsMenu();
    const QList<QMenu*> menus{file, cameras, view, tools, options, window, help};
    setMenusFor(0, menus);
    QList<QMenu*> videoMenus = createVideoMenus(file, tools, window, help);
    videoMenus.insert(1, cameras);
    videoMenus.insert(videoMenus.size() - 2, options);
    setMenusFor(ids::IDR_VIDEO, videoMenus);
    // Document kinds get their own menus with their parts; until then they share the frame's.
    setMenusFor(ids::IDR_ANALYSIS, createAnalysisMenus(menus));
    for (int res : {ids::IDR_CAMERA, ids::IDR_ZOOM, ids::IDR_GRAPH, ids::IDR_NOTES, ids::IDR_ANALYSIS_BASIC})
        setMenusFor(res, menus);
    setMenusFor(ids::IDR_DATA, createDataSheetMenus(menus));
}

void CMainFrame::UpdateTitle()
{
    const QString name = m_sysConfig->AppName() + QStringLiteral(" Player");
    fw::Document* doc = activeDocument();
    // A maximised child shows its own title in the frame's, as " - [title]" after it: naming the
    // document here as well would show it twice.
    const QMdiSubWindow* active = mdiArea() ? mdiArea()->activeSubWindow() : nullptr;
    const bool childNamesItself =
        active && active->isMaximized() && menuBar()->cornerWidget(Qt::TopRightCorner) != nullptr;
    const QString title = doc && !childNamesItself ? name + QStringLiteral(" - ") + doc->title() : name;
    m_titleName = m_sysConfig->AppName();
    // Compared with what was set last, not with the shown title, which the maximised child extends.
    if (m_setTitle != title || !windowTitle().startsWith(title)) {
        m_setTitle = title;
        setWindowTitle(title);
    }
}

void CMainFrame::showStatusNow(const QString& text)
{
    SetStatusText(text);
    if (m_controlPanel)
        m_controlPanel->PaintStatusNow();
}

void CMainFrame::SetStatusText(const QString& text, bool busy)
{
    if (m_controlPanel)
        m_controlPanel->SetStatusText(text);
    if (busy) {
        // Busy work holds the window: the line would not be painted before it is cleared.
        if (m_controlPanel)
            m_controlPanel->PaintStatusNow();
        if (!m_busy)
            m_busy = std::make_unique<CBusyDlg>(this);
        m_busy->Show(text);
    } else if (m_busy) {
        m_busy->Hide();
    }
}

void CMainFrame::OnToggleControlPanel()
{
    if (m_controlPanel)
        m_controlPanel->setVisible(!m_controlPanel->isVisible());
}

void CMainFrame::onChildActivated(QMdiSubWindow* sub)
{
    fw::MainFrame::onChildActivated(sub);
    UpdateTitle();
}

void CMainFrame::onIdle()
{
    if (m_controlPanel) {
        // The first pass comes as the event loop starts, before the window's first paint: the pages
        // that act while hidden wait for the pass after it. A window not on screen has no paint to
        // wait for.
        if (m_painted || !isVisible() || isMinimized()) {
            m_controlPanel->BuildLivePages();
            if (activePlaybackView() && !m_controlPanel->pageBuilt(CControlPanelBar::PagePlay))
                controlPanelPlayPage();
        }
        m_controlPanel->RefreshPages();
    }
}

int CMainFrame::CanClose()
{
    for (fw::ChildFrame* frame : childFrames()) {
        const auto* guard = dynamic_cast<const CloseGuard*>(frame->activeView());
        if (!guard)
            continue;
        switch (guard->closeRefusal()) {
        case CloseGuard::Refusal::Saving:
            fw::prompt().show(QStringLiteral("Saving still in progress.\nYou must complete or cancel the save "
                                             "before closing the playback window."),
                              QStringLiteral("Notice"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
            return 1;
        case CloseGuard::Refusal::Tracking:
            fw::prompt().show(QStringLiteral("Tracking in Progress.  You must abort the Auto-Tracking before "
                                             "closing this window."),
                              QStringLiteral("Notice"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
            return 1;
        case CloseGuard::Refusal::None:
            break;
        }
    }
    return 0;
}

bool CMainFrame::panelWebLinksDisabled() const { return m_sysConfig->WebLinksDisabled(); }

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (CanClose() != 0) {
        event->ignore();
        return;
    }
    // Stopping is agreed here and done only once no later question was cancelled.
    const bool recording = isMasterCameraRecording();
    if (recording) {
        const bool stop = fw::prompt().show(QStringLiteral("Recording is currently in progress.\nDo you want to "
                                                           "stop the recording and exit the application?"),
                                            QStringLiteral("Tavro"), fw::Prompt::Buttons::YesNo,
                                            fw::Prompt::Icon::Warning) == fw::Answer::Yes;
        if (!stop) {
            event->ignore();
            return;
        }
    }
    m_app->SaveRecentFileList();
    // Every question of every window and document before anything goes: Cancel keeps them all.
    if (!closeEverything(recording)) {
        event->ignore();
        return;
    }
    m_shuttingDown = true;
    // The options the automatic download holds off are the user's again.
    setAutoDownloadMode(false);
    if (m_controlPanel && m_controlPanel->isVisible() && !m_controlPanel->isFloating()) {
        fw::Settings settings = fw::Settings::tavro();
        settings.writeInt(fw::keys::ControlPanel::Group, fw::keys::ControlPanel::Width, m_controlPanel->width());
    }
    // A program outside still holds this one: its documents are closed, its window goes, and it
    // ends when the hold does.
    if (m_app->KeepRunningHidden()) {
        m_shuttingDown = false;
        hide();
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::OpenDroppedFiles(const QStringList& paths)
{
    // A box waiting for its answer would end up under the new windows, and the program look hung.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        m_heldFiles += paths;
        if (m_heldBy != modal) {
            m_heldBy = modal;
            new ModalEndWatch(modal, this, [this] { openHeldFiles(); });
        }
        // The box the files wait for comes to the front with the window, or the drop seems lost.
        if (!paths.isEmpty()) {
            comeForward();
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    if (!m_heldFiles.isEmpty())
        return OpenDroppedFiles(std::exchange(m_heldFiles, {}) + paths);
    comeForward();
    for (const QString& p : paths)
        m_app->OpenDocumentFile(p);
}

void CMainFrame::comeForward()
{
    if (isMinimized())
        showMaximized();
    raise();
    activateWindow();
}

void CMainFrame::openHeldFiles()
{
    m_heldBy = nullptr;
    if (!m_heldFiles.isEmpty())
        OpenDroppedFiles({});
}

void CMainFrame::OnOpenRegisteredAnalysis(quint32 commandId)
{
    // Read-only: the player's settings are another program's.
    const fw::Settings player(fw::Settings::App::TavroPlayer);
    QString name = player.readString(fw::keys::TavroPlayer::Group, fw::keys::TavroPlayer::AnalysisFile, {});
    if (!name.isEmpty())
        name = ChangeFileExtension(name, QStringLiteral("avi"));
    if (commandId == quint32(ids::ID_FILE_OPEN) && !name.isEmpty())
        m_app->OpenDocumentFile(name);
    showMaximized();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    OpenDroppedFiles(paths);
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // The window's children are painted in this same pass; the idle pass comes after them.
        fw::IdleDispatcher::instance()->markDirty();
    }
    if (e->type() == fw::PostedMessage::eventType()) {
        auto* m = static_cast<fw::PostedMessage*>(e);
        if (m->msg() == ids::WM_OPEN_REGISTERED_ANALYSIS) {
            OnOpenRegisteredAnalysis(quint32(m->wParam()));
            return true;
        }
        if (m->msg() == ids::WM_DROPFILES) {
            if (const auto* paths = m->payloadIf<QStringList>())
                OpenDroppedFiles(*paths);
            return true;
        }
    }
    return fw::MainFrame::event(e);
}

