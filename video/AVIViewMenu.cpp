// The context menu of the video and the commands of its window menu: zoom levels and mouse modes,
// filters and grey-level curves, reticle and zoom map, the text lines under the video, frame jumps
// and playback markers, and the analysis commands handed on to motion analysis.
#include "video/AVIView.h"

#include "platform/framework/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "core/InfoTextBar.h"
#include "video/ChildFrm.h"
#include "video/CameraColorAdjustDlg.h"
#include "video/ColorMapDlg.h"
#include "video/EncryptDlg.h"
#include "video/FramePositions.h"
#include "video/ImageSettingsDlg.h"
#include "video/ImageSequenceStream.h"
#include "video/InfoTextLines.h"
#include "video/PaddedImageSequenceStream.h"
#include "video/ViewCommandIds.h"

#include <QContextMenuEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace vcmd;

namespace {

// A number asked for through the main frame: none on Cancel.
std::optional<int> askNumberFor(FrameLink* link, const QString& title, const QString& prompt, int minimum,
                                int maximum, int value)
{
    // Without a main-frame link, the result is the same empty value as a Cancel, so callers cannot
    // tell the two apart and simply do nothing.
    if (!link)
        return std::nullopt;
    // The bounds are handed to the link's prompt as they are. Callers that need a guaranteed range
    // still clamp the answer themselves, as the skip-frames and grey-curve commands do.
    return link->askNumber(title, prompt, minimum, maximum, value);
}

// A right click on the picture opens the menu once its release has gone through the mouse
// handlers (they decide whether the click asked for the notes window); the menu key opens it at
// once. The press alone, where the platform reports a context menu for it, opens nothing.
class ContextMenuTrigger : public QObject {
public:
    // Parented to the view, so the filter is deleted together with it. It is installed on both the
    // view and its viewport in initMenuCommands.
    explicit ContextMenuTrigger(CAVIView* view) : QObject(view), m_view(view) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Every context-menu event is consumed here, so no default handler ever opens a menu. Only
        // a non-mouse reason, such as the menu key, opens it directly. A mouse-caused one is left
        // to the release branch below.
        if (e->type() == QEvent::ContextMenu) {
            auto* menu = static_cast<QContextMenuEvent*>(e);
            if (menu->reason() != QContextMenuEvent::Mouse)
                m_view->OnContextMenu(menu->globalPos());
            return true;
        }
        // Only right-button releases on the viewport count. The filter returns false for them, so
        // the view's own mouse handlers still receive the release and can decide first whether the
        // click asked for the notes window.
        if (e->type() == QEvent::MouseButtonRelease && watched == m_view->viewport()) {
            const auto* mouse = static_cast<QMouseEvent*>(e);
            if (mouse->button() == Qt::RightButton) {
                const QPoint global = mouse->globalPosition().toPoint();
                CAVIView* view = m_view;
                // The zero-delay single shot runs the menu only after the release has been
                // delivered to the view's handlers. The view is the timer's context, so the call
                // is dropped if the view is destroyed first.
                QTimer::singleShot(0, view, [view, global] { view->OnContextMenu(global); });
            }
        }
        // Everything other than context-menu events passes on unchanged to the watched object.
        return false;
    }

private:
    CAVIView* m_view;
};

