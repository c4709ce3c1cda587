/*
 * Implements the analysis document's close prompt and the view that shows a video's spreadsheet
 * analysis. The view binds to a video's VideoSheet on its first update and builds a SheetAnalysis
 * over the document's workbook and that sheet. detachVideo undoes the binding; it runs from the
 * destructor and when the video closes. Saving asks the stored chooser for a path and then hands
 * it to the document, while saveCopy writes a frame range to a separate workbook. Auto tracking
 * builds one request per template start, records in m_trackSlots which feature each tracker slot
 * serves, and maps each reported point back through it.
 */
#include "analysis/AnalysisView.h"

#include "analysis/AutoTracker.h"
#include "analysis/AviFrameReader.h"
#include "analysis/CalibrateSceneDlg.h"
#include "analysis/SheetOptionsDlg.h"
#include "analysis/VideoSheet.h"

#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/workbook/WorkbookTableModel.h"
#include "video/AVIView.h"

#include "platform/framework/CmdUI.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

CAnalysisDoc::CAnalysisDoc(QObject* parent) : wb::WorkbookDocument(QStringLiteral("the analysis"), parent) {}

// Returns true to let the close go on and false to stop it. An unmodified document, or one with no
// views, closes without a question. Cancel stops the close, Yes closes only when the save
// succeeds, and any other answer closes without saving.
bool CAnalysisDoc::saveModified()
{
    if (!isModified() || views().isEmpty())
        return true;
    // Only the first view is consulted. If it is not an analysis view, v is null and a Yes answer
    // returns false, which keeps the document open.
    auto* v = qobject_cast<CAnalysisView*>(views().first());
    // With "Prompt Before Close" off the user has chosen to close without a question.
    const FrameLink* link = v ? v->frameLink() : nullptr;
    if (link && link->systemOption(SystemOption::PromptBeforeClose) == 0)
        return true;
    switch (fw::prompt().askYesNoCancel(QStringLiteral("Save analysis before closing?"), QStringLiteral("Tavro"))) {
    case fw::Answer::Cancel: return false;
    case fw::Answer::Yes: return v && v->SaveSpreadsheetAs();
    default: return true;
    }
}

QString ChooseSheetSavePath(const QString& suggested)
{
    return ChooseSavePath(QApplication::activeWindow(), QStringLiteral("Save Analysis Sheet"), QStringLiteral("xlsx"),
                          QStringLiteral("Excel Workbook (*.xlsx);;All Files (*)"), suggested);
}

// SaveSpreadsheetAs calls chooseSavePath with its proposed path. An empty answer cancels the save.
CAnalysisView::CAnalysisView(FrameLink* frame, std::function<QString(const QString& suggested)> chooseSavePath,
                             QWidget* parent)
    : fw::View(parent), chooseSavePath(std::move(chooseSavePath)), m_frame(frame), m_table(new QTableView(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_table);
    // These retained settings are handed to every SheetAnalysis that attachVideo builds.
    m_retained.load(fw::Settings::tavro());
    onCommand(ID_SAVE_SHEET_AS, [this] { SaveSpreadsheetAs(); });
    onCommand(ID_SAVE_SHEET, [this] { SaveSpreadsheet(); });
    onCommand(ID_ANALYZE_GOLF_BALL, [this] {
        if (m_analysis)
            m_analysis->AnalyzeGolfBall();
    });
    fw::CommandTarget::onUpdate(ID_ANALYZE_GOLF_BALL, [this](fw::CmdUI& ui) { ui.Enable(m_analysis != nullptr); });
}

CAnalysisView::~CAnalysisView()
{
    // The tracker's worker ends before anything it reports to goes; the Calibrate Scene dialog
    // (a window of the main window's) acts on this view and goes with it.
    delete m_tracker;
    delete m_scene;
    // Clears the sheet's link back to this view, so the video is not left pointing at a destroyed
    // view.
    detachVideo();
}

CAnalysisDoc* CAnalysisView::GetDocument() const { return qobject_cast<CAnalysisDoc*>(document()); }

void CAnalysisView::onInitialUpdate()
{
    fw::View::onInitialUpdate();
    // The model is created only once, and the table owns it as its parent.
    if (CAnalysisDoc* doc = GetDocument(); doc && !m_table->model())
        m_table->setModel(new wb::WorkbookTableModel(&doc->workbook(), m_table));
    // A frame whose active playback view is not a CAVIView yields null here, and attachVideo then
    // returns without attaching anything.
    if (!m_sheetVideo && m_frame)
        attachVideo(dynamic_cast<CAVIView*>(m_frame->activePlaybackView()));
    if (auto* main = m_frame ? qobject_cast<QMainWindow*>(m_frame->frameWindow()) : nullptr)
        main->statusBar()->showMessage(QStringLiteral("Select first point..."));
}

