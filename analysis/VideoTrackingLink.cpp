/*
 * Joins one video view and its tracking document in both directions. As TrackingLink it carries
 * the view's analysis commands, option toggles, picks and frame painting to a CAnalysisBasicDoc;
 * as TrackedVideo it answers the document's frame, image and reticle questions from the view.
 * switchAnalysisOn must run first: it opens the document through the frame link and wires in the
 * auto tracker, measurements view and calibration dialog. Until then m_doc is null, and nearly
 * every call does nothing or returns a default. Measurement-grid refreshes share one zero-delay
 * timer, and the spreadsheet calls go through the view's VideoSheet and the main window's panel,
 * not the tracking document.
 */
#include "analysis/VideoTrackingLink.h"

#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisBasicView.h"
#include "analysis/AnalysisView.h"
#include "analysis/AutoTracker.h"
#include "analysis/AviFrameReader.h"
#include "analysis/CalibrationDlg.h"
#include "analysis/FeatureEditorDlg.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/TrackingExport.h"
#include "analysis/TrackingMessages.h"
#include "analysis/VideoSheet.h"

#include "platform/framework/PostedMessage.h"
#include "platform/framework/Settings.h"
#include "core/FrameLink.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"

#include <QMdiSubWindow>
#include <QUrl>
#include <QTimer>

VideoTrackingLink::VideoTrackingLink(CAVIView* view, FrameLink* frame, FileChooser chooseFile,
                                     std::function<void(const QString& path)> openText)
    : QObject(view), chooseFile(std::move(chooseFile)), openText(std::move(openText)), m_view(view), m_frame(frame)
{
    // The export is tied to the frame's window, or to no window when the view has no frame.
    m_sheetExport = std::make_unique<WorkbookTrackingExport>(
        WorkbookTrackingExport::forWindow(frame ? frame->frameWindow() : nullptr));
    // The measurements follow the frame shown, whether or not the video is painted.
    connect(view, &CAVIView::currentFrameChanged, this, [this] {
        // Before analysis is switched on there is no document and so no grid to follow the frame.
        if (m_doc)
            updateGrid();
    });
}

VideoTrackingLink::~VideoTrackingLink()
{
    // The view is going: the document forgets it, then closes with its window.
    delete m_calibration;
    delete m_editor;
    // The dialogs are deleted while m_doc is still set, so their destroyed handlers can still
    // clear the document's pointers to them.
    if (CAnalysisBasicDoc* doc = m_doc) {
        // m_doc is cleared before the document is detached and closed, so any call back into this
        // link during closing finds no document.
        m_doc = nullptr;
        doc->AttachVideo(nullptr);
        if (CAnalysisBasicView* grid = MeasurementsView(*doc))
            grid->setFollowedVideo(nullptr);
        doc->onCloseDocument();
    }
}

// ---- the document's options ----

bool VideoTrackingLink::isAnalysisOn() const { return m_doc && m_doc->IsAnalysisOn(); }

void VideoTrackingLink::setAnalysisOn(bool on)
{
    if (m_doc)
        m_doc->SetAnalysisOn(on);
}

bool VideoTrackingLink::option(Option which) const
{
    // Without a document every option reads as off; a value outside the switch also gives false.
    if (!m_doc)
        return false;
    const CAnalysisBasicDoc& d = *m_doc;
    switch (which) {
    case Option::AutoAdvanceFeature: return d.GetAutoAdvanceFeature();
    case Option::AutoAdvanceFrame: return d.GetAutoAdvanceFrame();
    case Option::ShowAllFramesFeatures: return d.GetShowAllFramesFeatures();
    case Option::ShowCurrentFrameFeatures: return d.GetShowCurrentFrameFeatures();
    case Option::LinesAllFrames: return d.GetLinesAllFrames();
    case Option::LinesCurrentFrame: return d.GetLinesCurrentFrame();
    case Option::CalibrationInfo: return d.GetShowCalibrationInfo();
    case Option::NextFeatureIndicator: return d.GetNextFeatureIndicator();
    }
    return false;
}