// Narrows a 64-bit value into int range rather than wrapping. For example, 3,000,000,000 becomes
// 2,147,483,647 and -3,000,000,000 becomes the int minimum.
int clampToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// Registers every view command with a runner and an update rule. It also installs the right-click
// filter on the viewport, which receives mouse releases, and on the view itself.
void CAVIView::initMenuCommands()
{
    auto* trigger = new ContextMenuTrigger(this);
    viewport()->installEventFilter(trigger);
    installEventFilter(trigger);

    // Every command below shows the state its rule gives.
    const auto handle = [this](int id, std::function<void()> run) {
        // Each id gets its own one-id update range. The enabled and checked state come from
        // viewmenu::StateOf on a fresh menuState snapshot. When StateOf gives no state the UI is
        // left untouched, and a negative check value means the item carries no check mark.
        onCommand(id, std::move(run));
        onUpdateRange(id, id, [this](fw::CmdUI& ui) {
            if (const auto state = viewmenu::StateOf(ui.id(), menuState())) {
                ui.Enable(state->enabled);
                if (state->check >= 0)
                    ui.SetCheck(state->check);
            }
        });
    };
    // The tracking document's commands do nothing without one.
    const auto tracked = [this, handle](int id, std::function<void(TrackingLink&)> run) {
        // The runner is skipped entirely unless the tracking link exists and holds a tracking
        // document. This is why later runners may dereference m_tracking freely.
        handle(id, [this, run = std::move(run)] {
            if (m_tracking && m_tracking->hasTrackingDocument())
                run(*m_tracking);
        });
    };
    // The track panel's commands need motion analysis to be there.
    const auto panel = [this, handle](int id, std::function<void(TrackingLink&)> run) {
        // Unlike tracked, this only requires the link itself. Panel commands run even before a
        // tracking document exists.
        handle(id, [this, run = std::move(run)] {
            if (m_tracking)
                run(*m_tracking);
        });
    };

    // Zoom and mouse modes.
    handle(ID_VIEW_MAX, [this] { FitToWindow(); });
    // The structured bindings are copied into the lambda by name, as percent = percent, because
    // the loop variables themselves are not captured directly.
    for (const auto& [id, percent] : {std::pair{ID_VIEW_400, 400}, std::pair{ID_VIEW_200, 200},
                                      std::pair{ID_VIEW_ACTUAL, 100}, std::pair{ID_VIEW_50, 50},
                                      std::pair{ID_VIEW_25, 25}})
        handle(id, [this, percent = percent] { OnZoomPercent(percent); });
    handle(ID_FIT_IN_WINDOW, [this] { OnFit(); });
    handle(ID_ZOOM_FIT, [this] { OnFit(); });
    // Registered with an empty body so the command still counts as handled by the view and gets
    // its state from the menu rules.
    handle(ID_ZOOM_NONE, [] {});
    handle(ID_SET_ZOOM_WINDOW, [this] { OnSelectZoomRegion(); });
    // Choosing the mode in force again leaves it, so a left click moves the reticle again.
    handle(ID_ZOOM_IMAGE, [this] {
        // Choosing the active mode again clears all modes and resets the cursor; otherwise the
        // mode is entered.
        if (Geometry().ZoomDragMode()) {
            Geometry().ClearModes();
            OnSetCursor();
        } else {
            SetZoomDragMode();
        }
    });
    handle(ID_PAN_IMAGE, [this] {
        if (Geometry().PanMode()) {
            Geometry().ClearModes();
            OnSetCursor();
        } else {
            SetPanMode();
        }
    });

    // Display.
    for (const auto& [id, mode] : {std::pair{ID_UNFILTERED, 0}, std::pair{ID_SMOOTH, 1}, std::pair{ID_SHARPEN, 2}})
        handle(id, [this, mode = mode] {
            // Filter modes are 0 for unfiltered, 1 for smooth and 2 for sharpen, the same
            // numbering menuState reports back through m_filter.
            SetFilterMode(mode);
            RedrawFrame();
        });
    handle(ID_ENHANCED, [this] {
        // Enhanced display works by writing 0 into the unfiltered-images system option and then
        // repainting.
        if (m_frameLink)
            m_frameLink->setSystemOption(SystemOption::UnfilteredImages, 0);
        RedrawFrame();
    });
    handle(ID_COLOR_TO_BW, [this] { OnColorToBlackAndWhite(); });
    // Flips the current colour display. SetColorDisplay returns at once for a source without
    // colour state, so on grey video this does nothing.
    handle(ID_DISPLAY_AS_BAYER, [this] { SetColorDisplay(!GetColorDisplay()); });
    handle(ID_COLOR_DECODING, [this] { OnColorAdjust(); });
    handle(ID_GRAY_REVERSE, [this] {
        // Reverse is grey mode 1 with zero growth and needs no prompt. Logarithmic (2) and
        // exponential (3) ask for a growth value in OnGrayscaleCurve.
        m_grayMode = 1;
        m_grayGrowth = 0;
        grayCurveChanged();
    });
    handle(ID_GRAY_LOG, [this] { OnGrayscaleCurve(2); });
    handle(ID_GRAY_EXP, [this] { OnGrayscaleCurve(3); });
    // Both ids toggle the same reticle flag.
    for (int id : {ID_CROSS_HAIR, ID_ENABLE_RETICLE})
        handle(id, [this] {
            EnableReticle(!m_reticleOn);
            RedrawFrame();
        });
    // The loop relies on the ids from upper-left through hide being contiguous. CornerOfCommand
    // turns each id into the corner value.
    for (int id = ID_MAP_UPPER_LEFT; id <= ID_MAP_HIDE; ++id)
        handle(id, [this, id] { SetNavigatorCorner(viewmenu::CornerOfCommand(id)); });
    for (int id = ID_TEXT_POS_UPPER_LEFT; id <= ID_TEXT_POS_HIDE; ++id)
        handle(id, [this, id] {
            // The chosen position is kept in the view and also stored as a system option.
            m_textInfoPosition = viewmenu::CornerOfCommand(id);
            if (m_frameLink)
                m_frameLink->setSystemOption(SystemOption::VideoViewValue, m_textInfoPosition);
        });
    handle(ID_SHOW_COLOR_MAP, [this] { OnShowColorMap(); });
    handle(ID_IMAGE_SETTINGS, [this] { OnImageSettings(); });
    handle(ID_SHOW_FILENAMES, [this] { OnShowFileNames(); });
    handle(ID_DECRYPT, [this] { OnDecrypt(); });
    handle(ID_VIEW_RAW, [this] { OnViewRaw(); });
    for (int id : {ID_TEXT_TIMING, ID_TEXT_LOCATION, ID_TEXT_TRIGGER, ID_TEXT_ORIENTATION})
        handle(id, [this, id] { OnTextLine(id); });
    // The notes and annotation commands open the same window.
    handle(ID_TAVRO_NOTES, [this] { ShowNotesWindow(); });
    handle(ID_ANNOTATION, [this] { ShowNotesWindow(); });
    handle(ID_DESCRIPTION, [this] { OnDescription(); });

    // Frames and markers.
    handle(ID_JUMP_TO_FRAME, [this] { OnJumpToFrame(); });
    handle(ID_SET_START_FRAME, [this] { OnSetStartFrame(); });
    handle(ID_SET_END_FRAME, [this] { OnSetEndFrame(); });

    // Analysis.
    handle(ID_ANALYSIS_ON, [this] { OnAnalysisOn(); });
    using Option = TrackingLink::Option;
    // Each of these eight commands flips one tracking option on the link and repaints so the
    // overlay follows.
    for (const auto& [id, option] :
         {std::pair{ID_ADVANCE_FEATURE, Option::AutoAdvanceFeature}, std::pair{ID_ADVANCE_FRAME, Option::AutoAdvanceFrame},
          std::pair{ID_SHOW_ALL_FRAMES, Option::ShowAllFramesFeatures},
          std::pair{ID_SHOW_CURRENT_FRAME, Option::ShowCurrentFrameFeatures},
          std::pair{ID_LINES_ALL_FRAMES, Option::LinesAllFrames}, std::pair{ID_LINES_CURRENT_FRAME, Option::LinesCurrentFrame},
          std::pair{ID_CALIBRATION_INFO, Option::CalibrationInfo},
          std::pair{ID_NEXT_FEATURE_INDICATOR, Option::NextFeatureIndicator}})
        tracked(id, [this, option = option](TrackingLink& t) {
            t.setOption(option, !t.option(option));
            RedrawFrame();
        });
    tracked(ID_SKIP_FRAMES, [this](TrackingLink& t) {
        if (!m_frameLink)
            return;
        // The prompt offers 0 to 5 starting from the current value, and the answer is clamped to
        // 0..5 again before it is stored. Cancel leaves the value unchanged.
        if (const auto frames = askNumberFor(m_frameLink, QStringLiteral("Auto-Advance #-Frames During Analysis"),
                                             QStringLiteral("Please enter the number of frames to skip."), 0, 5,
                                             t.skipFrames()))
            t.setSkipFrames(std::clamp(*frames, 0, 5));
    });
    tracked(ID_SELECT_SINGLE_LEFT, [](TrackingLink& t) { t.setSelectStyle(0); });
    tracked(ID_SELECT_LEFT_RIGHT, [](TrackingLink& t) { t.setSelectStyle(1); });
    tracked(ID_TRACK, [](TrackingLink& t) { t.startAutoTracking(false); });
    tracked(ID_TRACK_BACK, [](TrackingLink& t) { t.startAutoTracking(true); });
    // Selection is ignored while analysis is off, even when a tracking document exists.
    tracked(ID_SELECT, [this](TrackingLink& t) {
        if (!t.isAnalysisOn())
            return;
        t.selectFeatureAtLastClick();
        RedrawFrame();
    });
    tracked(ID_SELECT_AND_TRACK, [this](TrackingLink& t) {
        if (!t.isAnalysisOn())
            return;
        // Auto-tracking starts only when the last click actually selected a feature; otherwise
        // nothing is repainted or started.
        if (!t.selectFeatureAtLastClick())
            return;
        RedrawFrame();
        t.startAutoTracking(false);
    });
    using Clear = TrackingLink::Clear;
    // Each clear command maps to one clear scope and repaints afterwards.
    for (const auto& [id, which] : {std::pair{ID_CLEAR_ALL, Clear::AllFeatures}, std::pair{ID_CLEAR_FORWARD, Clear::SelectedForward},
                                    std::pair{ID_CLEAR_CURRENT_FRAME, Clear::CurrentFrame},
                                    std::pair{ID_CLEAR_FEATURE_AT_FRAME, Clear::SelectedAtCurrentFrame}})
        tracked(id, [this, which = which](TrackingLink& t) {
            t.clearFeatures(which);
            RedrawFrame();
        });
    tracked(ID_CALIBRATION, [](TrackingLink& t) { t.showCalibrationDialog(); });
    tracked(ID_MEASUREMENTS, [](TrackingLink& t) { t.showMeasurementsWindow(); });
    // Aborting is requested only while auto-tracking runs.
    tracked(ID_ABORT_TRACKING, [](TrackingLink& t) {
        if (t.isAutoTracking())
            t.abortAutoTracking();
    });
    // Goes through tracked so OnFeaturesEdited, which dereferences m_tracking without a check,
    // runs only with a link and a document present.
    tracked(ID_FEATURES_EDITED, [this](TrackingLink&) { OnFeaturesEdited(); });
    // Formats are 0 for text, 1 for Excel and 2 for an Excel template. exportFeatures passes the
    // number on through a system option.
    for (const auto& [id, format] : {std::pair{ID_EXPORT_TEXT, 0}, std::pair{ID_EXPORT_EXCEL, 1},
                                     std::pair{ID_EXPORT_EXCEL_TEMPLATE, 2}})
        tracked(id, [this, format = format](TrackingLink&) { exportFeatures(format); });
    // The mode number is the offset minus one, so the first id sets -1. For example,
    // ID_MEASURE_MODE_FIRST + 3 sets mode 2.
    for (int id = ID_MEASURE_MODE_FIRST; id <= ID_MEASURE_MODE_LAST; ++id)
        panel(id, [id](TrackingLink& t) { t.setMeasurementMode(id - ID_MEASURE_MODE_FIRST - 1); });
    // The default-unit command and ID_UNIT_FIRST both set units 0.
    panel(ID_UNIT_DEFAULT, [](TrackingLink& t) { t.setUnits(0); });
    for (int id = ID_UNIT_FIRST; id <= ID_UNIT_LAST; ++id)
        panel(id, [id](TrackingLink& t) { t.setUnits(id - ID_UNIT_FIRST); });
    // The magnifier index is the id's offset from the first magnifier id. It runs through tracked,
    // so a tracking document is required even though the link is not used.
    for (int id = ID_FEATURE_MAGNIFIER_FIRST; id <= ID_FEATURE_MAGNIFIER_LAST; ++id)
        tracked(id, [this, id](TrackingLink&) { ToggleFeatureMagnifier(id - ID_FEATURE_MAGNIFIER_FIRST); });
    panel(ID_SAVE_ANALYSIS, [](TrackingLink& t) { t.saveTrackFile(); });
    // Without a document, OnAnalysisOn first tries to create one and flips analysis. The track
    // file is loaded whether or not that creation succeeded.
    panel(ID_LOAD_ANALYSIS, [this](TrackingLink& t) {
        if (!t.hasTrackingDocument())
            OnAnalysisOn();
        t.loadTrackFile();
    });
}

