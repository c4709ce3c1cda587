/*
 * Main window around the camera view: it builds the view as the central widget, docks the control
 * panel, keeps a hidden test panel and builds the menus. It answers the view's KandroFrameLink
 * calls (state changes, camera picks, folder picks). Menu actions and panel buttons all funnel
 * into OnCommand. OnCommand first checks CommandEnabled against a FrameState snapshot taken from
 * the view, then acts, then refreshes every command's enabled and checked state. It also reads the
 * camera list from the configuration file, passes the last saved recording to an external player
 * (retrying while that player starts), and saves the window geometry once the view agrees to
 * close.
 */
#include "kandro/MainFrame.h"

#include "kandro/AutoDownload.h"
#include "kandro/ControlPanel.h"
#include "kandro/Dialogs.h"
#include "kandro/Kandro.h"
#include "kandro/KandroTexts.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/widgets/OnScreen.h"
#include "platform/handover/Sender.h"
#include "sorn/Sorn.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <csignal>

namespace kandro {

namespace {

// The group and key are joined with a slash, so QSettings files the value under a group.
// PlaceWindow restores from this key and closeEvent writes to it.
QString windowGeometryKey()
{
    namespace k = fw::keys::Kandro;
    return QStringLiteral("%1/%2").arg(QLatin1String(k::WindowGroup), QLatin1String(k::Geometry));
}

} // namespace

// Order matters here. The panel is seeded from the view's folder, prefix, type and range only
// after the view exists, so it first shows the view's values. UpdateState then sets the panel and
// commands for the unconnected state. Finally the camera list is loaded and the window is placed.
CKandroFrame::CKandroFrame(QWidget* parent, Clock& clock) : QMainWindow(parent)
{
    setWindowTitle(kandro::kCaption);
    m_view = new CKandroView(this, this, clock);
    setCentralWidget(m_view);
    m_panel = new CControlPanel(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_panel);
    statusBar()->showMessage(QStringLiteral("Ready"));
    m_testPanel = new CDlgTestPanel(this);
    m_testPanel->hide();
    BuildMenus();
    connect(m_panel, &CControlPanel::command, this, &CKandroFrame::OnCommand);
    connect(m_panel, &CControlPanel::selectionChanged, this, &CKandroFrame::OnSelectionChanged);
    // Prefix, folder and range are copied to the view on every edit. The save type reaches the
    // view through OnSelectionChanged instead.
    connect(m_panel, &CControlPanel::autoDownloadEdited, this, [this] {
        m_view->SetFilePrefix(m_panel->GetFilePrefix());
        m_view->SetDestinationFolder(m_panel->GetDestinationFolder());
        int mode, start, end;
        m_panel->GetSaveRange(&mode, &start, &end);
        m_view->SetSaveRange(mode, start, end);
    });
    // A typed folder reaches the view as soon as editing of that field ends.
    connect(m_panel->folderEdit(), &QLineEdit::editingFinished, this,
            [this] { m_view->SetDestinationFolder(m_panel->GetDestinationFolder()); });
    // Saving and triggering change what CommandEnabled allows, so each of these view signals
    // re-gates the menus and buttons.
    connect(m_view, &CKandroView::saveFinished, this, [this] { UpdateCommands(); });
    connect(m_view, &CKandroView::triggerSent, this, [this] { UpdateCommands(); });
    connect(m_view, &CKandroView::darkFrameSaved, this, [this] { UpdateCommands(); });
    m_panel->SetDestinationFolder(m_view->destinationFolder());
    m_panel->SetFilePrefix(m_view->filePrefix());
    m_panel->SetSaveType(m_view->saveType());
    int mode, start, end;
    m_view->GetSaveRange(&mode, &start, &end);
    m_panel->SetSaveRange(mode, start, end);
    m_handoverTimer.setInterval(200);
    connect(&m_handoverTimer, &QTimer::timeout, this, &CKandroFrame::RetryHandover);
    m_endpoint = handover::Endpoint::forApp(QStringLiteral("quarvel"));
    m_helpFolder = QCoreApplication::applicationDirPath();
    m_viewerProgram = QDir(m_helpFolder).filePath(QStringLiteral("tavro"));
    UpdateState(false, false, false, false);
    LoadConfiguration();
    PlaceWindow();
}

void CKandroFrame::PlaceWindow()
{
    // Each show fits the whole window, its title bar and borders too, into the screen's free area:
    // a size kept from a larger screen as well as the first one.
    fw::keepOnScreen(this);
    // When no geometry was saved, or the saved value cannot be restored, restoreGeometry returns
    // false and the default placement below is used.
    if (restoreGeometry(QSettings().value(windowGeometryKey()).toByteArray()))
        return;
    // Room for the panel and the whole picture at its own size, centred on the screen; the client
    // area placed inside the frame's room, as the window system takes it.
    QRect area = fw::clientArea(this);
    if (area.isEmpty())
        area = QRect(0, 0, 1280, 1024);
    // Example: a 300x700 panel asks for 960x780. In a 1280x1024 area at the origin, that size is
    // centred at (160,122). A smaller area first clamps the size through boundedTo.
    const QSize wanted(m_panel->sizeHint().width() + 660, std::max(m_panel->sizeHint().height(), 480) + 80);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, wanted.boundedTo(area.size()), area));
}

