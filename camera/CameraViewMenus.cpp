// The camera window's context menu and the commands that change display and camera settings.
#include "camera/CameraMenuModel.h"
#include "camera/CameraView.h"
#include "camera/RecordingSession.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "core/RecordPageLink.h"
#include "core/SampleClock.h"
#include "video/CameraColorAdjustDlg.h"

#include <QContextMenuEvent>
#include <QMenu>

using namespace cameracmd;

namespace {

// Builds the camera window's context menu from a snapshot of camera settings, and registers the
// handlers that carry out its commands. menuState takes modeMenuState's settings and adds the
// record rates, sizes and shutters that the chain and the data clock allow. BuildCameraContextMenu
// turns that state into entries, and addEntries turns the entries into Qt actions that call
// executeCommand with each entry's id. registerMenuCommands maps those ids back: record items go
// through the Record page, display items change view fields and push them to the live picture, and
// camera dialogs are first checked by refuseSetting. Update handlers recompute enabled and checked
// states from the current configuration each time they run.
const QString kIdleTail = QStringLiteral(" cannot be changed while the camera is idle.\nYou must first close the playback "
                                         "view and restore the camera to live mode.");

// Walks the entries recursively. A separator entry adds a separator, an entry with id 0 becomes a
// submenu filled from its items, and any other entry becomes an action that carries its id. Only
// checked actions are made checkable, so an unchecked item shows no check box. The view is the
// connection's context, so triggering calls executeCommand only while the view exists.
void addEntries(QMenu* menu, const std::vector<CameraMenuEntry>& entries, CCameraView* view)
{
    for (const CameraMenuEntry& e : entries) {
        if (e.isSeparator()) {
            menu->addSeparator();
        } else if (e.id == 0) {
            QMenu* sub = menu->addMenu(e.text);
            sub->setEnabled(e.enabled);
            addEntries(sub, e.items, view);
        } else {
            QAction* a = menu->addAction(e.text);
            a->setData(e.id);
            a->setEnabled(e.enabled);
            a->setCheckable(e.checked);
            a->setChecked(e.checked);
            // The id is copied out, so the lambda does not refer to the loop's reference into the
            // entries vector.
            const int id = e.id;
            QObject::connect(a, &QAction::triggered, view, [view, id] { view->executeCommand(id); });
        }
    }
}

} // namespace

bool CCameraView::autoDownloadActive() const
{
    // False when the view has no frame.
    return m_frame && m_frame->autoDownloadActive();
}

int CCameraView::openCameraViews() const
{
    return m_session.cameraCount();
}