// Builds a plain snapshot of everything the menu rules need. Both the per-command update handlers
// and the context menu read from it.
ViewMenuState CAVIView::menuState() const
{
    ViewMenuState s;
    s.enables = m_enables;
    s.playing = m_playing;
    s.reverse = m_reverse;
    s.loop = m_loop;
    s.synced = m_synced;
    s.zoomDragMode = Geometry().ZoomDragMode();
    s.panMode = Geometry().PanMode();
    s.reticleOn = m_reticleOn;
    // Visible only when the colour-map window exists and is shown.
    s.colorMapVisible = m_colorMap && m_colorMap->isVisible();
    s.imageSettingsVisible = m_frameLink && m_frameLink->imageSettingsWindow() &&
                             m_frameLink->imageSettingsWindow()->isVisible();
    s.navigatorCorner = m_navigatorCorner;
    s.filter = m_filter;
    s.textInfo = m_textInfo;
    // Pointing data is offered when frame 0 has a pointing text.
    s.pointingData = m_positions && m_positions->GetPointingText(0).has_value();
    // The colour of the frame painted last; before the first paint, the source's.
    s.colourVideo = m_lastImageBytes >= 0 ? m_pipeline.FrameIsColor() : m_displayColorFlag != 0;
    s.shownAsGrey = m_lutParams1.grayDisplay != 0;
    s.grayMode = m_grayMode;
    s.colourSource = hasColorState();
    // Decoding counts as on for a source without colour state, and for a colour source only while
    // colour display is on.
    s.decoding = !hasColorState() || GetColorDisplay();
    s.colourAdjustVisible = m_colorAdjust && m_colorAdjust->isVisible();
    // Deciphering is reported from a non-zero decipher key record, independent of the read flag.
    s.deciphering = m_cipher.decipherKeyRecord != 0;
    s.sequence = m_paddedSequence || m_groupedSequence;
    // File-name labels exist only for image sequences. A padded sequence is asked first, and a
    // non-sequence leaves the default.
    if (m_paddedSequence)
        s.fileNamesShown = PaddedSequenceGetLabelFrames(m_paddedSequence);
    else if (m_groupedSequence)
        s.fileNamesShown = ImageSequenceGetLabelFrames(m_groupedSequence);
    s.analysisAvailable = m_tracking != nullptr;
    s.trackPanel = m_tracking && m_tracking->hasTrackPanel();
    // Without a tracking document, every tracking field keeps its default value.
    if (m_tracking && m_tracking->hasTrackingDocument()) {
        using Option = TrackingLink::Option;
        const TrackingLink& t = *m_tracking;
        s.trackingDocument = true;
        s.analysisOn = t.isAnalysisOn();
        s.advanceByFeature = t.option(Option::AutoAdvanceFeature);
        s.advanceByFrame = t.option(Option::AutoAdvanceFrame);
        s.showAllFrames = t.option(Option::ShowAllFramesFeatures);
        s.showCurrentFrame = t.option(Option::ShowCurrentFrameFeatures);
        s.linesAllFrames = t.option(Option::LinesAllFrames);
        s.linesCurrentFrame = t.option(Option::LinesCurrentFrame);
        s.calibrationInfo = t.option(Option::CalibrationInfo);
        s.nextFeatureIndicator = t.option(Option::NextFeatureIndicator);
        s.autoTracking = t.isAutoTracking();
    }
    return s;
}

