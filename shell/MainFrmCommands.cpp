// The main frame's commands that act on its own windows: panels, arranging and sizing the child
// windows, the pixel read-out, a few operations on the active video and the tools it starts.
#include "shell/MainFrm.h"

#include "camera/CameraOfView.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/Document.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "core/StaticLink.h"
#include "shell/CheckUpdatesDlg.h"
#include "externaldata/timing/ConnectionAssistantDlg.h"
#include "shell/ConsoleWindow.h"
#include "shell/EditParametersDlg.h"
#include "core/ImageViewInfo.h"
#include "shell/NumberInputDlg.h"
#include "core/PlaybackLinks.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TavroApp.h"
#include "shell/XYPositionDlg.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// Captions for the prompts in this file: kTavro for refusals about the program's own state,
// kNotice for the ones that ask the user to close or leave something first.
const QString kTavro = QStringLiteral("Tavro");
const QString kNotice = QStringLiteral("Notice");

// Every refusal below goes through here, so they all share the single Ok button and the warning
// icon.
void refuse(const QString& text, const QString& caption)
{
    fw::prompt().show(text, caption, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

// Only the frame's active view is looked at; a null frame or an active view of any other kind
// yields null.
PlaybackViewLink* videoOf(fw::ChildFrame* frame)
{
    return frame ? dynamic_cast<PlaybackViewLink*>(frame->activeView()) : nullptr;
}

// The same as videoOf for live cameras, found through CameraOfView on the active view.
CameraViewLink* cameraOf(fw::ChildFrame* frame)
{
    return frame ? CameraOfView(frame->activeView()) : nullptr;
}

// The child window showing the camera at a chain position; the first one in z-order.
fw::ChildFrame* cameraFrameAt(const QList<fw::ChildFrame*>& frames, int position)
{
    // A null frame or one without a camera yields no camera from cameraOf and is passed over; the
    // search ends at the first match.
    for (fw::ChildFrame* f : frames)
        if (const CameraViewLink* camera = cameraOf(f); camera && camera->chainPosition() == position)
            return f;
    return nullptr;
}

// False for an empty list; the only test is that the active view is a camera.
bool anyCamera(const QList<fw::ChildFrame*>& frames)
{
    return std::any_of(frames.begin(), frames.end(), [](fw::ChildFrame* f) { return cameraOf(f) != nullptr; });
}

// False for an empty list; the only test is that the active view is a playback view.
bool anyVideo(const QList<fw::ChildFrame*>& frames)
{
    return std::any_of(frames.begin(), frames.end(), [](fw::ChildFrame* f) { return videoOf(f) != nullptr; });
}

// Without CustomizeWindowHint Qt draws the default title-bar buttons, maximize among them. With
// it, only an explicit maximize hint adds that button, so such a window is not offered Maximize
// from the menu either.
bool canMaximize(const QMdiSubWindow* sub)
{
    const Qt::WindowFlags flags = sub->windowFlags();
    return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowMaximizeButtonHint);
}

// Whether the window a dialog was opened for closed while it was up. The window stays until the
// dialog is answered, but the active one is then another: the answer belongs to none.
bool closedMeanwhile(const QPointer<fw::ChildFrame>& child)
{
    // A frame already deleted, which turns the guard null, counts as closed, as does one that
    // reports itself closed.
    if (!child || child->isClosed())
        return true;
    // A frame that is still there but has no active view, or whose document is closing, also
    // counts as closed: the view the dialog would change is on its way out.
    const fw::View* view = child->activeView();
    return !view || (view->document() && view->document()->isClosing());
}

// The same, said to the user whose answer then changes nothing.
bool answerFindsItsWindowClosed(const QPointer<fw::ChildFrame>& child, const QString& title)
{
    // Returns false with no prompt when the window is still there, so callers can put it after the
    // dialog's result with ||.
    if (!closedMeanwhile(child))
        return false;
    // The title comes from the caller, which read it before the dialog opened, because the
    // document may be gone by now.
    refuse(QStringLiteral("%1 was closed before the change could be made. Nothing was changed.").arg(title), kTavro);
    return true;
}

// An empty string for a null frame or a frame without an active document. It is read before a
// dialog opens so the message can still name the window.
QString titleOf(const fw::ChildFrame* child)
{
    const fw::Document* doc = child ? child->activeDocument() : nullptr;
    return doc ? doc->title() : QString();
}

// A label control takes "&" as a mnemonic marker; doubled, it shows as itself.
QString literalAmpersands(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Slots along the tiling direction, in collection order. Cameras sit at their chain position and
// videos of camera memory at their camera's; the other videos follow in collection order. Taken
// as they come, positions can have gaps or meet the running numbers of the other videos, which
// puts windows outside the area or on top of each other: the slots are numbered 0, 1, 2... in
// that same order instead. A camera without a position (negative) keeps its place: -1.
std::vector<int> arrangeSlots(const std::vector<int>& positions, bool videos)
{
    // Example with videos: positions {2, -1, 0, 5} are keyed (0,2,0), (1,0,1), (0,0,2), (0,5,3).
    // Sorted, this gives the slots {1, 3, 0, 2}. For cameras the -1 is left out, which gives {1,
    // -1, 0, 2}.
    const int n = int(positions.size());
    std::vector<std::tuple<int, int, int>> keyed;  // (group, position, collection index)
    for (int i = 0; i < n; ++i) {
        const int p = positions[size_t(i)];
        if (p >= 0)
            keyed.emplace_back(0, p, i);
        else if (videos)
            keyed.emplace_back(1, 0, i);
    }
    // Tuples sort by group first, so every positioned window comes before the unpositioned videos.
    // Equal positions, and all of group 1, fall back to collection index.
    std::sort(keyed.begin(), keyed.end());
    // Windows that were never keyed keep -1, and ArrangeViews leaves them where they are.
    std::vector<int> slotOf(size_t(n), -1);
    for (size_t s = 0; s < keyed.size(); ++s)
        slotOf[size_t(std::get<2>(keyed[s]))] = int(s);
    return slotOf;
}

} // namespace

// Registers each window command with its text and shortcut, its action and, where it has one, the
// handler that enables or checks it. addWindowCommandItems later places these same command actions
// in the menus.
void CMainFrame::registerWindowCommands()
{
    // The frame may be made larger than the screen; it offers no context menu of its own.
    setMaximumSize(100000, 100000);
    setContextMenuPolicy(Qt::NoContextMenu);

    addCommand(ids::ID_TAB_MANAGER, QStringLiteral("Tab &Manager"));
    addCommand(ids::ID_LENS_CALCULATOR, QStringLiteral("Lens Calculator"));
    addCommand(ids::ID_CONNECTION_ASSISTANT, QStringLiteral("Connection Assistant"));
    // Commands with no text are reached only by their shortcut; addWindowCommandItems puts none of
    // them in a menu.
    addCommand(ids::ID_SHOW_TRACKING_MOUNT, QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_X));
    addCommand(ids::ID_TRACK_REQUEST, QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_T));
    addCommand(ids::ID_OVERRIDE_RECORD_RATE, QStringLiteral("Override Record Rate"));
    addCommand(ids::ID_SAVE_BINARY_FILE, QStringLiteral("Save Tavro Binary File"));
    addCommand(ids::ID_EDIT_RECORDED_PARAMETERS, QStringLiteral("&Edit Recorded Parameters"));
    addCommand(ids::ID_SHOW_RETICLE_POSITION, QStringLiteral("Show &Reticle Position"));
    addCommand(ids::ID_SYNC_ALL_ZERO_FRAME, QStringLiteral("Sync All Videos on Zero Frame"));
    addCommand(ids::ID_END_RECORDING_ALL, QString(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    addCommand(ids::ID_TOGGLE_CONSOLE, QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_PageUp));
    addCommand(ids::ID_CHECK_FOR_UPDATES, QStringLiteral("Check for Updates..."));
    addCommand(ids::ID_WINDOW_CASCADE, QStringLiteral("&Cascade All"));
    addCommand(ids::ID_WINDOW_TILE_HORZ, QStringLiteral("&Tile All"));
    // The camera pair and the video pair share texts and mnemonics. They go into two separate
    // submenus, so the mnemonics do not clash.
    addCommand(ids::ID_TILE_CAMERAS_HORZ, QStringLiteral("&Horizontally"));
    addCommand(ids::ID_TILE_CAMERAS_VERT, QStringLiteral("&Vertically"));
    addCommand(ids::ID_TILE_VIDEOS_HORZ, QStringLiteral("&Horizontally"));
    addCommand(ids::ID_TILE_VIDEOS_VERT, QStringLiteral("&Vertically"));
    addCommand(ids::ID_WINDOW_MAXIMIZE, QStringLiteral("&Maximize"));
    addCommand(ids::ID_WINDOW_MINIMIZE, QStringLiteral("Mi&nimize"));
    addCommand(ids::ID_WINDOW_RESTORE, QStringLiteral("&Restore"));
    addCommand(ids::ID_CLOSE_ALL, QStringLiteral("Close Al&l"));

    onCommand(ids::ID_TAB_MANAGER, [this] { OnTabManager(); });
    // The check mark follows whether the tab manager is visible each time the update runs.
    onUpdate(ids::ID_TAB_MANAGER, [this](fw::CmdUI& ui) { ui.SetCheck(tabManagerVisible() ? 1 : 0); });
    onCommand(ids::ID_LENS_CALCULATOR, [this] { OnLensCalculator(); });
    onCommand(ids::ID_CONNECTION_ASSISTANT, [this] { OnConnectionAssistant(); });
    // When trackingMountDialog returns null, the shortcut does nothing.
    onCommand(ids::ID_SHOW_TRACKING_MOUNT, [this] {
        if (QWidget* dlg = trackingMountDialog())
            dlg->show();
    });
    onCommand(ids::ID_TRACK_REQUEST, [this] {
        // The frame is taken before the message prompt so that closedMeanwhile can tell whether
        // the window went away while the prompt was up. In that case the track request is not sent
        // to a view that is closing.
        const QPointer<fw::ChildFrame> child = activeChildFrame();
        PlaybackViewLink* video = activePlaybackView();
        fw::prompt().message(QStringLiteral("track"));
        if (video && !closedMeanwhile(child))
            video->requestSpreadsheetTrack();
    });
    onCommand(ids::ID_OVERRIDE_RECORD_RATE, [this] { OnOverrideRecordRate(); });
    onCommand(ids::ID_SAVE_BINARY_FILE, [this] { SaveBinaryFile(); });
    onCommand(ids::ID_EDIT_RECORDED_PARAMETERS, [this] { OnEditRecordedParameters(); });
    onCommand(ids::ID_SHOW_RETICLE_POSITION, [this] { OnShowReticlePosition(); });
    // Enabled for an active playback view or an active live camera. Checked while the read-out
    // dialog is visible.
    onUpdate(ids::ID_SHOW_RETICLE_POSITION, [this](fw::CmdUI& ui) {
        fw::ChildFrame* active = activeChildFrame();
        ui.Enable(activePlaybackView() || cameraOf(active));
        ui.SetCheck(m_reticleDlg && m_reticleDlg->isVisible() ? 1 : 0);
    });
    onCommand(ids::ID_SYNC_ALL_ZERO_FRAME, [this] { SyncAllOnZeroFrame(); });
    onUpdate(ids::ID_SYNC_ALL_ZERO_FRAME, [this](fw::CmdUI& ui) { ui.Enable(activePlaybackView()); });
    onCommand(ids::ID_END_RECORDING_ALL, [this] { EndRecordingAll(); });
    onCommand(ids::ID_TOGGLE_CONSOLE, [this] { OnToggleConsole(); });
    // The update dialog is given OpenUrlOnDesktop as its way of opening an address, and it runs
    // modally.
    onCommand(ids::ID_CHECK_FOR_UPDATES, [this] {
        CCheckUpdatesDlg dlg(OpenUrlOnDesktop, this);
        dlg.DoModal();
    });

    onCommand(ids::ID_WINDOW_CASCADE, [this] {
        // Qt's cascade and tile set sizes without regard to the picture; FitChildrenToImage then
        // brings each window to its picture's proportion.
        mdiArea()->cascadeSubWindows();
        FitChildrenToImage();
    });
    onCommand(ids::ID_WINDOW_TILE_HORZ, [this] {
        mdiArea()->tileSubWindows();
        FitChildrenToImage();
    });
    // The active sub-window pointer converts to the enable flag, so cascading and tiling are
    // offered only while some child is active.
    const auto anyChildActive = [this](fw::CmdUI& ui) { ui.Enable(mdiArea()->activeSubWindow()); };
    onUpdate(ids::ID_WINDOW_CASCADE, anyChildActive);
    onUpdate(ids::ID_WINDOW_TILE_HORZ, anyChildActive);

    onCommand(ids::ID_TILE_CAMERAS_HORZ, [this] { ArrangeViews(ArrangeCameras, true); });
    onCommand(ids::ID_TILE_CAMERAS_VERT, [this] { ArrangeViews(ArrangeCameras, false); });
    onCommand(ids::ID_TILE_VIDEOS_HORZ, [this] { ArrangeViews(ArrangeVideos, true); });
    onCommand(ids::ID_TILE_VIDEOS_VERT, [this] { ArrangeViews(ArrangeVideos, false); });
    // Tiling cameras needs the master at chain position 0 open, not merely any camera. Tiling
    // videos needs any playback view.
    const auto masterCameraOpen = [this](fw::CmdUI& ui) { ui.Enable(cameraFrameAt(childFrames(), 0)); };
    const auto videoOpen = [this](fw::CmdUI& ui) { ui.Enable(anyVideo(childFrames())); };
    onUpdate(ids::ID_TILE_CAMERAS_HORZ, masterCameraOpen);
    onUpdate(ids::ID_TILE_CAMERAS_VERT, masterCameraOpen);
    onUpdate(ids::ID_TILE_VIDEOS_HORZ, videoOpen);
    onUpdate(ids::ID_TILE_VIDEOS_VERT, videoOpen);

    onCommand(ids::ID_WINDOW_MAXIMIZE, [this] {
        if (QMdiSubWindow* sub = mdiArea()->activeSubWindow())
            sub->showMaximized();
    });
    // Enabled only for a window that is not already maximized and whose title bar offers maximize
    // (see canMaximize).
    onUpdate(ids::ID_WINDOW_MAXIMIZE, [this](fw::CmdUI& ui) {
        const QMdiSubWindow* sub = mdiArea()->activeSubWindow();
        ui.Enable(sub && !sub->isMaximized() && canMaximize(sub));
    });
    onCommand(ids::ID_WINDOW_MINIMIZE, [this] {
        if (QMdiSubWindow* sub = mdiArea()->activeSubWindow())
            sub->showMinimized();
    });
    // Enabled for an active window that is not already minimized.
    onUpdate(ids::ID_WINDOW_MINIMIZE, [this](fw::CmdUI& ui) {
        const QMdiSubWindow* sub = mdiArea()->activeSubWindow();
        ui.Enable(sub && !sub->isMinimized());
    });
    onCommand(ids::ID_WINDOW_RESTORE, [this] {
        if (QMdiSubWindow* sub = mdiArea()->activeSubWindow())
            sub->showNormal();
    });
    // Restore is offered only from the minimized or maximized state; a normal window has nothing
    // to restore.
    onUpdate(ids::ID_WINDOW_RESTORE, [this](fw::CmdUI& ui) {
        const QMdiSubWindow* sub = mdiArea()->activeSubWindow();
        ui.Enable(sub && (sub->isMinimized() || sub->isMaximized()));
    });

    onCommand(ids::ID_CLOSE_ALL, [this] { OnCloseAll(); });
    // Close All is greyed while an auto-download dialog exists and is engaged. Otherwise it needs
    // at least one child with an active view.
    onUpdate(ids::ID_CLOSE_ALL, [this](fw::CmdUI& ui) {
        if (autoDownloadDialogExists() && autoDownloadEngaged()) {
            ui.Enable(false);
            return;
        }
        const QList<fw::ChildFrame*> frames = childFrames();
        ui.Enable(std::any_of(frames.begin(), frames.end(), [](fw::ChildFrame* f) { return f->activeView(); }));
    });
}