CKandroFrame::~CKandroFrame() = default;

void CKandroFrame::LoadConfiguration()
{
    // The environment variable, when set, overrides the file next to the executable.
    QString path = qEnvironmentVariable("SORN_CONFIG");
    if (path.isEmpty())
        path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sorn.xml"));
    // The list is emptied first, so a failed load leaves it empty and PickCamera then returns -1.
    m_cameras.clear();
    // The camera library loads the file first. Only when that succeeds is the same file read again
    // here for the names the picker shows.
    if (VANTLoadConfigFile(path.toLocal8Bit().constData()) != VANT_OK) {
        fw::prompt().warn(QStringLiteral("Failed to load config file."), kandro::kCaption);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        // Each camera element adds "name (ip)" in document order; the picker's index is the
        // position in this list.
        if (xml.isStartElement() && xml.name() == QLatin1String("camera")) {
            const auto a = xml.attributes();
            m_cameras << QStringLiteral("%1 (%2)").arg(a.value(QStringLiteral("name")), a.value(QStringLiteral("ip")));
        }
    }
}

// With zero or one configured camera no dialog is shown. A dialog closed without a choice gives
// -2.
int CKandroFrame::PickCamera()
{
    if (m_cameras.size() <= 1)
        return -1;
    CameraPickerDialog picker(m_cameras, this);
    picker.exec();
    return picker.chosen() < 0 ? -2 : picker.chosen();
}

// Storing the action by id lets UpdateCommands enable and check it. Routing the trigger through
// OnCommand makes menus and panel buttons share the same gating.
QAction* CKandroFrame::addCommand(QMenu* menu, int id, const QString& text, bool checkable)
{
    QAction* a = menu->addAction(text);
    a->setCheckable(checkable);
    m_actions.insert(id, a);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return a;
}