// ---- context menu ----

QMenu* CAVIView::openPopup() const { return m_popup && m_popup->isVisible() ? m_popup.data() : nullptr; }

// The view's own commands run directly. Any other command goes to the main frame when the top
// window is one; otherwise it is dropped.
void CAVIView::runMenuCommand(int id)
{
    if (handlesCommand(id))
        executeCommand(id);
    else if (auto* frame = qobject_cast<fw::MainFrame*>(window()))
        frame->routeCommand(id);
}

// Only one popup is kept. The previous one is closed first, and since it also had delete-on-close
// set, closing it frees it.
void CAVIView::showPopup(QMenu* menu, QPoint global)
{
    if (m_popup)
        m_popup->close();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_popup = menu;
    // popup() does not block. The chosen command runs later through the action's triggered signal.
    menu->popup(global);
}

namespace {

// Fills a menu with the items; a command runs through `run`, and is greyed when `available`
// says nobody can run it now.
void fillMenu(QMenu* menu, const std::vector<viewmenu::Item>& items, QObject* context,
              const std::function<bool(int)>& available, const std::function<void(int)>& run)
{
    // Recurses for submenus, passing the same availability and run callbacks down, so nested
    // commands behave like top-level ones.
    for (const viewmenu::Item& item : items) {
        switch (item.kind) {
        case viewmenu::Item::Separator:
            menu->addSeparator();
            break;
        case viewmenu::Item::Submenu:
            fillMenu(menu->addMenu(item.text), item.items, context, available, run);
            break;
        case viewmenu::Item::Command: {
            QAction* action = menu->addAction(item.text);
            action->setData(item.id);
            action->setCheckable(item.checkable);
            action->setChecked(item.checked);
            // An item is enabled only when the menu rules allow it and someone can run it now.
            action->setEnabled(item.enabled && available(item.id));
            // The view is the connection's context, so a trigger after the view is gone runs
            // nothing. The id is captured by value.
            QObject::connect(action, &QAction::triggered, context, [run, id = item.id] { run(id); });
            break;
        }
        }
    }
}

} // namespace