// Places the command actions registered in registerWindowCommands into the menus the caller
// supplies. Their enabling and checking therefore come from the update handlers set up there.
void CMainFrame::addWindowCommandItems(QMenu* view, QMenu* tools, QMenu* window, QMenu* help)
{
    view->addAction(commandAction(ids::ID_TAB_MANAGER));
    view->addAction(commandAction(ids::ID_SHOW_RETICLE_POSITION));

    tools->addSeparator();
    tools->addAction(commandAction(ids::ID_CONNECTION_ASSISTANT));
    tools->addAction(commandAction(ids::ID_LENS_CALCULATOR));
    tools->addSeparator();
    tools->addAction(commandAction(ids::ID_OVERRIDE_RECORD_RATE));
    tools->addAction(commandAction(ids::ID_EDIT_RECORDED_PARAMETERS));
    tools->addAction(commandAction(ids::ID_SAVE_BINARY_FILE));
    tools->addAction(commandAction(ids::ID_SYNC_ALL_ZERO_FRAME));

    window->addAction(commandAction(ids::ID_WINDOW_CASCADE));
    window->addAction(commandAction(ids::ID_WINDOW_TILE_HORZ));
    QMenu* cameras = window->addMenu(QStringLiteral("Tile &Cameras"));
    cameras->addAction(commandAction(ids::ID_TILE_CAMERAS_HORZ));
    cameras->addAction(commandAction(ids::ID_TILE_CAMERAS_VERT));
    QMenu* videos = window->addMenu(QStringLiteral("Tile &Videos"));
    videos->addAction(commandAction(ids::ID_TILE_VIDEOS_HORZ));
    videos->addAction(commandAction(ids::ID_TILE_VIDEOS_VERT));
    watchMenu(cameras);
    watchMenu(videos);
    window->addSeparator();
    window->addAction(commandAction(ids::ID_WINDOW_MAXIMIZE));
    window->addAction(commandAction(ids::ID_WINDOW_MINIMIZE));
    window->addAction(commandAction(ids::ID_WINDOW_RESTORE));
    window->addSeparator();
    window->addAction(commandAction(ids::ID_CLOSE_ALL));
    // The open child windows are listed in the Window menu after its commands.
    listChildWindows(window);

    help->addAction(commandAction(ids::ID_CHECK_FOR_UPDATES));
    help->addSeparator();
}