void VideoTrackingLink::setOption(Option which, bool on)
{
    if (!m_doc)
        return;
    CAnalysisBasicDoc& d = *m_doc;
    switch (which) {
    case Option::AutoAdvanceFeature: d.SetAutoAdvanceFeature(on); break;
    case Option::AutoAdvanceFrame: d.SetAutoAdvanceFrame(on); break;
    case Option::ShowAllFramesFeatures: d.SetShowAllFramesFeatures(on); break;
    case Option::ShowCurrentFrameFeatures: d.SetShowCurrentFrameFeatures(on); break;
    case Option::LinesAllFrames: d.SetLinesAllFrames(on); break;
    case Option::LinesCurrentFrame: d.SetLinesCurrentFrame(on); break;
    case Option::CalibrationInfo: d.SetShowCalibrationInfo(on); break;
    case Option::NextFeatureIndicator: d.SetNextFeatureIndicator(on); break;
    }
}

int VideoTrackingLink::skipFrames() const { return m_doc ? m_doc->GetSkipFrames() : 0; }

void VideoTrackingLink::setSkipFrames(int frames)
{
    if (m_doc)
        m_doc->SetSkipFrames(frames);
}

// Without a document the style is the document class's "no select style" value.
int VideoTrackingLink::selectStyle() const { return m_doc ? m_doc->GetSelectStyle() : CAnalysisBasicDoc::kNoSelectStyle; }

void VideoTrackingLink::setSelectStyle(int style)
{
    if (m_doc)
        m_doc->SetSelectStyle(style);
}

bool VideoTrackingLink::pickPending() const { return m_doc && m_doc->GetPickPending(); }

void VideoTrackingLink::setPickPending(bool pending)
{
    if (m_doc)
        m_doc->SetPickPending(pending);
}

// ---- picks, tracking and clears ----

bool VideoTrackingLink::selectFeatureAtLastClick()
{
    // The grid is refreshed only when the document actually selected a feature.
    if (!m_doc || !m_doc->SelectFeatureAt())
        return false;
    updateGrid();
    return true;
}

void VideoTrackingLink::startAutoTracking(bool backward)
{
    if (!m_doc)
        return;
    m_doc->TrackSelectedFeature(backward);
}

bool VideoTrackingLink::isAutoTracking() const { return m_doc && m_doc->IsTracking(); }

void VideoTrackingLink::abortAutoTracking()
{
    if (m_doc)
        m_doc->AbortAutoTracking();
}

void VideoTrackingLink::clearFeatures(Clear which)
{
    if (!m_doc)
        return;
    // The current frame and the selected feature are read before the clear, because the clear may
    // change the selection.
    const int frame = m_view->currentFrame();
    const int feature = m_doc->GetSelectedFeature();
    switch (which) {
    case Clear::AllFeatures: m_doc->ClearAllFeatures(); break;
    case Clear::SelectedForward: m_doc->ClearForward(frame, feature); break;
    case Clear::CurrentFrame: m_doc->ClearCurrentFrame(frame); break;
    case Clear::SelectedAtCurrentFrame: m_doc->ClearFeatureAtFrame(feature, frame); break;
    }
    // The grid is refreshed after every kind of clear.
    updateGrid();
}

// ---- windows ----

void VideoTrackingLink::showCalibrationDialog()
{
    if (m_doc)
        m_doc->ShowCalibrationDialog(true);
}

void VideoTrackingLink::showMeasurementsWindow()
{
    if (m_doc)
        ShowMeasurementsWindow(*m_doc);
}

void VideoTrackingLink::hideTrackingWindow()
{
    CAnalysisBasicView* view = m_doc ? MeasurementsView(*m_doc) : nullptr;
    fw::ChildFrame* frame = view ? view->parentFrame() : nullptr;
    if (!frame)
        return;
    // A measurements window inside the MDI area is hidden through its subwindow; otherwise the
    // frame window itself is hidden.
    if (QMdiSubWindow* sub = frame->subWindow())
        sub->hide();
    else
        frame->hide();
}

TrackingLink::FeatureEditor VideoTrackingLink::featureEditor() const
{
    // None until an editor is made; after it is closed it reads Hidden, because closing does not
    // delete it.
    if (!m_editor)
        return FeatureEditor::None;
    return m_editor->isVisible() ? FeatureEditor::Visible : FeatureEditor::Hidden;
}