void CAVIView::OnContextMenu(QPoint global)
{
    const bool document = m_tracking && m_tracking->hasTrackingDocument();
    const int style = document ? m_tracking->selectStyle() : 0;
    // A pick made by the right click itself, or a pick the tracking document still waits for,
    // counts as pending. The view's flag is consumed here, so it affects only this one menu
    // request.
    const bool pending = m_rightClickPicked || (document && m_tracking->pickPending());
    m_rightClickPicked = false;
    // RightClickAction decides, from selection style, the pending pick, the spreadsheet and a
    // notes request, whether to show nothing, drop the notes request, open notes, or build the
    // menu.
    switch (viewmenu::RightClickAction(style, pending, spreadsheetTakesClicks(), notesRequested())) {
    case viewmenu::RightClick::Nothing:
        return;
    case viewmenu::RightClick::DropNotesRequest:
        clearNotesRequest();
        return;
    case viewmenu::RightClick::NotesWindow:
        clearNotesRequest();
        ShowNotesWindow();
        return;
    case viewmenu::RightClick::Menu:
        break;
    }

    // A copy of the state, because the reticle read-out field is overwritten from the main frame's
    // own action below.
    ViewMenuState state = menuState();
    auto* frame = qobject_cast<fw::MainFrame*>(window());
    // Commands the main frame carries out (the pixel read-out) show the frame's state.
    const auto frameAction = [frame](int id) -> QAction* {
        // The frame's action is refreshed through its update path before use, so its checked and
        // enabled state are current when the menu is built.
        QAction* action = frame ? frame->commandAction(id) : nullptr;
        if (action)
            frame->updateAction(action);
        return action;
    };
    if (QAction* readout = frameAction(ID_RETICLE_INFORMATION))
        state.reticleWindowVisible = readout->isChecked();
    // A command is available if the view handles it, or if the main frame has an action for it
    // that is enabled now.
    const auto available = [this, frameAction](int id) {
        if (handlesCommand(id))
            return true;
        QAction* action = frameAction(id);
        return action && action->isEnabled();
    };
    // Parented to the view, and freed on close by showPopup's attribute.
    auto* menu = new QMenu(this);
    fillMenu(menu, viewmenu::ContextMenu(state), this, available, [this](int id) { runMenuCommand(id); });
    showPopup(menu, global);
}

void CAVIView::OnTextInfoMenu(QPoint global)
{
    // The text-info menu treats every item as runnable; only the items' own enabled flags grey
    // them.
    const viewmenu::Item popup = viewmenu::TextInfoMenu(menuState());
    auto* menu = new QMenu(popup.text, this);
    fillMenu(menu, popup.items, this, [](int) { return true; }, [this](int id) { runMenuCommand(id); });
    showPopup(menu, global);
}

// ---- text lines under the video ----

void CAVIView::OnTextLine(int id)
{
    // Each command flips one line. An unknown id returns before anything is reapplied.
    switch (id) {
    case ID_TEXT_TIMING: m_textInfo.timing = !m_textInfo.timing; break;
    case ID_TEXT_LOCATION: m_textInfo.location = !m_textInfo.location; break;
    case ID_TEXT_TRIGGER: m_textInfo.trigger = !m_textInfo.trigger; break;
    case ID_TEXT_ORIENTATION: m_textInfo.orientation = !m_textInfo.orientation; break;
    default: return;
    }
    ApplyTextInfo();
}