CXYPositionDlg* CMainFrame::reticleWindow() const { return m_reticleDlg; }

CConsoleWindow* CMainFrame::console() const { return m_console; }

// The viewport in global screen coordinates, so it can be compared with sub-window rectangles
// mapped the same way and used to move the top-level reticle dialog.
QRect CMainFrame::GetMDIClientRect() const
{
    const QWidget* client = mdiArea()->viewport();
    return QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
}

void CMainFrame::OnTabManager()
{
    // Live cameras are checked first and auto-download second; the tab manager opens only when
    // both checks pass.
    if (anyCamera(childFrames())) {
        refuse(QStringLiteral("You must close all live camera windows before using the Tab Manager."), kNotice);
        return;
    }
    if (autoDownloadDialogExists()) {
        refuse(QStringLiteral("You must exit automated download before using the Tab Manager."), kNotice);
        return;
    }
    tabManager()->Show();
}

void CMainFrame::OnLensCalculator()
{
    // Only the tool beside the program runs: never one found through a search path or the
    // current directory, and no shell sees the argument.
    QString dir = toolDirectory;
    // When set, toolDirectory takes precedence over the program's directory.
    if (dir.isEmpty() && m_app)
        dir = m_app->programDirectory();
    const QString program = QDir(dir).absoluteFilePath(QStringLiteral("Focalor"));
    const QFileInfo info(program);
    // A missing file or one that cannot be executed is reported with its full path, so the user
    // sees where it was looked for.
    if (!info.isFile() || !info.isExecutable()) {
        refuse(QStringLiteral("The lens calculator is not installed.\nIt is expected at %1").arg(program), kTavro);
        return;
    }
    // A detached start gives no exit status back; only a failure to launch is reported. The
    // argument is passed as a list entry, not through a command line.
    if (!QProcess::startDetached(program, {QStringLiteral("special")}, dir))
        refuse(QStringLiteral("The lens calculator could not be started:\n%1").arg(program), kTavro);
}