void VideoTrackingLink::createFeatureEditor(const QString& statusText)
{
    // One editor at most; a second call, or a call before analysis is on, does nothing.
    if (!m_doc || m_editor)
        return;
    m_editor = new CFeatureEditorDlg(MeasurementsView(*m_doc), m_frame ? m_frame->frameWindow() : nullptr);
    // Closing only hides the dialog, so later calls reuse the same editor and featureEditor
    // reports Hidden.
    m_editor->setAttribute(Qt::WA_DeleteOnClose, false);
    m_editor->SetStatusText(statusText);
    m_doc->SetFeatureEditor(m_editor);
    // If the editor is destroyed anyway, the document's pointer to it is cleared; m_editor, a
    // QPointer, clears itself.
    connect(m_editor, &QObject::destroyed, this, [this] {
        if (m_doc)
            m_doc->SetFeatureEditor(nullptr);
    });
    refreshFeatureEditor();
}

void VideoTrackingLink::refreshFeatureEditor()
{
    if (m_doc && m_editor)
        m_editor->refresh(m_doc->Definitions(), m_doc->GetMaxFeatureCount(), m_doc->GetMaxAutoFeatureCount(), false,
                          m_doc->GetSelectedFeature());
}

void VideoTrackingLink::notifyFeaturesChanged()
{
    // The message is posted, not sent, so the grid handles it later from the event loop.
    if (CAnalysisBasicView* view = m_doc ? MeasurementsView(*m_doc) : nullptr)
        fw::postMessage(view, trackmsg::kFeaturesChanged, CAnalysisBasicDoc::kFeaturesColumns, 0);
}

std::vector<overlays::FeatureRegion> VideoTrackingLink::featureRegions(int frame) const
{
    std::vector<overlays::FeatureRegion> out;
    if (!m_doc)
        return out;
    // A region is listed only for a feature that has a region at this frame; its number is
    // 1-based, so feature index 2 is labelled 3.
    for (int f = 0; f < m_doc->GetFeatureCount(); ++f)
        if (const std::optional<QRect> region = m_doc->featureRegion(f, frame)) {
            overlays::FeatureRegion r;
            r.rect = *region;
            r.number = f + 1;
            // "L" marks a locked feature, "*" an auto-tracked one.
            CFeatureDef def;
            // When the definition cannot be read, both suffix flags keep their defaults.
            if (m_doc->GetFeatureDef(f, def)) {
                r.lockedSuffix = def.active == 0;
                r.starSuffix = def.autoTrack != 0;
            }
            out.push_back(r);
        }
    return out;
}

void VideoTrackingLink::drawOverlays(QPainter& painter, int frame, const overlays::PointMapping& mapping,
                                     const QRect& client, bool featuresOnly)
{
    if (!m_doc)
        return;
    // Markers are drawn first; with featuresOnly nothing else is drawn. Otherwise lines, the
    // calibration and the pending calibration are painted over them in that order.
    m_overlays.DrawAllFeatures(*m_doc, painter, frame, mapping, client);
    if (featuresOnly)
        return;
    m_overlays.DrawFeatureLines(*m_doc, painter, frame, mapping, client);
    TrackingOverlays::DrawCalibrationOverlay(*m_doc, painter, mapping);
    TrackingOverlays::DrawPendingCalibration(*m_doc, painter, mapping);
}

CAnalysisView* VideoTrackingLink::sheetAnalysis() const
{
    VideoSheet* sheet = VideoSheet::of(m_view);
    CAnalysisView* view = sheet ? sheet->analysisView() : nullptr;
    // An attached analysis window counts only while it holds an analysis.
    return view && view->analysis() ? view : nullptr;
}

CSpreadsheetAnalysisPanel* VideoTrackingLink::sheetPanel() const
{
    QWidget* main = m_frame ? m_frame->frameWindow() : nullptr;
    // The panel is found by type anywhere under the main window, and is null until the page has
    // been built.
    return main ? main->findChild<CSpreadsheetAnalysisPanel*>() : nullptr;
}