void CAVIView::ApplyTextInfo()
{
    // The bar is shown while at least one line is on.
    m_textInfo.shown = m_textInfo.timing || m_textInfo.location || m_textInfo.trigger || m_textInfo.orientation;
    auto* frame = qobject_cast<CChildFrame*>(parentFrame());
    if (CInfoTextBar* bar = frame ? frame->infoBar() : nullptr) {
        // The bar's height follows the number of lines switched on. It is fixed before visibility
        // changes so the layout gets the right room.
        bar->SetFixedHeight(InfoTextBarHeight(m_textInfo));
        bar->EnableFixedHeight(true);
        bar->setVisible(m_textInfo.shown);
        // The view gives the bar its room now, so the frame snaps around the new layout.
        if (QLayout* layout = frame->layout())
            layout->activate();
        MeasureFrameOverhead();
        frame->ResizeByDrag();
    }
    // Lines are refilled after the bar is laid out; nothing is written when no line is shown.
    showTextInfoLines();
    UpdatePlayControls();
}

QStringList CAVIView::textInfoText() const
{
    InfoTextSource source;
    // Level recording and burst are reported as flags from the recording state; a burst means more
    // than zero burst frames.
    source.recordOnLevel = m_state.levelRecording != 0;
    source.burst = m_state.burstFrames > 0;
    source.triggerTime = m_frameTimes.GetTriggerTime();
    source.frameTime = m_frameTimes.GetFrameTime(m_currentFrame);
    source.timeSource = m_frameTimes.GetTimeSource();
    // Without the sets, the location set's one default element: all zeros.
    source.location = m_positions ? m_positions->GetLocationText(m_currentFrame) : LocationText(0.0, 0.0, 0.0);
    if (m_positions)
        source.orientation = m_positions->GetPointingText(m_currentFrame);
    return InfoTextLines(m_textInfo, source);
}

void CAVIView::showTextInfoLines()
{
    // A hidden bar is not refilled. ApplyTextInfo refills it when it becomes shown.
    if (!m_textInfo.shown)
        return;
    auto* frame = qobject_cast<CChildFrame*>(parentFrame());
    if (CInfoTextBar* bar = frame ? frame->infoBar() : nullptr)
        bar->setLines(textInfoText());
}

// ---- display commands ----

void CAVIView::grayCurveChanged()
{
    // The flag tells the next paint the grey curve must be rebuilt; the redraw then uses it.
    m_grayChanged = true;
    RedrawFrame();
}

void CAVIView::OnGrayscaleCurve(int mode)
{
    const bool log = mode == 2;
    // The previous mode and growth are kept so a Cancel can restore them exactly.
    const int oldMode = m_grayMode, oldGrowth = m_grayGrowth;
    m_grayMode = mode;
    // Without a main-frame link this behaves as a Cancel.
    const std::optional<int> growth =
        m_frameLink ? m_frameLink->askNumber(log ? QStringLiteral("Logarithmic Settings") : QStringLiteral("Exponential Settings"),
                                             log ? QStringLiteral("Please enter the Logarithmic growth.")
                                                 : QStringLiteral("Please enter the expontial growth."),
                                             10, 500, m_grayGrowth)
                    : std::nullopt;
    // On Cancel the old curve is restored and repainted without setting the changed flag.
    if (!growth) {
        // Cancelled: the curve stays as it was.
        m_grayMode = oldMode;
        m_grayGrowth = oldGrowth;
        RedrawFrame();
        return;
    }
    // Clamped to 10..500; for example, an answer of 700 becomes 500.
    m_grayGrowth = std::clamp(*growth, 10, 500);
    grayCurveChanged();
}

void CAVIView::OnColorToBlackAndWhite()
{
    // Flips grey display and rebuilds the colour lookup table from the changed record before
    // repainting.
    m_lutParams1.grayDisplay = m_lutParams1.grayDisplay ? 0 : 1;
    m_colorLut.Build(m_lutParams1, false);
    RedrawFrame();
}

void CAVIView::OnFit()
{
    // Fit resets to zoom 1.0 with no pan. Window zoom then centres a small image; otherwise the
    // pan limits are applied.
    Geometry().SetZoomAndPan(1.0, QPoint(0, 0));
    if (IsWindowZoom())
        CenterSmallImage();
    else
        Geometry().ApplyPanLimits();
    RedrawFrame();
}

void CAVIView::OnZoomPercent(int percent)
{
    // In window zoom nothing else is needed; otherwise the subwindow's position is checked.
    SetZoomPercent(percent);
    if (IsWindowZoom())
        return;
    // The frame's top-left corner stays inside the MDI client, so its title bar can be reached.
    if (QMdiSubWindow* sub = subWindow(); sub && !sub->isMaximized() && !sub->isMinimized()) {
        // Negative coordinates are raised to 0; for example, a frame at (-30, 40) moves to (0,
        // 40). A frame already inside is not moved.
        const QPoint at(std::max(sub->x(), 0), std::max(sub->y(), 0));
        if (at != sub->pos())
            sub->move(at);
    }
}