void CKandroFrame::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    addCommand(file, kCmdConnect, QStringLiteral("&Connect"));
    addCommand(file, kCmdProperties, QStringLiteral("&Properties"));
    addCommand(file, kCmdBrowse, QStringLiteral("&Browse..."));
    addCommand(file, kCmdEngage, QStringLiteral("&Engage Auto-Download"));
    addCommand(file, kCmdMenuTrigger, QStringLiteral("&Trigger"));
    file->addSeparator();
    // Exit skips OnCommand and goes straight to close, so closeEvent still asks the view first.
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    addCommand(view, kCmdControlPanel, QStringLiteral("&Control Panel"), true)->setChecked(true);
    addCommand(view, kCmdStatusBar, QStringLiteral("&Status Bar"), true)->setChecked(true);
    view->addSeparator();
    addCommand(view, kCmdZoom400, QStringLiteral("&1 - View 400%"));
    addCommand(view, kCmdZoom200, QStringLiteral("&2 - View 200%"));
    addCommand(view, kCmdZoom100, QStringLiteral("&3 - View Actual"));
    addCommand(view, kCmdZoom50, QStringLiteral("&4 - View 50%"));
    addCommand(view, kCmdZoom25, QStringLiteral("&5 - View 25%"));
    addCommand(view, kCmdFit, QStringLiteral("&Fit In Window"));
    addCommand(view, kCmdZoomMode, QStringLiteral("&Zoom Image"), true);
    addCommand(view, kCmdPanMode, QStringLiteral("&Pan Image"), true);
    addCommand(view, kCmdReticle, QStringLiteral("Enable &Reticle"), true);
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    addCommand(tools, kCmdTestPanel, QStringLiteral("&Test Panel"), true);
    addCommand(tools, kCmdDarkFrame, QStringLiteral("Save &Dark Frame"));
    addCommand(tools, kCmdSunlight, QStringLiteral("&Sunlight"), true);
    addCommand(tools, kCmdTungsten, QStringLiteral("&Tungsten"), true);
    addCommand(tools, kCmdFluorescent, QStringLiteral("&Fluorescent"), true);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addCommand(help, kCmdUpgrades, QStringLiteral("Tavro 4.0 &Upgrades..."));
    addCommand(help, kCmdUserGuide, QStringLiteral("Sorn 3.0 User &Guide..."));
    addCommand(help, kCmdAbout, QStringLiteral("&About Kandro..."));
}

// saved becomes true once the view has a last saved file name; nothing here clears it.
FrameState CKandroFrame::state() const
{
    FrameState s;
    s.hasCamera = m_view->camera() != nullptr;
    s.engaged = m_view->engaged();
    s.triggered = m_view->triggered();
    s.saving = m_view->saving();
    s.saved = !m_view->lastSavedFile().isEmpty();
    return s;
}

// Panel buttons that button() does not return are skipped. The three colour presets are enabled by
// the view's colour-balance state rather than by CommandEnabled, and are checked by index 0 to 2,
// the same indices OnCommand passes to SetColorBalance.
void CKandroFrame::UpdateCommands()
{
    const FrameState s = state();
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it)
        it.value()->setEnabled(CommandEnabled(it.key(), s));
    for (int id : {kCmdConnect, kCmdProperties, kCmdBrowse, kCmdEngage, kCmdTrigger, kCmdLaunchPlayer, kCmdCollapse})
        if (auto* b = m_panel->button(id))
            b->setEnabled(CommandEnabled(id, s));
    const int presets[] = {kCmdSunlight, kCmdTungsten, kCmdFluorescent};
    for (int i = 0; i < 3; ++i) {
        m_actions[presets[i]]->setEnabled(!s.saving && m_view->colorBalanceEnabled());
        m_actions[presets[i]]->setChecked(m_view->colorBalanceChecked(i));
    }
    m_actions[kCmdZoomMode]->setChecked(m_view->zoomMode());
    m_actions[kCmdPanMode]->setChecked(m_view->panMode());
    m_actions[kCmdReticle]->setChecked(m_view->reticle());
    // Shown or not by their own state: before the window itself shows, neither is visible yet.
    m_actions[kCmdControlPanel]->setChecked(!m_panel->isHidden());
    m_actions[kCmdStatusBar]->setChecked(!statusBar()->isHidden());
    m_actions[kCmdTestPanel]->setChecked(m_testPanel->isVisible());
}

void CKandroFrame::UpdateState(bool connected, bool engaged, bool triggered, bool saving)
{
    m_panel->UpdateState(connected, engaged, triggered, saving);
    UpdateCommands();
}

// The panel lists are refilled only while connected. The test panel is always given the view's
// current camera pointer, which is null once the camera is gone.
void CKandroFrame::CameraChanged()
{
    const bool connected = m_view->camera() != nullptr;
    if (connected)
        m_panel->FillCameraLists(m_view);
    m_testPanel->SetCamera(m_view->kandro());
    m_panel->UpdateState(connected, m_view->engaged(), m_view->triggered(), m_view->saving());
    UpdateCommands();
}

void CKandroFrame::SetPanelAddress(const QString& ip) { m_panel->SetAddress(ip); }