bool VideoTrackingLink::spreadsheetTakesPicks() const
{
    const CAnalysisView* view = sheetAnalysis();
    // Picks go to the spreadsheet only when it auto-advances, has tracking enabled and is not
    // auto-tracking at the moment.
    return view && view->analysis()->options.autoAdvance && view->analysis()->trackingEnabled && !view->IsTracking();
}

bool VideoTrackingLink::spreadsheetTracking() const
{
    const CAnalysisView* view = sheetAnalysis();
    return view && view->IsTracking();
}

bool VideoTrackingLink::spreadsheetRightClickEntry() const
{
    // The page keeps the option once built; before that it is the stored one the page would load.
    if (CSpreadsheetAnalysisPanel* panel = sheetPanel())
        return panel->options().selectionMode != 0;
    // The stored settings are read again on each call, until the panel exists.
    SpreadsheetOptionValues stored;
    stored.load(fw::Settings::tavro());
    return stored.selectionMode != 0;
}

void VideoTrackingLink::putSpreadsheetFrameRows()
{
    CAnalysisView* view = sheetAnalysis();
    if (!view)
        return;
    // The analysis writes its frame rows, then the panel is refreshed to show them.
    view->analysis()->PutFrameRows();
    refreshSpreadsheetPanel();
    // The new pick's mark.
    m_view->RedrawFrame();
}

void VideoTrackingLink::requestSpreadsheetPick()
{
    // Only the request flag is set; the analysis acts on it.
    if (CAnalysisView* view = sheetAnalysis())
        view->analysis()->pickRequested = true;
}

bool VideoTrackingLink::spreadsheetPickRequested() const
{
    const CAnalysisView* view = sheetAnalysis();
    return view && view->analysis()->pickRequested;
}

void VideoTrackingLink::refreshSpreadsheetPanel()
{
    // The panel shows the analysis only while its window exists.
    if (CAnalysisView* view = sheetAnalysis())
        if (CSpreadsheetAnalysisPanel* panel = sheetPanel(); panel && panel->windowExists())
            panel->ShowAnalysis(view);
}

void VideoTrackingLink::readSpreadsheetPanel()
{
    // This is the other way from refreshSpreadsheetPanel: the panel's values are read back into
    // the analysis.
    if (CAnalysisView* view = sheetAnalysis())
        if (CSpreadsheetAnalysisPanel* panel = sheetPanel())
            panel->ReadBackAnalysis(view);
}

overlays::SheetMarks VideoTrackingLink::sheetMarks(int frame) const
{
    overlays::SheetMarks marks;
    VideoSheet* sheet = VideoSheet::of(m_view);
    CAnalysisView* view = sheet ? sheet->analysisView() : nullptr;
    const SheetAnalysis* analysis = view ? view->analysis() : nullptr;
    // Without an attached analysis no marks of any kind are returned.
    if (!analysis)
        return marks;
    // Reading the data through the sheet also sizes its arrays to the video's current length.
    const CAnalysisData& d = sheet->analysisData();
    // A scale point not yet set is no point of the scene.
    for (QPoint p : {d.calibration().first, d.calibration().second})
        if (!p.isNull())
            marks.calibrationPoints.push_back(p);
    // "Show:" 0 every feature, 1 the current one; anything else (Clr. Frwd's -1 too) none.
    const int show = d.showSelection;
    if (show != 0 && show != 1)
        return marks;
    // currentFeature is 1-based: with "Show:" 1 and currentFeature 3, only feature index 2 is
    // marked.
    const auto shown = [&](int j) { return show == 0 || j == analysis->currentFeature - 1; };
    // Points need the display switched on and a slot for this frame. A stored (0, 0) counts as no
    // point, and the tenths are scaled to pixels, so x 153 becomes 15.3.
    if (sheet->analysisDisplay() && d.frameSlot(frame) >= 0)
        for (int j = 0; j < d.featureCount(); ++j) {
            const CAnalysisData::Point p = d.point(j, frame);
            if (shown(j) && (p.x != 0 || p.y != 0))
                marks.points.emplace_back(p.x / 10.0, p.y / 10.0);
        }
    // Regions do not depend on the display flag, only on valid region data.
    if (d.regionsValid())
        for (int j = 0; j < d.regionFeatureCount(); ++j) {
            // Stored with exclusive right and bottom edges.
            const RegionRect r = d.region(j, frame);
            // An empty or inverted rectangle is skipped; left 10 and right 20 give a width of 10.
            if (shown(j) && r.right > r.left && r.bottom > r.top)
                marks.regions.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    return marks;
}

int VideoTrackingLink::trackedPointsDisplay() const
{
    VideoSheet* sheet = VideoSheet::of(m_view);
    // Without a sheet the mode reads as 0, which shows every feature.
    return sheet ? sheet->analysisData().showSelection : 0;
}

void VideoTrackingLink::setTrackedPointsDisplay(int mode)
{
    if (VideoSheet* sheet = VideoSheet::of(m_view))
        sheet->analysisData().showSelection = mode;
    // The panel is refreshed even when there is no sheet to store the mode in.
    refreshSpreadsheetPanel();
}

void VideoTrackingLink::updateGrid()
{
    // Calls made before the event loop runs again share one refresh, so many changes cause a
    // single updateAllViews.
    if (m_gridRefreshQueued)
        return;
    m_gridRefreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the update, so a change made while the views update queues a
        // new refresh.
        m_gridRefreshQueued = false;
        if (m_doc)
            m_doc->updateAllViews(nullptr);
    });
}