CImageSettingsDlg* CAVIView::imageSettingsDialog() const
{
    // The main frame's image settings window is used only when it is a CImageSettingsDlg;
    // otherwise the result is null.
    return qobject_cast<CImageSettingsDlg*>(m_frameLink ? m_frameLink->imageSettingsWindow() : nullptr);
}

void CAVIView::LinkImageSettings()
{
    // The colour of the frame painted last; before the first paint, the source's.
    LinkImageSettings(m_lastImageBytes >= 0 ? m_pipeline.FrameIsColor() : m_displayColorFlag != 0);
}

void CAVIView::LinkImageSettings(bool colour)
{
    CImageSettingsDlg* dlg = imageSettingsDialog();
    if (!dlg)
        return;
    ImageSettingsOptions options;
    // Options are read back from the dialog first, so only the colour source and channel selection
    // change here.
    dlg->GetSettings(nullptr, nullptr, &options);
    options.colorSource = colour ? 1 : 0;
    // A grey video before left no channel selected; a colour one starts with all three.
    if (colour && options.channelSelected == std::array<int32_t, 3>{0, 0, 0})
        options.channelSelected = {1, 1, 1};
    dlg->SetSettings(&m_lutParams1, &m_lutParams2, &options);
    // The dialog hands edits back through this callback, which reads both LUT records and applies
    // them to this view. The callback captures the raw dialog pointer.
    dlg->SetOwner(this, [this, dlg] {
        CBasicLutParams colourRecord, greyRecord;
        dlg->GetSettings(&colourRecord, &greyRecord, nullptr);
        ApplyImageSettings(colourRecord, greyRecord);
    });
}

void CAVIView::AdoptImageSettings(const CBasicLutParams& colour, const CBasicLutParams& grey)
{
    // Applied first and then linked, so the dialog holds the records just adopted.
    ApplyImageSettings(colour, grey);
    LinkImageSettings();
}

void CAVIView::OnImageSettings()
{
    if (!m_frameLink)
        return;
    // The view links itself only when toggling left the window serving it.
    if (m_frameLink->toggleImageSettings(this))
        LinkImageSettings();
}

void CAVIView::onActivateView(bool activate, fw::View* activated, fw::View* deactivated)
{
    // Deactivation reads the spreadsheet panel back into tracking before the view stops being
    // active.
    CPanZoomView::onActivateView(activate, activated, deactivated);
    if (!activate) {
        m_active = false;
        if (m_tracking)
            m_tracking->readSpreadsheetPanel();
        return;
    }
    // Only the view being activated reacts; activation notices for other views are ignored.
    if (activated != this)
        return;
    // A video brought back while already active keeps what its page shows.
    if (!m_active && m_tracking)
        m_tracking->refreshSpreadsheetPanel();
    m_active = true;
    UpdatePlayControls();
    LinkImageSettings();
}

void CAVIView::OnShowColorMap()
{
    if (!m_colorMap)
        return;
    if (m_colorMap->isVisible()) {
        m_colorMap->hide();
        return;
    }
    // Shown and raised; the repaint is what delivers the palette.
    m_colorMap->show();
    m_colorMap->raise();
    // The palette goes to it with the next paint.
    RedrawFrame();
}

void CAVIView::OnShowFileNames()
{
    // Toggles file-name labels on whichever sequence stream is open; a non-sequence source returns
    // without repainting.
    if (m_paddedSequence)
        PaddedSequenceSetLabelFrames(m_paddedSequence, !PaddedSequenceGetLabelFrames(m_paddedSequence));
    else if (m_groupedSequence)
        ImageSequenceSetLabelFrames(m_groupedSequence, !ImageSequenceGetLabelFrames(m_groupedSequence));
    else
        return;
    RedrawFrame();
}

void CAVIView::OnDecrypt()
{
    CEncryptDlg dlg(this);
    if (dlg.DoModal() == QDialog::Accepted) {
        QByteArray phrase = dlg.takePassPhrase();
        QString error;
        // The pass phrase is wiped right after it is handed over, whether or not it was accepted.
        const bool held = m_decipher.setPassPhrase(std::string_view(phrase.constData(), size_t(phrase.size())), &error);
        WipeBytes(phrase);
        // The decipher-read flag follows whether the key was held; a failure also shows the error
        // message.
        if (held) {
            m_cipher.flags |= FrameCipherSettings::kDecipherRead;
        } else {
            m_cipher.flags &= ~uint32_t(FrameCipherSettings::kDecipherRead);
            fw::prompt().message(error, QStringLiteral("Error"));
        }
    } else {
        // Cancelling the dialog drops the decipher key and clears all cipher flags, including any
        // encipher flag.
        m_decipher.clear();
        m_cipher.flags = 0;
    }
    RedrawFrame();
}

void CAVIView::OnViewRaw()
{
    // Raw view drops both keys and clears only the two cipher flags named here.
    m_decipher.clear();
    m_encipher.clear();
    m_cipher.flags &= ~uint32_t(FrameCipherSettings::kEncipherWritten | FrameCipherSettings::kDecipherRead);
    RedrawFrame();
}