void CAnalysisView::attachVideo(CAVIView* video)
{
    VideoSheet* sheet = VideoSheet::of(video);
    CAnalysisDoc* doc = GetDocument();
    // A sheet that already has an analysis view is left alone, so a video serves at most one
    // analysis view through this path.
    if (!sheet || !doc || sheet->analysisView())
        return;
    m_sheetVideo = sheet;
    sheet->setAnalysisView(this);
    m_analysis = std::make_unique<SheetAnalysis>(doc->workbook(), *sheet, m_retained);
    m_analysis->templateBook = doc->templateBook;
    // Every analysis, new or opened from its file, starts from the options as stored (the page
    // that edits them may not be built yet), and from the video's own rate when it knows one.
    SpreadsheetOptionValues stored;
    stored.load(fw::Settings::tavro());
    // An exportUnits value of 1 selects values in calibrated units.
    m_analysis->options = {stored.exportUnits == 1, stored.autoAdvance, stored.autoAdvanceFrame};
    m_analysis->frameRate = sheet->frameRate() > 0 ? sheet->frameRate() : stored.frameRate;
}

void CAnalysisView::detachVideo()
{
    // The link is cleared only while it still names this view.
    if (m_sheetVideo && m_sheetVideo->analysisView() == this)
        m_sheetVideo->setAnalysisView(nullptr);
    m_sheetVideo = nullptr;
    m_analysis.reset();
}

CAVIView* CAnalysisView::video() const { return m_sheetVideo ? m_sheetVideo->view() : nullptr; }

PlaybackViewLink* CAnalysisView::followedVideo() const { return video(); }

CCalibrateSceneDlg* CAnalysisView::sceneDialog()
{
    // The dialog is built on first use with the main window as its parent. The destructor deletes
    // it.
    if (!m_scene)
        m_scene = new CCalibrateSceneDlg(this, m_frame ? m_frame->frameWindow() : nullptr);
    return m_scene;
}

bool CAnalysisView::saveTo(const QString& path)
{
    CAnalysisDoc* doc = GetDocument();
    if (!doc || !doc->onSaveDocument(path))
        return false;
    // The recent-file list grows only after a successful save.
    if (m_frame)
        m_frame->addRecentFile(doc->pathName());
    return true;
}

bool CAnalysisView::SaveSpreadsheetAs()
{
    CAnalysisDoc* doc = GetDocument();
    if (!doc)
        return false;
    // A sheet with a file proposes that file; a new one its name beside the video it analyses.
    QString proposed = doc->pathName();
    if (proposed.isEmpty()) {
        const QString video = m_sheetVideo && m_sheetVideo->view() ? m_sheetVideo->view()->videoFilePath() : QString();
        // With a video at /clips/swing.avi and a title of Analysis1, the proposal is
        // /clips/Analysis1. With no video, the bare title is proposed.
        proposed = video.isEmpty() ? doc->title() : QFileInfo(video).dir().filePath(doc->title());
    }
    const QString path = chooseSavePath(proposed);
    return !path.isEmpty() && saveTo(path);
}

bool CAnalysisView::SaveSpreadsheet()
{
    CAnalysisDoc* doc = GetDocument();
    if (!doc)
        return false;
    // A sheet that has never been saved goes through the chooser first.
    return doc->pathName().isEmpty() ? SaveSpreadsheetAs() : saveTo(doc->pathName());
}

bool CAnalysisView::saveCopy(const QString& path, int firstFrame, int lastFrame, bool inUnits)
{
    if (!m_analysis)
        return false;
    wb::Workbook copy;
    // Only the chosen frames are copied, and the analysis's own workbook is left untouched. On
    // failure the error names the path together with the workbook's message.
    m_analysis->CopyForFrames(copy, firstFrame, lastFrame, inUnits);
    QString error;
    if (!copy.save(path, &error)) {
        fw::prompt().error(QStringLiteral("Could not save the analysis as %1.\n%2").arg(path, error));
        return false;
    }
    return true;
}

void CAnalysisView::videoClosing()
{
    // The analysis is released before the frame's close is posted, so nothing still refers to a
    // video that is going away.
    detachVideo();
    if (fw::ChildFrame* frame = parentFrame())
        frame->postClose();
}