// ---- the track panel's part ----

void VideoTrackingLink::switchAnalysisOn()
{
    // Analysis is switched on once per document, and only for a view that has a frame to open the
    // document in.
    if (m_doc || !m_frame)
        return;
    auto* doc = qobject_cast<CAnalysisBasicDoc*>(m_frame->openNewDocument(CAnalysisBasicView::kTemplateId));
    // Nothing changes when the frame cannot open the document or opens another type.
    if (!doc)
        return;
    m_doc = doc;
    if (CAVIDoc* video = m_view->GetDocument())
        doc->setTitle(video->title() + QStringLiteral(" - Measurements"));
    doc->AttachVideo(this);
    auto* tracker = new CAutoTracker(doc);
    // The tracker opens its own frame readers through this link, and is given the frame count as
    // it is now.
    tracker->SetVideo([this] { return openFrameReader(); }, frameCount());
    doc->UseAutoTracker(tracker);
    if (CAnalysisBasicView* view = MeasurementsView(*doc))
        view->setFollowedVideo(m_view);
    // The view paints and routes picks through the document from here on.
    m_view->SetFeatureTrack(doc);
    // A calibration file is overwritten without a question when "Prompt Before Overwrite" is off.
    const auto chooseCalibration = [this](const FileRequest& r) {
        FileRequest request = r;
        // Only saves can prompt; without a frame a save always prompts.
        request.overwritePrompt = r.save && (!m_frame || m_frame->promptBeforeOverwrite());
        return chooseFile(request);
    };
    // m_frame cannot be null here, because the function returned at the start when it was.
    m_calibration = new CCalibrationDlg(MeasurementsView(*doc), chooseCalibration, m_frame->frameWindow());
    doc->SetCalibrationDialog(m_calibration);
    // If the dialog is destroyed, the document's pointer to it is cleared; m_calibration, a
    // QPointer, clears itself.
    connect(m_calibration, &QObject::destroyed, this, [this] {
        if (m_doc)
            m_doc->SetCalibrationDialog(nullptr);
    });
    // Picks take the reticle's position: it comes on with analysis.
    m_view->EnableReticle(true);
}

CCalibrationDlg* VideoTrackingLink::calibrationDialog() const { return m_calibration; }
CFeatureEditorDlg* VideoTrackingLink::featureEditorDialog() const { return m_editor; }

trackcommands::Context VideoTrackingLink::commandContext()
{
    trackcommands::Context c;
    c.doc = m_doc;
    c.video = this;
    c.chooseFile = chooseFile;
    // Without a frame the commands always ask before overwriting.
    c.overwritePrompt = !m_frame || m_frame->promptBeforeOverwrite();
    c.openText = openText;
    c.spreadsheet = m_sheetExport.get();
    return c;
}