void CMainFrame::OnConnectionAssistant()
{
    // The count of open cameras limits the positions looked up below, and the master decides which
    // hardware entries come before the camera entries.
    const QList<fw::ChildFrame*> frames = childFrames();
    const int cameras = int(std::count_if(frames.begin(), frames.end(), [](fw::ChildFrame* f) { return cameraOf(f); }));
    const CameraViewLink* master = cameraOf(cameraFrameAt(frames, 0));
    if (cameras == 0 || !master) {
        fw::prompt().show(QStringLiteral("No cameras are currently open to show connections.  Please open a camera first."),
                          kTavro, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return;
    }
    CConnectionAssistantDlg dlg(this);
    using Entry = CConnectionAssistantDlg::Entry;
    if (master->usesTimeSyncCard())
        dlg.entries.push_back(Entry{CConnectionAssistantDlg::TimeSyncBoard, QStringLiteral("Tavro Time Sync PCI Board"), 0});
    if (master->usesDataBox())
        dlg.entries.push_back(Entry{CConnectionAssistantDlg::DataBox, QStringLiteral("Tavro DA Breakout Box"), 0});
    // Positions from 0 up to the count of open cameras are looked up in turn; a position with no
    // camera adds no entry. Labels are doubled for "&" because the dialog shows them in label
    // controls.
    for (int position = 0; position < cameras; ++position)
        if (const CameraViewLink* camera = cameraOf(cameraFrameAt(frames, position)))
            dlg.entries.push_back(
                Entry{CConnectionAssistantDlg::Camera, literalAmpersands(camera->cameraLabel()), camera->cameraType()});
    dlg.firstSlave = firstSlaveOption();
    CSystemConfigDlg& options = systemConfig();
    // The dialog's box is the opposite of the option: the option on means the box is unticked (0).
    dlg.doNotShow = options.AutoShowConnectAsst() ? 0 : 1;
    // Example: with the option on, the box starts at 0. Ticking it gives 1, and the check after
    // the dialog then turns the option off. Left as it was, nothing is written.
    dlg.DoModal();
    // The box says "do not show": equal to the option means the user changed it.
    if ((dlg.doNotShow != 0) == options.AutoShowConnectAsst())
        options.SetAutoShowConnectAsst(dlg.doNotShow == 0);
}

void CMainFrame::OnOverrideRecordRate()
{
    // The number dialog is created on first use and kept for later uses.
    if (!m_numberInput)
        m_numberInput = std::make_unique<CNumberInputDlg>(this);
    // The frame, the video and later the title are taken before the modal dialog, so a window
    // closed meanwhile is both detected and named.
    const QPointer<fw::ChildFrame> child = activeChildFrame();
    PlaybackViewLink* video = activePlaybackView();
    // A video without a record rate (a plain AVI counts frames) starts where no video starts, not
    // halfway up the range.
    const int rate = video && video->recordedRate() > 0 ? video->recordedRate() : 60;
    // The value is bounded to 1 through 1000000 frames per second and starts at the video's rate,
    // or 60 when it has none.
    m_numberInput->SetUp(QStringLiteral("Override Record Rate"), QStringLiteral("Enter the frame rate in 'Frames/Second'."),
                         1, 1000000, rate);
    const QString title = titleOf(child);
    if (m_numberInput->DoModal() != QDialog::Accepted || !video || answerFindsItsWindowClosed(child, title))
        return;
    // The value lies within the bounds set above.
    video->setRecordedRate(m_numberInput->GetValue());
    // The frame's times are counted at the new rate now, not at the next step.
    video->showFrame(video->currentFrame());
    video->UpdatePlayControls();
}

void CMainFrame::SaveBinaryFile()
{
    if (PlaybackViewLink* video = activePlaybackView())
        video->saveBinaryDataFile();
}

void CMainFrame::OnEditRecordedParameters()
{
    // The frame is kept so that, after the modal dialog, the answer can be discarded if its window
    // closed in the meantime.
    const QPointer<fw::ChildFrame> child = activeChildFrame();
    PlaybackViewLink* video = activePlaybackView();
    if (!video) {
        fw::prompt().show(QStringLiteral("No active video window open to edit video parameters."), kTavro,
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
        return;
    }
    CEditParametersDlg dlg(this);
    // The shutter is shown in whole microseconds: 1500 ns becomes 1, because the division
    // truncates.
    dlg.SetParameters(video->recordedRate(), video->shutterNs() / 1000, video->zeroFrame());
    // The starting values are read back from the dialog, not from the video, so a field counts as
    // changed only when its content differs from what the dialog itself started with.
    int rateBefore = 0, shutterUsBefore = 0, zeroBefore = 0;
    dlg.GetParameters(rateBefore, shutterUsBefore, zeroBefore);
    const QString title = titleOf(child);
    if (dlg.DoModal() != QDialog::Accepted || answerFindsItsWindowClosed(child, title))
        return;
    int rate = 0, shutterUs = 0, zero = 0;
    dlg.GetParameters(rate, shutterUs, zero);
    if (rate != rateBefore)
        video->setRecordedRate(rate);
    // Microseconds times 1000 would drop the sub-microsecond part of a shutter nobody changed.
    if (shutterUs != shutterUsBefore)
        video->setShutterNs(shutterUs * 1000);
    // A new zero frame is shown at once. Otherwise a changed rate redraws the current frame at the
    // new time base.
    if (zero != zeroBefore) {
        video->SetZeroFrame(zero);
        video->showFrame(zero);
    } else if (rate != rateBefore) {
        // The frame's time line is counted at the new rate.
        video->showFrame(video->currentFrame());
    }
    // On an accepted dialog the configuration file is saved and the controls refreshed, even when
    // no field changed.
    video->saveConfigFile();
    video->UpdatePlayControls();
}

void CMainFrame::OnShowReticlePosition()
{
    // The dialog and the read-out hook are set up once. The hook keeps the dialog it was made for
    // and checks it before each use.
    if (!m_reticleDlg) {
        m_reticleDlg = new CXYPositionDlg(this, this);
        m_reticleDlg->setObjectName(QStringLiteral("Reticle"));
        m_reticleDlg->adjustSize();
        reticleReadout = [dlg = m_reticleDlg](const statuspanes::ReticleReadout& r) {
            if (dlg)
                dlg->Show(r);
        };
    }
    // The command toggles: a visible read-out is hidden. Otherwise it is shown, placed, and the
    // active video's reticle is turned on if it is off.
    if (m_reticleDlg->isVisible()) {
        m_reticleDlg->hide();
        return;
    }
    m_reticleDlg->show();
    placeReticleWindow();
    if (PlaybackViewLink* video = activePlaybackView(); video && !video->isReticleOn())
        video->showReticle();
}

void CMainFrame::placeReticleWindow()
{
    // At the workspace's top right, as far as that covers no child window; otherwise in the
    // workspace's other corners; failing those, at the top right below the title bars there, so
    // every window stays in reach by its title bar.
    const QRect client = GetMDIClientRect();
    const QSize size = m_reticleDlg->frameGeometry().size();
    std::vector<QRect> windows;
    // The fallback spot starts 2 px below the workspace top and is pushed below the title bars of
    // the windows that reach near the right edge.
    int belowTitles = client.top() + 2;
    for (QMdiSubWindow* sub : mdiArea()->subWindowList()) {
        if (!sub->isVisible())
            continue;
        const QRect g(sub->mapToGlobal(QPoint(0, 0)), sub->size());
        windows.push_back(g);
        const int titleBar = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        // Only windows whose right side comes within reach of the dialog's right-column spot can
        // hide their title bar under it. The fallback is moved 4 px below each such title bar.
        if (g.right() + 1 >= client.right() - size.width() - 9)
            belowTitles = std::max(belowTitles, g.top() + titleBar + 4);
    }
    // The dialog keeps 9 px from the right and 2 px from the bottom. With the workspace at x
    // 0–1000 and a dialog 200 wide, right is 791.
    const int right = client.left() + client.width() - size.width() - 9, bottom = client.bottom() - size.height() - 2;
    // The corners are tried in this order: top right, bottom right, bottom left. The first one
    // that meets no visible sub-window is used.
    const QPoint corners[] = {{right, client.top() + 2}, {right, bottom}, {client.left() + 2, bottom}};
    QPoint at(right, belowTitles);
    for (const QPoint& corner : corners) {
        const QRect spot(corner, size);
        if (std::none_of(windows.begin(), windows.end(), [&](const QRect& w) { return w.intersects(spot); })) {
            at = corner;
            break;
        }
    }
    // The spot is finally clamped to the screen's available area. std::max keeps the range valid
    // when the dialog is larger than that area, which pins it to the left or top edge.
    const QRect area = m_reticleDlg->screen()->availableGeometry();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    m_reticleDlg->move(at);
}

void CMainFrame::ArrangeViews(int kind, bool horizontal)
{
    const QSize client = mdiArea()->viewport()->size();
    // A 3 px margin keeps the tiled windows clear of the viewport's edges.
    const int width = client.width() - 3, height = client.height() - 3;

    std::vector<QMdiSubWindow*> subs;
    std::vector<int> positions;
    // Only visible, non-minimized frames take part. Cameras are ordered by chain position, videos
    // by their linked camera's position, where negative means none.
    for (fw::ChildFrame* f : childFrames()) {
        QMdiSubWindow* sub = f->subWindow();
        if (!sub || !sub->isVisible() || sub->isMinimized())
            continue;
        if (kind == ArrangeCameras) {
            if (const CameraViewLink* camera = cameraOf(f)) {
                subs.push_back(sub);
                positions.push_back(camera->chainPosition());
            }
        } else if (const PlaybackViewLink* video = videoOf(f)) {
            subs.push_back(sub);
            positions.push_back(video->linkedCameraPosition());
        }
    }
    if (subs.empty())
        return;
    // A maximized active window is restored first, so the geometry set below takes effect.
    if (QMdiSubWindow* active = mdiArea()->activeSubWindow(); active && active->isMaximized())
        active->showNormal();

    const int n = int(subs.size());
    // Integer division: a width of 997 across 3 windows gives cells 332 wide, and the 1 px left
    // over stays empty.
    const QSize cell = horizontal ? QSize(width / n, height) : QSize(width, height / n);
    const std::vector<int> slotOf = arrangeSlots(positions, kind == ArrangeVideos);
    for (int i = 0; i < n; ++i) {
        const int slot = slotOf[size_t(i)];
        // A camera without a chain position is not moved.
        if (slot < 0)
            continue;
        const QPoint at = horizontal ? QPoint(slot * cell.width(), 0) : QPoint(0, slot * cell.height());
        subs[size_t(i)]->setGeometry(QRect(at, cell));
    }
    // After tiling, each window is fitted to its picture's proportion, so cells may shrink.
    // Raising them in order puts every tiled window above the untiled ones.
    FitChildrenToImage();
    for (QMdiSubWindow* sub : subs)
        sub->raise();
}

// Shrinks one side of every normal, visible image window so that its view has the picture's
// aspect, keeping the frame's overhead.
void CMainFrame::FitChildrenToImage()
{
    for (fw::ChildFrame* f : childFrames()) {
        QMdiSubWindow* sub = f->subWindow();
        if (!sub || !sub->isVisible() || sub->isMinimized() || sub->isMaximized())
            continue;
        const auto* view = dynamic_cast<const ImageViewInfo*>(f->activeView());
        if (!view)
            continue;
        const QSize client = view->viewClientSize();
        const double aspect = view->imageAspect();
        // A window with no room for the picture, or a picture without proportions yet, has nothing
        // to be fitted to.
        if (client.width() <= 0 || client.height() <= 0 || !(aspect > 0) || !std::isfinite(aspect))
            continue;
        // The overhead is the frame's size less the view's client size: title bar, borders and
        // anything else around the picture.
        const QSize overhead = sub->size() - client;
        QSize size = sub->size();
        // Example: a 400×300 client (1.33) showing a picture with aspect 1.0 is too wide. Its
        // width becomes 300 plus the overhead width, and the height is kept.
        if (double(client.width()) / client.height() > aspect)
            size.setWidth(int(client.height() * aspect) + overhead.width());  // as if the bottom edge moved
        else
            size.setHeight(int(client.width() / aspect) + overhead.height());  // as if the right edge moved
        // The window is resized only when the size changes.
        if (size != sub->size())
            sub->resize(size);
    }
}

void CMainFrame::OnCloseAll()
{
    // A nonzero result from CanClose ends the command before any other check.
    if (CanClose() != 0)
        return;
    if (autoDownloadDialogExists() && autoDownloadEngaged()) {
        refuse(QStringLiteral("Cannot close all windows while auto-download is engaged."), kTavro);
        return;
    }
    // Only the master camera's recording and saving stop Close All.
    if (fw::ChildFrame* masterFrame = cameraFrameAt(childFrames(), 0)) {
        const CameraViewLink* master = cameraOf(masterFrame);
        if (master->isRecording()) {
            refuse(QStringLiteral("Cannot close all windows while recording."), kTavro);
            return;
        }
        if (master->isSaving()) {
            refuse(QStringLiteral("Cannot close all windows while saving."), kTavro);
            return;
        }
    }
    // Every question before anything goes: Cancel at any keeps every window.
    if (closeEverything(false) && m_reticleDlg) {
        // The read-out would go on showing the pixel of a video that is gone.
        m_reticleDlg->hide();
    }
}

void CMainFrame::OnToggleConsole()
{
    // A second press removes the console. When the console closes by itself, its onClosed hook
    // clears m_console, so the next press creates a new one.
    if (m_console) {
        delete m_console;
        return;
    }
    m_console = new CConsoleWindow(this);
    m_console->onClosed = [this] {
        if (m_console)
            m_console->deleteLater();
        m_console = nullptr;
    };
    m_console->show();
}