void CAVIView::OnDescription()
{
    if (!m_frameLink)
        return;
    // A cancelled or unchanged description changes nothing and does not mark the notes unwritten.
    const std::optional<QString> text = m_frameLink->askDescription(m_data.comment());
    if (!text || *text == m_data.comment())
        return;
    m_data.setComment(*text);
    // Written with the notes: closing asks about it as about them.
    m_notes.MarkUnwritten();
}

// ---- frames and markers (values are shown relative to the zero frame) ----

std::optional<int> CAVIView::askFrame(const QString& title, const QString& prompt, int initial)
{
    // No link or no frames: nothing is asked.
    if (!m_frameLink || m_frameCount <= 0)
        return std::nullopt;
    // In 64 bits: the zero frame may be anywhere an int reaches.
    const int64_t zero = m_state.zeroFrame;
    // The prompt shows frames relative to the zero frame. For example, with zeroFrame 100 and 500
    // frames it offers -100..399, and the current frame 150 appears as 50.
    const std::optional<int> value = askNumberFor(m_frameLink, title, prompt, clampToInt(-zero),
                                                  clampToInt(m_frameCount - zero - 1), clampToInt(initial - zero));
    if (!value)
        return std::nullopt;
    // The answer is shifted back and clamped to the real frame range; for example, 20 becomes
    // frame 120.
    return int(std::clamp<int64_t>(*value + zero, 0, m_frameCount - 1));
}

void CAVIView::OnJumpToFrame()
{
    if (const std::optional<int> frame = askFrame(QStringLiteral("Jump to Frame"),
                                                  QStringLiteral("Select Frame to Jump To..."), m_currentFrame)) {
        // The current frame is set before it is shown.
        SetCurrentFrame(*frame);
        ShowCurrentFrame(true);
    }
}

void CAVIView::OnSetStartFrame()
{
    // The prompt starts from the existing start marker, or from the current frame when no start is
    // set.
    const std::optional<int> start = askFrame(QStringLiteral("Set Start Frame"),
                                              QStringLiteral("Select Start Frame for Playback..."),
                                              m_rangeStart.value_or(m_currentFrame));
    if (!start)
        return;
    m_rangeStart = *start;
    // A set end marker below the new start moves up with it.
    if (m_rangeEnd && *m_rangeEnd < *start)
        m_rangeEnd = *start;
    // The current frame is moved up when it lies before the new start.
    if (m_currentFrame < *start)
        SetCurrentFrame(*start);
    ShowCurrentFrame(true);
    UpdatePlayControls();
}

void CAVIView::OnSetEndFrame()
{
    const std::optional<int> end = askFrame(QStringLiteral("Set End Frame"),
                                            QStringLiteral("Select End Frame for Playback..."),
                                            m_rangeEnd.value_or(m_currentFrame));
    if (!end)
        return;
    m_rangeEnd = *end;
    // A set start marker above the new end moves down with it.
    if (m_rangeStart && *m_rangeStart > *end)
        m_rangeStart = *end;
    // The current frame is moved down when it lies after the new end.
    if (m_currentFrame > *end)
        SetCurrentFrame(*end);
    ShowCurrentFrame(true);
    UpdatePlayControls();
}

// ---- analysis ----

void CAVIView::OnAnalysisOn()
{
    if (!m_tracking)
        return;
    if (!m_tracking->hasTrackingDocument()) {
        // The tracking window opens beside this one: a maximised video makes room for it first,
        // and is active and maximised again afterwards.
        QMdiSubWindow* sub = subWindow();
        // Maximised state is recorded so it can be restored after the tracking window opens.
        const bool maximised = sub && sub->isMaximized();
        if (maximised)
            sub->showNormal();
        m_tracking->switchAnalysisOn();
        if (sub && sub->mdiArea()) {
            sub->mdiArea()->setActiveSubWindow(sub);
            if (maximised)
                sub->showMaximized();
        }
        // If switching on did not create a document, analysis is not toggled.
        if (!m_tracking->hasTrackingDocument())
            return;
    }
    // This runs also right after the document was created, so the analysis state is flipped from
    // whatever the new document starts with; the tracking window is then hidden.
    m_tracking->setAnalysisOn(!m_tracking->isAnalysisOn());
    m_tracking->hideTrackingWindow();
}

void CAVIView::OnFeaturesEdited()
{
    // The editor's state picks the action: create one titled with the document (or empty without
    // one), refresh a visible one, or only notify a hidden one.
    switch (m_tracking->featureEditor()) {
    case TrackingLink::FeatureEditor::None:
        m_tracking->createFeatureEditor(GetDocument() ? GetDocument()->title() : QString());
        break;
    case TrackingLink::FeatureEditor::Visible:
        m_tracking->refreshFeatureEditor();
        break;
    case TrackingLink::FeatureEditor::Hidden:
        m_tracking->notifyFeaturesChanged();
        break;
    }
}

void CAVIView::exportFeatures(int format)
{
    // The export reads its format from the system options.
    if (m_frameLink)
        m_frameLink->setSystemOption(SystemOption::ExportToExcel, format);
    m_tracking->exportFeaturePositions();
}