// Shows a warning and returns true at the first reason the setting may not change. The checks run
// in this order: automatic download, then a playback open while the camera is not in
// multiple-buffer mode (that mode needs both the capability and the setting), then recording. An
// empty idleText or recordingText skips that check, so callers pass empty strings for refusals
// they do not want.
bool CCameraView::refuseSetting(const QString& autoText, const QString& idleText, const QString& recordingText)
{
    const auto notice = [](const QString& text, const QString& caption) {
        fw::prompt().show(text, caption, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
    };
    if (autoDownloadActive()) {
        notice(autoText, QStringLiteral("Notice"));
        return true;
    }
    if (!idleText.isEmpty() && m_playbackOpen && !(cfg().caps.multiBuffer && cfg().multipleBuffers)) {
        notice(idleText, QStringLiteral("Notice"));
        return true;
    }
    if (!recordingText.isEmpty() && isRecording()) {
        notice(recordingText, QStringLiteral("Tavro"));
        return true;
    }
    return false;
}

// Copies the settings that the mode and display entries depend on. It leaves the rate, size and
// shutter lists empty, so callers that only build mode entries do not query the recorder.
CameraMenuState CCameraView::modeMenuState() const
{
    CameraMenuState s;
    s.cameraType = cfg().cameraType;
    s.colour = cfg().isColor;
    s.recording = isRecording();
    s.masterTriggered = GetChainMasterSetting();
    s.dataOwner = cfg().dataOwner;
    s.timeSync = cfg().timeSync;
    s.recordRate = cfg().recordRate;
    s.sixtyAsFifty = cfg().sixtyAsFifty;
    s.width = cfg().imageWidth;
    s.height = cfg().imageHeight;
    s.shutterNs = cfg().shutter;
    s.customShutter = cfg().customShutter;
    s.triggerPercent = cfg().triggerPercent;
    s.triggerPositionCapable = cfg().caps.triggerPosition;
    s.levelRecordCapable = cfg().caps.levelRecord;
    s.multiBufferCapable = cfg().caps.multiBuffer;
    s.burstMode = cfg().burstMode;
    s.levelMode = cfg().levelMode;
    s.multipleBuffers = cfg().multipleBuffers;
    s.cameraViews = openCameraViews();
    s.firstSlave = m_frame && m_frame->recordOptions().firstSlave;
    s.zoomImage = zoomImageMode();
    s.panImage = panImageMode();
    s.reticleShown = m_reticleShown;
    s.overviewCorner = m_overviewCorner;
    return s;
}

CameraMenuState CCameraView::menuState() const
{
    CameraMenuState s = modeMenuState();
    // Without a recorder the rate, size and shutter lists stay empty.
    if (!m_recorder)
        return s;
    // With data recorded beside it, only rates whose frames get whole samples from the data's clock;
    // with the timing card, only rates its heartbeat makes.
    const bool data = (cfg().dataOwner || cfg().timeSync) && m_frame;
    // The sample limit is asked for only when data is recorded beside the camera; otherwise it
    // stays 0 and is not consulted.
    const int limit = data ? DataSampleRateLimit(*m_frame, cfg().timeSync) : 0;
    // A rate is asked of the chain as it is shown, as the Record page asks it: 60 read as 50.
    if (const auto rates = m_recorder->cameraRates())
        for (int r : *rates)
            if (const int shown = cfg().sixtyAsFifty && r == 60 ? 50 : r;
                m_session.chain().AllCamerasSupportRate(shown) &&
                (!data || sampleclock::TakesRate(shown, limit, cfg().timeSync)) &&
                (!cfg().timeSync || m_session.CardPacesRate(shown)))
                s.rates.push_back(r);
    // The lists of the rate in force, 50 asked as 60.
    const int asked = cfg().sixtyAsFifty && cfg().recordRate == 50 ? 60 : cfg().recordRate;
    // Example: with sixtyAsFifty set and recordRate 50, the size and shutter lists are asked for
    // rate 60.
    s.sizes = m_recorder->sizeList(asked);
    s.shutters = m_recorder->shutterList(asked).exposures;
    return s;
}

QMenu* CCameraView::createContextMenu(QWidget* parent)
{
    // The caller owns the returned menu; because it has a parent, it is also deleted along with
    // that parent.
    auto* menu = new QMenu(parent);
    addEntries(menu, BuildCameraContextMenu(menuState()), this);
    return menu;
}

void CCameraView::contextMenuEvent(QContextMenuEvent* event)
{
    // No menu appears without a recorder, while an automatic download is armed, or before the
    // display has a picture.
    if (!m_recorder || m_recorder->autoDownload().armed || !display().hasPicture())
        return;
    QMenu* menu = createContextMenu(this);
    // popup returns at once, so the menu deletes itself when it closes instead of being deleted
    // here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CCameraView::OnEnableReticle()
{
    m_reticleShown = !m_reticleShown;
    // The first time the reticle is shown, and whenever the stored position is (0,0), it is placed
    // at the image centre: (320, 240) for a 640 by 480 image. A later hide and show keeps a
    // position that was moved.
    if (m_reticleShown && m_reticlePos.isNull()) {
        m_reticlePos = QPoint(cfg().imageWidth / 2, cfg().imageHeight / 2);
        display().SetReticlePosition(m_reticlePos.x(), m_reticlePos.y());
    }
    display().SetReticleShown(m_reticleShown);
}

// Works as a two-step toggle. The first call clears any trigger region and starts selection mode.
// The second call takes the rectangle selected in between as the video trigger region and clears
// the selection overlay.
void CCameraView::OnVideoTriggerRegion()
{
    if (!m_selectionMode) {
        display().SetVideoTriggerRect(0, 0, 0, 0);
        m_videoTriggerRect = QRect();
        m_selection = QRect();
        m_selectionMode = true;
        return;
    }
    m_selectionMode = false;
    m_videoTriggerRect = m_selection;
    m_selection = QRect();
    LivePicture live = display();
    live.SetSelectionRect(0, 0, 0, 0);
    // QRect's right and bottom are inclusive, so a 100 by 50 selection at (10, 20) is passed as
    // 10, 20, 109, 69.
    live.SetVideoTriggerRect(m_videoTriggerRect.left(), m_videoTriggerRect.top(), m_videoTriggerRect.right(),
                             m_videoTriggerRect.bottom());
}

// Source 1 is the hand switch and 2 is external logic, as registerMenuCommands binds them. The
// change is refused with a warning while recording; otherwise the edge and source go to every
// camera in the chain, and the frame is told that settings changed.
void CCameraView::OnTriggerSignal(int source)
{
    if (isRecording()) {
        fw::prompt().show(QStringLiteral("Trigger options cannot be changed while recording."), QStringLiteral("Tavro"),
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return;
    }
    // Hand switch on the falling edge; external logic on the rising one, except the type-5 camera
    // wired through its second connection.
    const int edge = source == 1 ? kEdgeFalling : (cfg().cameraType == 5 && cfg().hardwareConnection == 1 ? 2 : 1);
    m_session.chain().SetTriggerSignalOnAllCameras(edge, source);
    m_frame->cameraSettingsChanged();
}

void CCameraView::registerMenuCommands()
{
    // Record items go to the Record page, which applies them to the cameras.
    const auto page = [this] { return m_frame ? m_frame->recordPage() : nullptr; };
    // Each handler rebuilds the menu state at click time and uses the id's offset from the first
    // id as an index into the fresh list; an offset past the end does nothing. Under sixtyAsFifty,
    // a selected rate of 60 is sent to the page as 50, the form the page uses.
    onCommandRange(ID_RATE_FIRST, ID_RATE_LAST, [this, page](int id) {
        const CameraMenuState s = menuState();
        const size_t i = size_t(id - ID_RATE_FIRST);
        if (RecordPageLink* p = page(); p && i < s.rates.size())
            p->selectRate(s.sixtyAsFifty && s.rates[i] == 60 ? 50 : s.rates[i]);
    });
    // Sizes and shutters each have 30 ids, so entries past the thirtieth cannot be chosen.
    onCommandRange(ID_SIZE_FIRST, ID_SIZE_FIRST + 29, [this, page](int id) {
        const CameraMenuState s = menuState();
        const size_t i = size_t(id - ID_SIZE_FIRST);
        if (RecordPageLink* p = page(); p && i < s.sizes.size())
            p->selectResolution(s.sizes[i].width(), s.sizes[i].height());
    });
    onCommandRange(ID_SHUTTER_FIRST, ID_SHUTTER_FIRST + 29, [this, page](int id) {
        const CameraMenuState s = menuState();
        const size_t i = size_t(id - ID_SHUTTER_FIRST);
        if (RecordPageLink* p = page(); p && i < s.shutters.size())
            p->selectShutter(s.shutters[i]);
    });
    // The three ids map by offset to 0, 50 and 100 percent.
    onCommandRange(ID_TRIGGER_0, ID_TRIGGER_100, [page](int id) {
        if (RecordPageLink* p = page())
            p->setTriggerPercent((id - ID_TRIGGER_0) * 50);
    });
    onCommand(ID_TRIGGER_CUSTOM, [this, page] {
        // Accepts 0 to 100, starting from the current trigger percentage. A cancelled prompt gives
        // no value, and nothing changes.
        const auto value = m_frame->askNumber(QStringLiteral("Trigger Percentage"), QStringLiteral("Enter Trigger Percentage"),
                                              0, 100, cfg().triggerPercent);
        if (RecordPageLink* p = page(); p && value)
            p->setTriggerPercent(*value);
    });
    onCommand(ID_START_RECORDING, [page] { if (RecordPageLink* p = page()) p->Record(); });
    onCommand(ID_SEND_TRIGGER, [page] { if (RecordPageLink* p = page()) p->TriggerStop(); });
    onCommand(ID_STOP_RECORDING, [page] { if (RecordPageLink* p = page()) p->Stop(); });

    // Display.
    onCommand(ID_VIEW_MAX, [this] { OnViewMax(); });
    const std::pair<int, int> zooms[] = {{ID_VIEW_400, 400}, {ID_VIEW_200, 200}, {ID_VIEW_ACTUAL, 100},
                                         {ID_VIEW_50, 50},   {ID_VIEW_25, 25}};
    for (const auto& [id, percent] : zooms)
        onCommand(id, [this, percent = percent] { OnViewZoom(percent); });
    onCommand(ID_FIT_IN_WINDOW, [this] { ResetZoom(); });
    // Choosing the mode in force again leaves it.
    onCommand(ID_ZOOM_IMAGE, [this] {
        if (zoomImageMode())
            m_panZoom.ClearModes();
        else
            m_panZoom.SetZoomDragMode();
        showPanZoomCursor();
    });
    onCommand(ID_PAN_IMAGE, [this] {
        if (panImageMode())
            m_panZoom.ClearModes();
        else
            m_panZoom.SetPanMode();
        showPanZoomCursor();
    });
    onCommand(ID_ENABLE_RETICLE, [this] { OnEnableReticle(); });
    // Builds an update handler. Items are disabled and unchecked for camera type 1; otherwise they
    // are enabled and checked by the state passed in, which is read at each update.
    const auto byType1 = [this](bool checked) {
        return [this, checked](fw::CmdUI& ui) {
            ui.Enable(cfg().cameraType != 1);
            ui.SetCheck(cfg().cameraType != 1 && checked);
        };
    };
    fw::CommandTarget::onUpdate(ID_ENABLE_RETICLE, [this, byType1](fw::CmdUI& ui) { byType1(m_reticleShown)(ui); });
    fw::CommandTarget::onUpdate(ID_ZOOM_IMAGE, [this, byType1](fw::CmdUI& ui) { byType1(zoomImageMode())(ui); });
    fw::CommandTarget::onUpdate(ID_PAN_IMAGE, [this, byType1](fw::CmdUI& ui) { byType1(panImageMode())(ui); });
    // The id's offset from the first corner id indexes this table, so each range must span exactly
    // five contiguous ids; the last one, the hide item, stores -1. The map and info ranges share
    // this table.
    static const int kCorner[] = {0, 1, 3, 2, -1};
    onCommandRange(ID_MAP_UPPER_LEFT, ID_MAP_HIDE, [this](int id) {
        m_overviewCorner = kCorner[id - ID_MAP_UPPER_LEFT];
        display().SetOverviewCorner(m_overviewCorner);
    });
    onCommandRange(ID_INFO_UPPER_LEFT, ID_INFO_HIDE, [this](int id) {
        m_infoCorner = kCorner[id - ID_INFO_UPPER_LEFT];
        display().SetInfoCorner(m_infoCorner);
    });
    onCommand(ID_INFO_SHOWN, [this] {
        m_infoShown = !m_infoShown;
        display().SetInfoShown(m_infoShown);
    });
    onCommand(ID_VIDEO_TRIGGER_SHOWN, [this] {
        m_videoTriggerShown = !m_videoTriggerShown;
        display().SetVideoTriggerShown(m_videoTriggerShown);
    });
    onCommand(ID_VIDEO_TRIGGER_THRESHOLD, [this] {
        // Accepts 1 to 100, starting from the current threshold. On cancel, both the field and the
        // display keep their values.
        if (const auto value = m_frame->askNumber(QStringLiteral("Video Trigger"),
                                                  QStringLiteral("Set Threshold (lower -- more sensitive)"), 1, 100,
                                                  m_videoTriggerThreshold)) {
            m_videoTriggerThreshold = *value;
            display().SetVideoTriggerThreshold(*value);
        }
    });
    onCommand(ID_VIDEO_TRIGGER_REGION, [this] { OnVideoTriggerRegion(); });

    // Trigger signal.
    onCommand(ID_HAND_SWITCH, [this] { OnTriggerSignal(1); });
    onCommand(ID_TRIGGER_HAND_SWITCH, [this] { OnTriggerSignal(1); });
    onCommand(ID_EXTERNAL_LOGIC, [this] { OnTriggerSignal(2); });
    onCommand(ID_TRIGGER_EXTERNAL_LOGIC, [this] { OnTriggerSignal(2); });
    // For camera types that IsSwitchType accepts, the items are enabled while not recording and
    // checked when the configured source matches. For other types the items lose their text and
    // are disabled and unchecked. Each signal has two ids that share one handler.
    const auto signalUpdate = [this](int source) {
        return [this, source](fw::CmdUI& ui) {
            if (IsSwitchType(cfg().cameraType)) {
                ui.Enable(!isRecording());
                ui.SetCheck(cfg().signalSource == source);
            } else {
                ui.SetText(QString());
                ui.Enable(false);
                ui.SetCheck(false);
            }
        };
    };
    fw::CommandTarget::onUpdate(ID_HAND_SWITCH, signalUpdate(1));
    fw::CommandTarget::onUpdate(ID_TRIGGER_HAND_SWITCH, signalUpdate(1));
    fw::CommandTarget::onUpdate(ID_EXTERNAL_LOGIC, signalUpdate(2));
    fw::CommandTarget::onUpdate(ID_TRIGGER_EXTERNAL_LOGIC, signalUpdate(2));

    // Camera dialogs. Each refuses first during automatic download, with a playback open (the
    // camera idle) and while recording, where it has a text for that.
    struct Dialog {
        // Each row gives the command id, whether the command applies only to board-type cameras,
        // the automatic-download refusal text, the subject used for the idle and recording texts,
        // and the member that opens the dialog.
        int id;
        bool boardOnly;
        const char* autoText;
        const char* subject;  // of the idle and recording texts; none: no such refusal
        void (CCameraView::*open)();
    };
    // The table is static, so the lambdas below can keep references to its rows after this
    // function returns. Two commands open the colour adjustment dialog; ID_DECODING_SETTINGS does
    // so without the board-only check and without the idle and recording refusals.
    static const Dialog kDialogs[] = {
        {ID_COLOR_ADJUSTMENT, true, "Color adjustment settings cannot be changed while auto-download is activated.",
         "Camera color adjustment settings", &CCameraView::OnColorAdjustDialog},
        {ID_DECODING_SETTINGS, false, "White/color balance settings cannot be changed while auto-download is activated.",
         nullptr, &CCameraView::OnColorAdjustDialog},
        {ID_ORIENTATION, true, "Camera orientation cannot be changed while auto-download is activated.",
         "Camera orientation", &CCameraView::OnOrientationDialog},
        {ID_DEPTH_GAIN, true, "Camera depth/gain settings cannot be changed while auto-download is activated.",
         "Camera depth/gain settings", &CCameraView::OnDepthGainDialog},
        {ID_CAMERA_LABEL, false, "Camera label cannot be changed while auto-download is activated.", nullptr,
         &CCameraView::OnCameraLabelDialog},
        {ID_CAMERA_SETTINGS, false, "Additional camera settings cannot be changed while auto-download is activated.",
         nullptr, &CCameraView::OnCameraSettings},
    };
    for (const Dialog& d : kDialogs)
        onCommand(d.id, [this, &d] {
            // A board-only command on another camera type does nothing and shows no message.
            if (d.boardOnly && !IsBoardType(cfg().cameraType))
                return;
            const QString subject = d.subject ? QString::fromLatin1(d.subject) : QString();
            // A null subject yields empty idle and recording texts, which makes refuseSetting skip
            // both checks. Otherwise the subject starts each text; for example, the orientation
            // row gives "Camera orientation cannot be changed while recording."
            if (refuseSetting(QString::fromLatin1(d.autoText), subject.isEmpty() ? QString() : subject + kIdleTail,
                              subject.isEmpty() ? QString() : subject + QStringLiteral(" cannot be changed while recording.")))
                return;
            (this->*d.open)();
        });
    registerDialogCommands();
    registerModeCommands();
    onCommand(ID_IMAGE_SETTINGS, [this] {
        if (!m_frame)
            return;
        // LinkImageSettings is called only when toggleImageSettings returns true.
        if (m_frame->toggleImageSettings(this))
            LinkImageSettings();
    });
    onCommand(ID_AUX_COMMAND_1, [this] {
        // Both calls go to one LivePicture, in this order.
        LivePicture live = display();
        live.Reserved49();
        live.Reserved47();
    });
    onCommand(ID_AUX_COMMAND_2, [this] { display().Reserved48(); });
    // Camera settings and label are enabled only while not recording, with no camera-type
    // condition.
    const auto whileIdle = [this](fw::CmdUI& ui) { ui.Enable(!isRecording()); };
    fw::CommandTarget::onUpdate(ID_CAMERA_SETTINGS, whileIdle);
    fw::CommandTarget::onUpdate(ID_CAMERA_LABEL, whileIdle);
    // All of these items need a board-type camera and no recording in progress; needsColour adds
    // the requirement of a colour camera.
    const auto boardIdle = [this](bool needsColour) {
        return [this, needsColour](fw::CmdUI& ui) {
            ui.Enable(IsBoardType(cfg().cameraType) && (!needsColour || cfg().isColor) && !isRecording());
        };
    };
    fw::CommandTarget::onUpdate(ID_COLOR_ADJUSTMENT, boardIdle(true));
    fw::CommandTarget::onUpdate(ID_DECODING_SETTINGS, [this, boardIdle](fw::CmdUI& ui) {
        boardIdle(true)(ui);
        // Checked only when the recorder reports colour operations and the colour adjustment
        // dialog exists and is visible.
        ui.SetCheck(m_recorder && m_recorder->colourOperations() && m_colorAdjust && m_colorAdjust->isVisible());
    });
    fw::CommandTarget::onUpdate(ID_ORIENTATION, boardIdle(false));
    fw::CommandTarget::onUpdate(ID_DEPTH_GAIN, boardIdle(false));
}