// Each listed id has the panel apply its current selection to the view; any other id is ignored.
void CKandroFrame::OnSelectionChanged(int id)
{
    switch (id) {
    case 1005: m_panel->ApplyRecordRate(m_view); break;
    case 1006: m_panel->ApplyResolution(m_view); break;
    case 1007: m_panel->ApplyShutter(m_view); break;
    case 1008: m_panel->ApplyTriggerPosition(m_view); break;
    case 1014: m_panel->ApplySaveType(m_view); break;
    default: break;
    }
}

void CKandroFrame::OnCommand(int id)
{
    // A command that is disabled for the current state is dropped. After any command that runs,
    // UpdateCommands re-gates everything, since most commands change the view's state.
    if (!CommandEnabled(id, state()))
        return;
    switch (id) {
    case kCmdConnect:
        m_view->ConnectCamera();
        break;
    case kCmdProperties:
        if (!m_view->kandro()) {
            fw::prompt().info(QStringLiteral("Please connect to a camera first."), kandro::kCaption);
        } else {
            CDlgProperties dialog(m_view->kandro(), this);
            dialog.exec();
        }
        break;
    case kCmdBrowse:
        Browse();
        break;
    case kCmdEngage:
        // Before engaging, every auto-download field is copied from the panel, so the recording
        // uses exactly what the panel shows. The save type is taken as the combo box index.
        if (m_view->engaged()) {
            m_view->DisengageAutoDownload();
        } else {
            m_view->SetDestinationFolder(m_panel->GetDestinationFolder());
            m_view->SetFilePrefix(m_panel->GetFilePrefix());
            int mode, start, end;
            m_panel->GetSaveRange(&mode, &start, &end);
            m_view->SetSaveRange(mode, start, end);
            m_view->SetSaveType(m_panel->typeBox()->currentIndex());
            m_view->EngageAutoDownload();
        }
        break;
    case kCmdTrigger:
    case kCmdMenuTrigger:
        m_view->TriggerCamera();
        break;
    case 1023:
        // Only the panel is reset to connected and idle; the view's own flags are left as they
        // are.
        if (m_view->camera())
            m_panel->UpdateState(true, false, false, false);
        break;
    case kCmdLaunchPlayer:
        LaunchViewer();
        break;
    case kCmdCollapse:
        ToggleCollapse();
        break;
    case kCmdControlPanel:
        // Each command flips the current visibility.
        m_panel->setVisible(m_panel->isHidden());
        break;
    case kCmdStatusBar:
        statusBar()->setVisible(statusBar()->isHidden());
        break;
    case kCmdUpgrades:
        OpenHelp(QStringLiteral("html/Sorn30_1.htm"), QString(),
                 QStringLiteral("Unable to locate or open the upgrade documentation."));
        break;
    case kCmdUserGuide:
        OpenHelp(QStringLiteral("Sorn30 User Guide.pdf"), QStringLiteral("Unable to locate the User Guide."),
                 QStringLiteral("Unable to locate or open the User Guide document."));
        break;
    case kCmdTestPanel:
        if (!m_view->kandro()) {
            fw::prompt().info(QStringLiteral("No camera is connected.  Please connect to a camera first."),
                              kandro::kCaption);
        } else {
            m_testPanel->SetCamera(m_view->kandro());
            m_testPanel->setVisible(!m_testPanel->isVisible());
        }
        break;
    // Presets 0, 1 and 2 follow the same order as the presets array in UpdateCommands.
    case kCmdDarkFrame: m_view->SaveDarkFrame(); break;
    case kCmdSunlight: m_view->SetColorBalance(0); break;
    case kCmdTungsten: m_view->SetColorBalance(1); break;
    case kCmdFluorescent: m_view->SetColorBalance(2); break;
    case kCmdZoom400: m_view->SetZoomPercent(400); break;
    case kCmdZoom200: m_view->SetZoomPercent(200); break;
    case kCmdZoom100: m_view->SetZoomPercent(100); break;
    case kCmdZoom50: m_view->SetZoomPercent(50); break;
    case kCmdZoom25: m_view->SetZoomPercent(25); break;
    case kCmdFit: m_view->FitToWindow(); break;
    case kCmdZoomMode: m_view->ToggleZoomMode(); break;
    case kCmdPanMode: m_view->TogglePanMode(); break;
    case kCmdReticle: m_view->ToggleReticle(); break;
    case kCmdAbout: {
        CAboutDlg about(this);
        about.exec();
        break;
    }
    default:
        break;
    }
    UpdateCommands();
}