void VideoTrackingLink::exportFeaturePositions()
{
    // The format comes from the frame's "export to Excel" option, and is 0 without a frame.
    exportFeaturePositions(m_frame ? m_frame->systemOption(SystemOption::ExportToExcel) : 0);
}

void VideoTrackingLink::exportFeaturePositions(int format)
{
    if (m_doc)
        trackcommands::ExportFeaturePositions(commandContext(), format);
}

void VideoTrackingLink::saveTrackFile()
{
    if (m_doc)
        trackcommands::SaveTrackFile(commandContext());
}

// False without a document or when the save does not succeed.
bool VideoTrackingLink::saveTracking() { return m_doc && trackcommands::SaveTrackFile(commandContext()); }

void VideoTrackingLink::loadTrackFile()
{
    // The grid is refreshed only after a load that succeeded.
    if (m_doc && trackcommands::LoadTrackFile(commandContext()))
        updateGrid();
}

void VideoTrackingLink::setUnits(int index)
{
    // m_autoFeature lives in this link, so the auto-feature choice carries over from one call to
    // the next.
    if (m_doc)
        trackcommands::SelectAutoFeatureItem(*m_doc, m_autoFeature, index);
}

// A video without a document can always close; otherwise the document's save question decides.
bool VideoTrackingLink::canCloseVideo() { return !m_doc || m_doc->askToSave(); }

void VideoTrackingLink::setMeasurementMode(int mode)
{
    // The grid is refreshed only when the document accepts the mode.
    if (m_doc && m_doc->SetMeasurementMode(mode))
        updateGrid();
}

// ---- TrackedVideo ----

int VideoTrackingLink::frameCount() const { return m_view->frameCount(); }
int VideoTrackingLink::currentFrame() const { return m_view->currentFrame(); }

void VideoTrackingLink::setCurrentFrame(int frame)
{
    // The frame is set first and then shown, so the view displays the new frame.
    m_view->SetCurrentFrame(frame);
    m_view->ShowCurrentFrame(true);
}

int VideoTrackingLink::zeroFrame() const { return m_view->zeroFrame(); }
int VideoTrackingLink::frameRate() const { return m_view->recordedRate(); }
int VideoTrackingLink::imageWidth() const { return m_view->imageWidth(); }
int VideoTrackingLink::imageHeight() const { return m_view->imageHeight(); }

QString VideoTrackingLink::filePath() const
{
    const CAVIDoc* doc = m_view->GetDocument();
    return doc ? doc->pathName() : QString();
}

std::optional<QPoint> VideoTrackingLink::reticlePosition() const
{
    QPoint p;
    return m_view->GetReticlePosition(p) ? std::optional<QPoint>(p) : std::nullopt;
}

bool VideoTrackingLink::reticleOnChosenRegion() const { return m_view->IsReticleOnChosenRegion(); }

std::optional<QRect> VideoTrackingLink::zoomRegion() const
{
    QRect r;
    return m_view->GetZoomRegion(r) ? std::optional<QRect>(r) : std::nullopt;
}

CBasicLutParams VideoTrackingLink::lutParams1() const { return m_view->lutParams(1); }
CBasicLutParams VideoTrackingLink::lutParams2() const { return m_view->lutParams(2); }
// Gray conversion reads the gray display setting of the first LUT only.
bool VideoTrackingLink::grayConversion() const { return m_view->lutParams(1).grayDisplay != 0; }
std::unique_ptr<TrackFrameReader> VideoTrackingLink::openFrameReader() const
{
    return OpenTrackFrameReader(*m_view);
}

void VideoTrackingLink::redraw() { m_view->RedrawFrame(); }
void VideoTrackingLink::refreshCursor() { m_view->RefreshCursor(); }

void VideoTrackingLink::detachTrackingDocument()
{
    // The document is letting go of the video: the pointer is cleared, the view stops using it,
    // and the frame is redrawn so the overlays disappear.
    m_doc = nullptr;
    m_view->SetFeatureTrack(nullptr);
    m_view->RedrawFrame();
}