bool CAnalysisView::PopulateSheet()
{
    if (!m_analysis)
        return false;
    const bool shown = m_frame && m_frame->beginProcessing(QStringLiteral("Tracking"),
                                                           QStringLiteral("Populating Spreadsheet"));
    // When no progress window could be shown, the callback always answers true. Otherwise the
    // answer from stepProcessing is passed straight back to PopulateSheet.
    const bool done = m_analysis->PopulateSheet([&](int percent) { return !shown || m_frame->stepProcessing(percent); });
    if (shown)
        m_frame->endProcessing();
    // While features are picked the sheet keeps out of the video's way.
    if (m_analysis->trackingEnabled)
        ShowFrameMinimized(true);
    return done;
}

void CAnalysisView::ShowFrameMinimized(bool minimized)
{
    fw::ChildFrame* frame = parentFrame();
    // Inside an MDI area the sub-window is what gets minimized. Otherwise the frame itself is.
    QWidget* window = frame && frame->subWindow() ? static_cast<QWidget*>(frame->subWindow()) : frame;
    if (!window)
        return;
    if (minimized)
        window->showMinimized();
    else
        window->showNormal();
}

// ---- template tracking

bool CAnalysisView::IsTracking() const { return m_tracker && m_tracker->isTracking(); }

void CAnalysisView::AbortTracking()
{
    if (IsTracking())
        m_tracker->cancel();
}

bool CAnalysisView::StartAutoTracking()
{
    CAVIView* v = video();
    if (!m_analysis || !v || IsTracking())
        return false;
    // The tracker is built once and then reused, so its frame count is the video's count at that
    // moment. The reader factory holds a QPointer, so it returns null once the video is gone
    // instead of touching a destroyed view.
    if (!m_tracker) {
        m_tracker = new CAutoTracker(this);
        m_tracker->SetVideo([video = QPointer<CAVIView>(v)]() -> std::unique_ptr<TrackFrameReader> {
            return video ? OpenTrackFrameReader(*video) : nullptr;
        }, v->frameCount());
        connect(m_tracker, &CAutoTracker::featureTracked, this, &CAnalysisView::OnFeatureAutoTracked);
        connect(m_tracker, &CAutoTracker::failed, this, [](const QString& text) {
            fw::prompt().show(text, QStringLiteral("Error"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        });
        connect(m_tracker, &CAutoTracker::warning, this, ShowTrackerWarning);
    }
    // Every start discards the previous features and the previous slot map.
    m_tracker->clearFeatures();
    m_trackSlots.clear();
    const CAnalysisData& d = m_analysis->data();
    for (const SheetAnalysis::TemplateStart& t : m_analysis->TemplateStarts()) {
        const RegionRect r = d.region(t.feature, t.frame);
        TrackRequest request;
        request.feature = t.feature;
        request.startFrame = t.frame;
        SetRequestRegion(request, r);
        // A feature beyond the end of the LUT parameter lists keeps the request's default
        // parameters.
        if (size_t(t.feature) < d.lutParamsA().size())
            request.lutFirst = d.lutParamsA()[size_t(t.feature)];
        if (size_t(t.feature) < d.lutParamsB().size())
            request.lutSecond = d.lutParamsB()[size_t(t.feature)];
        request.grayConversion = request.lutFirst.grayDisplay != 0;
        const int slot = m_tracker->addFeature(request);
        // A feature the tracker refuses, shown by a negative slot, is left out of the slot map.
        if (slot < 0)
            continue;
        if (slot >= int(m_trackSlots.size()))
            m_trackSlots.resize(size_t(slot) + 1, -1);
        m_trackSlots[size_t(slot)] = t.feature;
    }
    // When no feature was accepted, the tracker is not run and the answer is false.
    if (m_trackSlots.empty())
        return false;
    m_tracker->run();
    return true;
}

void CAnalysisView::OnFeatureAutoTracked(int frame, int slot, int x10, int y10)
{
    if (!m_analysis)
        return;
    // A slot outside the map, or one that was never filled, resolves to -1.
    const int feature = slot >= 0 && slot < int(m_trackSlots.size()) ? m_trackSlots[size_t(slot)] : -1;
    if (feature < 0) {
        fw::prompt().message(QStringLiteral("Error in OnFeatureAutoTracked please contact Tech Support for assistance."));
        return;
    }
    m_analysis->TakeTrackedPoint(frame, feature, x10, y10);
    // Every feature tracked on a frame reports it; show the frame once.
    if (m_sheetVideo && m_sheetVideo->currentFrame() != frame)
        m_sheetVideo->setCurrentFrame(frame);
}