void CKandroFrame::Browse()
{
    // A cancelled pick leaves both the panel and the view unchanged.
    const QString folder = PickFolder(m_view->destinationFolder());
    if (folder.isEmpty())
        return;
    m_panel->SetDestinationFolder(folder);
    m_view->SetDestinationFolder(folder);
}

void CKandroFrame::ShowDestinationFolder(const QString& folder) { m_panel->SetDestinationFolder(folder); }

QString CKandroFrame::PickFolder(const QString& start)
{
    QFileDialog dialog(this, QStringLiteral("Select Destination Folder"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The non-native dialog is the one these options and selectedFiles are applied to here.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString folder = dialog.selectedFiles().first();
    // A trailing separator is added, as PickFolder promises its callers. Example: "/data/rec"
    // becomes "/data/rec/".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void CKandroFrame::OpenHelp(const QString& file, const QString& missing, const QString& failed)
{
    const QString path = QDir(m_helpFolder).filePath(file);
    if (!QFileInfo::exists(path)) {
        // A missing file shows the missing text, or the failed text when no missing text was
        // given. failed is also shown when the desktop cannot open a file that exists.
        fw::prompt().info(missing.isEmpty() ? failed : missing, kandro::kCaption);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        fw::prompt().info(failed, kandro::kCaption);
}

// The geometry of the state being left is stored, and only the stored size is reapplied on return,
// not the position.
void CKandroFrame::ToggleCollapse()
{
    if (!m_collapsed) {
        m_expanded = geometry();
        resize(m_collapsedRect.size());
        m_view->hide();
    } else {
        m_collapsedRect = geometry();
        m_view->show();
        resize(m_expanded.size());
    }
    m_collapsed = !m_collapsed;
    m_panel->SetCollapsedText(m_collapsed);
}

void CKandroFrame::LaunchViewer()
{
    const QString path = m_view->lastSavedFile();
    // Nothing happens without a saved file, or while a retry round is already running.
    if (path.isEmpty() || m_handoverTimer.isActive())
        return;
    if (handover::sendFiles({path}, m_endpoint))
        return;
    // A player this program started may still be starting: it gets the file once it listens,
    // asked again every 200 ms for 5 seconds while the window goes on answering.
    if (m_viewerPid > 0 && ::kill(pid_t(m_viewerPid), 0) == 0) {
        m_handoverPath = path;
        m_handoverTries = 0;
        m_handoverTimer.start();
        return;
    }
    StartViewer(path);
}

void CKandroFrame::RetryHandover()
{
    if (handover::sendFiles({m_handoverPath}, m_endpoint)) {
        m_handoverTimer.stop();
        return;
    }
    // The counter is raised before the test, so the 25th failed send starts a new player. The same
    // happens at once if the earlier player's process has gone.
    if (++m_handoverTries < 25 && ::kill(pid_t(m_viewerPid), 0) == 0)
        return;
    m_handoverTimer.stop();
    StartViewer(m_handoverPath);
}

void CKandroFrame::StartViewer(const QString& path)
{
    // The pid is cleared first, so a failed launch leaves no stale pid for LaunchViewer's liveness
    // test.
    m_viewerPid = 0;
    qint64 pid = 0;
    // The path goes as one argument, never through a shell.
    if (QProcess::startDetached(m_viewerProgram, {path}, QString(), &pid)) {
        m_viewerPid = pid;
        return;
    }
    fw::prompt().info(QStringLiteral("An error occurred trying to launch Tavro Player.\nPlease try opening the file "
                                     "[%1] manually.")
                          .arg(path),
                      kandro::kCaption);
}

void CKandroFrame::closeEvent(QCloseEvent* event)
{
    // The view decides whether closing may go ahead. The geometry is saved only when the close is
    // accepted.
    if (!m_view->CanClose()) {
        event->ignore();
        return;
    }
    m_testPanel->hide();
    QSettings().setValue(windowGeometryKey(), saveGeometry());
    event->accept();
}

}  // namespace kandro
