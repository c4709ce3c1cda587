/*
 * Builds and drives the spreadsheet analysis page, with each button acting on the analysis
 * attached to the active video through its VideoSheet. Controls are named from their ids, so
 * fw::control can find them later. UpdateControls feeds SheetPanelControlStates and applies its
 * flags, then shows the reticle. updatePanelControls pushes the analysis's values into the page.
 * readPanelControls pulls the page's values back before a command uses them. Commands that change
 * the data redraw the video so its marks follow.
 */
#include "analysis/SpreadsheetAnalysisPanel.h"

#include "analysis/AnalysisView.h"
#include "analysis/CalibrateSceneDlg.h"
#include "analysis/VideoSheet.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "core/FrameLink.h"
#include "core/PathHelpers.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

#include <tuple>

namespace {

// These ids are the keys of SheetPanelControlStates' map, so an id's number and its entry there
// must match.
enum : int {
    IDC_NEW = 1038, IDC_RELOAD = 1187, IDC_SELECT_TEMPLATE = 1210, IDC_FEATURES = 3012, IDC_CALIBRATE = 1053,
    IDC_OPTIONS = 1054, IDC_SHOW = 1114, IDC_ENABLE = 3010, IDC_CREATE = 1204, IDC_ACCEPT = 1205, IDC_SHOW_REGION = 1007,
    IDC_DELETE = 1206, IDC_FEATURE = 3007, IDC_SPIN = 3008, IDC_SELECT = 1029, IDC_ALL = 1207, IDC_TRACK = 1001,
    IDC_SORT = 1002, IDC_CLEAR_ALL = 1186, IDC_CLEAR_FORWARD = 1097, IDC_STATUS = 1027, IDC_ABORT = 1000,
    IDC_ORIGIN_PIXELS = 1153, IDC_ORIGIN_UNITS = 1009, IDC_CORNER_PIXELS = 1154, IDC_CORNER_UNITS = 1010,
};

// The object name derived from the id is what lets fw::control find the button again by id.
QPushButton* addButton(QWidget* owner, QGridLayout* grid, int id, const char* text, int row, int column)
{
    auto* b = new QPushButton(QString::fromLatin1(text), owner);
    b->setObjectName(fw::ctrlName(id));
    grid->addWidget(b, row, column);
    return b;
}

} // namespace

// Gives null when the new document is no CAnalysisDoc or cannot open the path.
fw::Document* OpenAnalysisWorkbook(FrameLink& frame, const QString& path)
{
    auto* doc = qobject_cast<CAnalysisDoc*>(frame.openNewDocument(CAnalysisView::kTemplateId));
    return doc && doc->openOrClose(path) ? doc : nullptr;
}

// QFileDialog returns an empty string on Cancel, which callers treat as no choice.
QString ChooseAnalysisTemplate()
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Select Your Analysis Template..."),
                                        {}, QStringLiteral("Workbooks (*.xls *.xlsx)"));
}

QString ChooseAnalysisFile()
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Open Excel Analysis File"), {},
                                        QStringLiteral(" (*.xlsx *.xls);;All Files (*.*)"));
}

// m_trackSettings is declared before m_trackOptions, so it is built before the dialog is handed a
// reference to it. Without a frame, both dialogs have no parent window.
CSpreadsheetAnalysisPanel::CSpreadsheetAnalysisPanel(FrameLink* frame, std::function<QString()> chooseTemplate,
                                                     std::function<QString()> chooseAnalysisFile, QWidget* parent)
    : CPanelDlg(IDD, parent), chooseTemplate(std::move(chooseTemplate)),
      chooseAnalysisFile(std::move(chooseAnalysisFile)), m_frame(frame), m_options(frame ? frame->frameWindow() : nullptr),
      m_trackOptions(m_trackSettings, frame ? frame->frameWindow() : nullptr)
{
    m_options.values.load(fw::Settings::tavro());
}

// Only the page's two template ids build anything. Each row's last widget takes row++, so rows
// advance without explicit numbers, across four columns.
bool CSpreadsheetAnalysisPanel::buildPage(int templateId)
{
    if (templateId != IDD && templateId != IDD_MANUAL)
        return false;
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Spreadsheet Analysis"), this), row++, 0, 1, 3);
    connect(addButton(this, grid, IDC_SELECT_TEMPLATE, "Select...", row, 0), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnSelectTemplate);
    connect(addButton(this, grid, IDC_NEW, "New", row, 1), &QPushButton::clicked, this, &CSpreadsheetAnalysisPanel::OnNew);
    connect(addButton(this, grid, IDC_RELOAD, "Reload", row++, 2), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnReload);
    grid->addWidget(new QLabel(QStringLiteral("Number of Features to Track:"), this), row, 0, 1, 2);
    auto* features = new QComboBox(this);
    features->setObjectName(fw::ctrlName(IDC_FEATURES));
    // Item i - 1 holds i, so a combo index plus one is the feature count; the page relies on this
    // both when reading the combo and when setting it.
    for (int i = 1; i <= CAnalysisData::kMaxFeatures; ++i)
        features->addItem(QString::number(i));
    // The combo boxes take the last two columns: their longest item widens no column of buttons.
    grid->addWidget(features, row++, 2, 1, 2);
    connect(features, qOverload<int>(&QComboBox::activated), this, &CSpreadsheetAnalysisPanel::OnFeatureCountChanged);
    connect(addButton(this, grid, IDC_CALIBRATE, "Calibrate", row, 0), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnCalibrate);
    connect(addButton(this, grid, IDC_OPTIONS, "Options", row, 1), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnOptions);
    auto* show = new QComboBox(this);
    show->setObjectName(fw::ctrlName(IDC_SHOW));
    show->addItems({"All", "Current Feature", "None"});
    grid->addWidget(show, row++, 2, 1, 2);
    connect(show, qOverload<int>(&QComboBox::activated), this, &CSpreadsheetAnalysisPanel::OnShowChanged);
    grid->addWidget(new QLabel(QStringLiteral("Feature Tracking Mode:"), this), row, 0, 1, 2);
    connect(addButton(this, grid, IDC_ENABLE, "Enable", row++, 2), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnEnable);
    // The template's four buttons under their caption, across the page as Sort ... Abort are: in
    // the three columns beside it they would widen the page past the panel.
    grid->addWidget(new QLabel(QStringLiteral("Template"), this), row++, 0);
    auto* templates = new QHBoxLayout;
    for (const auto& [id, text, slot] :
         {std::tuple{int(IDC_CREATE), "Create", &CSpreadsheetAnalysisPanel::OnCreateTemplate},
          {int(IDC_ACCEPT), "Accept", &CSpreadsheetAnalysisPanel::OnAcceptTemplate},
          {int(IDC_SHOW_REGION), "Show", &CSpreadsheetAnalysisPanel::OnShowTemplate},
          {int(IDC_DELETE), "Delete", &CSpreadsheetAnalysisPanel::OnDeleteTemplate}}) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(fw::ctrlName(id));
        templates->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    }
    grid->addLayout(templates, row++, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Select Feature:"), this), row, 0);
    auto* feature = new QLineEdit(QStringLiteral("1"), this);
    feature->setObjectName(fw::ctrlName(IDC_FEATURE));
    feature->setReadOnly(true);  // moved by the spin only
    grid->addWidget(feature, row, 1);
    auto* spin = new QSpinBox(this);
    spin->setObjectName(fw::ctrlName(IDC_SPIN));
    // The spin rests at 0 and only ever steps to -1 or 1. Resetting it with signals blocked makes
    // each click one step and keeps the reset from firing again.
    spin->setRange(-1, 1);
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this, spin](int v) {
        if (v == 0)
            return;
        OnSpinDelta(-v);  // up reads as a negative delta, as the arrow control reports it
        const QSignalBlocker block(spin);
        spin->setValue(0);
    });
    grid->addWidget(spin, row, 2);
    connect(addButton(this, grid, IDC_SELECT, "Select", row++, 3), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnSelect);
    grid->addWidget(new QLabel(QStringLiteral("Auto-Track Feature(s):"), this), row, 0, 1, 2);
    auto* all = new QCheckBox(QStringLiteral("All"), this);
    all->setObjectName(fw::ctrlName(IDC_ALL));
    all->setChecked(true);
    connect(all, &QCheckBox::clicked, this, &CSpreadsheetAnalysisPanel::OnTrackAll);
    grid->addWidget(all, row, 2);
    connect(addButton(this, grid, IDC_TRACK, "Track", row++, 3), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnTrack);
    auto* modify = new QLabel(QStringLiteral("Modify Tracked Data"), this);
    grid->addWidget(modify, row++, 0, 1, 3);
    connect(addButton(this, grid, IDC_SORT, "Sort", row, 0), &QPushButton::clicked, this, &CSpreadsheetAnalysisPanel::OnSort);
    connect(addButton(this, grid, IDC_CLEAR_ALL, "Clear All", row, 1), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnClearAll);
    connect(addButton(this, grid, IDC_CLEAR_FORWARD, "Clr. Frwd", row, 2), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnClearForward);
    connect(addButton(this, grid, IDC_ABORT, "Abort", row++, 3), &QPushButton::clicked, this,
            &CSpreadsheetAnalysisPanel::OnAbortTracking);
    auto* reticle = new QGroupBox(QStringLiteral("Current Reticle Position"), this);
    auto* readouts = new QGridLayout(reticle);
    readouts->addWidget(new QLabel(QStringLiteral("Pixels"), reticle), 0, 1);
    readouts->addWidget(new QLabel(QStringLiteral("Units"), reticle), 0, 2);
    // A reading shows whole: the units field is wide enough for metres to four places, the pixels
    // field no wider than a pixel pair needs, and the label gives way on two lines at most.
    const auto room = [reticle](const char* widest) {
        return reticle->fontMetrics().horizontalAdvance(QString::fromLatin1(widest)) +
               2 * reticle->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
    };
    const auto readout = [reticle, readouts, room](const char* label, int pixels, int units, int at) {
        auto* name = new QLabel(QString::fromLatin1(label), reticle);
        name->setWordWrap(true);
        // Wide enough for "From Calibrated" and tall enough for two lines, so the longer labels
        // wrap once instead of widening the group.
        name->setMinimumSize(room("From Calibrated"), 2 * name->fontMetrics().lineSpacing());
        readouts->addWidget(name, at, 0);
        for (const int id : {pixels, units}) {
            auto* e = new QLineEdit(reticle);
            e->setObjectName(fw::ctrlName(id));
            e->setReadOnly(true);
            if (id == pixels)
                e->setMaximumWidth(room("-0000, -0000"));
            else
                e->setMinimumWidth(room("-00.0000, -00.0000"));
            readouts->addWidget(e, at, id == pixels ? 1 : 2);
        }
    };
    readout("From Calibrated Origin", IDC_ORIGIN_PIXELS, IDC_ORIGIN_UNITS, 1);
    readout("From Lower-Left Corner", IDC_CORNER_PIXELS, IDC_CORNER_UNITS, 2);
    grid->addWidget(reticle, row++, 0, 1, 4);
    auto* status = new QLabel(this);
    status->setObjectName(fw::ctrlName(IDC_STATUS));
    grid->addWidget(status, row++, 0, 1, 4);
    // The page sits flush in its panel, with 4-pixel gaps between columns and between the template
    // buttons.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    templates->setSpacing(4);
    return true;
}

// The enable state is only set once the page exists.
void CSpreadsheetAnalysisPanel::OnInitDialog() { UpdateControls(); }

// Null without a frame, or when the active playback view is no CAVIView.
CAVIView* CSpreadsheetAnalysisPanel::activeVideo() const
{
    return m_frame ? dynamic_cast<CAVIView*>(m_frame->activePlaybackView()) : nullptr;
}

// Null when there is no active video, the video has no VideoSheet, or the sheet has no analysis
// view.
CAnalysisView* CSpreadsheetAnalysisPanel::GetActiveAnalysisView() const
{
    VideoSheet* sheet = VideoSheet::of(activeVideo());
    return sheet ? sheet->analysisView() : nullptr;
}

void CSpreadsheetAnalysisPanel::activateVideo(CAVIView* video)
{
    // The video's window on top again: the picks and the scene calibration are the video's.
    auto* main = m_frame ? qobject_cast<fw::MainFrame*>(m_frame->frameWindow()) : nullptr;
    // Nothing happens unless the frame window is a MainFrame and the video has a parent frame.
    if (video && main && video->parentFrame())
        main->activateFrame(video->parentFrame());
}

// Needs a frame, a video and its VideoSheet. A relative templateName is looked up beside the
// executable, so the default becomes the application directory plus SATemplate.xls. A missing or
// unreadable template leaves an empty workbook with templateBook false. The workbook is then
// marked unmodified, so a new analysis does not count as an edit.
CAnalysisView* CSpreadsheetAnalysisPanel::openWorkbook(CAVIView* video)
{
    if (!m_frame || !video || !VideoSheet::of(video))
        return nullptr;
    auto* doc = qobject_cast<CAnalysisDoc*>(m_frame->openNewDocument(CAnalysisView::kTemplateId));
    if (!doc || doc->views().isEmpty())
        return nullptr;
    QString path = templateName;
    if (!QFileInfo(path).isAbsolute())
        path = QDir(QCoreApplication::applicationDirPath()).filePath(templateName);
    if (QFileInfo::exists(path) && doc->workbook().load(path))
        doc->templateBook = true;
    doc->workbook().setModified(false);
    auto* view = qobject_cast<CAnalysisView*>(doc->views().first());
    view->attachVideo(video);
    // Attaching the video is what gives the view its analysis; with none there is nothing to
    // configure.
    if (!view->analysis())
        return nullptr;
    if (CAVIDoc* vdoc = video->GetDocument())
        doc->setTitle(ChangeFileExtension(vdoc->GetBaseTitle().trimmed(), QStringLiteral("xlsx")));
    // The page's own options, as the user last set them here.
    SheetAnalysis& a = *view->analysis();
    // The video's recorded rate wins when positive; otherwise the rate last set in Options is
    // used.
    a.frameRate = video->recordedRate() > 0 ? video->recordedRate() : m_options.values.frameRate;
    a.options = {m_options.values.exportUnits == 1, m_options.values.autoAdvance, m_options.values.autoAdvanceFrame};
    // The analysis calls back into this page to read the feature count and current feature before
    // it uses them.
    a.readPanel = [this, view] { readPanelControls(view); };
    return view;
}

void CSpreadsheetAnalysisPanel::OnNew()
{
    m_busy = true;
    CAVIView* video = activeVideo();
    // New does nothing when the active video already has an analysis or there is none.
    if (video && !GetActiveAnalysisView()) {
        if (CAnalysisView* view = openWorkbook(video)) {
            view->analysis()->WriteSheetHeader();
            CAnalysisData& d = view->analysis()->data();
            // Frames first, then one region list per feature, for the feature count the workbook
            // now holds.
            d.PrepareFrames();
            d.PrepareRegions(d.featureCount());
            m_options.values.selectionMode = 1;
            activateVideo(video);
        }
    }
    m_busy = false;
    UpdateControls();
}

// The active video is taken before the old analysis closes. Its modified flag is cleared first, so
// closing treats it as unchanged. The fresh workbook is then filled from the video's data by
// OnSort.
void CSpreadsheetAnalysisPanel::OnReload()
{
    m_busy = true;
    CAVIView* video = activeVideo();
    if (CAnalysisView* old = GetActiveAnalysisView())
        if (CAnalysisDoc* doc = old->GetDocument()) {
            doc->setModifiedFlag(false);
            doc->onCloseDocument();
        }
    if (CAnalysisView* view = openWorkbook(video)) {
        view->analysis()->WriteSheetHeader();
        OnSort();
    }
    m_busy = false;
    UpdateControls();
}

void CSpreadsheetAnalysisPanel::OnSelectTemplate()
{
    const QString path = chooseTemplate();
    // Cancel keeps the current template name.
    if (path.isEmpty())
        return;
    templateName = path;
    fw::prompt().info(QStringLiteral("Analysis template file set to ") + templateName
                      + QStringLiteral(".\nClick on New to create a new Analysis document."));
}

void CSpreadsheetAnalysisPanel::OpenAnalysisFile()
{
    if (!m_frame)
        return;
    const QString path = chooseAnalysisFile();
    // Only a workbook that opens goes on the recent list.
    if (!path.isEmpty() && OpenAnalysisWorkbook(*m_frame, path))
        m_frame->addRecentFile(path);
}

void CSpreadsheetAnalysisPanel::OnCalibrate()
{
    CAnalysisView* view = GetActiveAnalysisView();
    if (!view)
        return;
    // Calibration mode goes on before the redraw, so the video draws its calibration marks.
    view->analysis()->calibrationMode = true;
    redrawVideo(view);
    view->update();
    // Asked before sceneDialog(), since that call yields a dialog either way and the test must see
    // whether one existed. A dialog the user has moved keeps its place.
    const bool first = !view->hasSceneDialog();
    CCalibrateSceneDlg* dlg = view->sceneDialog();
    // A new dialog starts at the page's top-left corner.
    if (first)
        dlg->move(mapToGlobal(QPoint(0, 0)));
    dlg->RefreshFromAnalysis();
    dlg->show();
}

void CSpreadsheetAnalysisPanel::OnOptions()
{
    // On Cancel, neither the analysis nor the settings change.
    if (m_options.exec() != QDialog::Accepted)
        return;
    if (CAnalysisView* view = GetActiveAnalysisView()) {
        SheetOptions& o = view->analysis()->options;
        o.autoAdvance = m_options.values.autoAdvance;
        o.autoAdvanceFrame = m_options.values.autoAdvanceFrame;
        // Frame rate is not pushed here: an open analysis keeps the rate it was made with.
        o.useUnits = m_options.values.exportUnits == 1;
    }
    fw::Settings s = fw::Settings::tavro();
    m_options.values.save(s);
}

void CSpreadsheetAnalysisPanel::OnEnable()
{
    CAnalysisView* view = GetActiveAnalysisView();
    if (!view)
        return;
    SheetAnalysis& a = *view->analysis();
    // Switching on needs a retained calibration; switching off is always allowed.
    if (!a.trackingEnabled && !view->retained().HasRetainedCalibration()) {
        fw::prompt().message(QStringLiteral("Scene has not been calibrated."));
        return;
    }
    a.trackingEnabled = !a.trackingEnabled;
    // The page's feature count and current feature go into the analysis before the mode takes
    // effect.
    readPanelControls(view);
    if (a.trackingEnabled) {
        // With no points yet, the frame on screen becomes the reference frame and the sheet starts
        // afresh.
        if (!a.data().hasPoints()) {
            a.referenceFrame = view->videoSheet()->currentFrame();
            a.WriteSheetHeader();
            a.ResetAnalysis();
        }
        view->ShowFrameMinimized(true);
        activateVideo(view->video());
        // The analysis's values go back into the saved options, so the next workbook starts with
        // them.
        m_options.values.frameRate = a.frameRate;
        m_options.values.autoAdvance = a.options.autoAdvance;
        m_options.values.autoAdvanceFrame = a.options.autoAdvanceFrame;
        fw::Settings s = fw::Settings::tavro();
        m_options.values.save(s);
    } else {
        view->ShowFrameMinimized(false);
        activateVideo(view->video());
        // Leaving tracking mode rebuilds the sheet from the tracked data.
        view->PopulateSheet();
    }
    updatePanelControls(view);
}

void CSpreadsheetAnalysisPanel::OnSpinDelta(int delta)
{
    CAnalysisView* view = GetActiveAnalysisView();
    if (!view)
        return;
    SheetAnalysis& a = *view->analysis();
    // With current feature 2, an up click (delta -1) gives 3. That step is taken only if there are
    // at least 3 features; any step outside 1..featureCount is dropped.
    const int next = a.currentFeature - delta;
    if (next >= 1 && next <= a.data().featureCount()) {
        a.currentFeature = next;
        updatePanelControls(view);
    }
}

void CSpreadsheetAnalysisPanel::OnSelect()
{
    if (CAnalysisView* view = GetActiveAnalysisView()) {
        readPanelControls(view);
        view->analysis()->PutFrameRows();
        updatePanelControls(view);
        redrawVideo(view);
    }
}

void CSpreadsheetAnalysisPanel::OnSort()
{
    if (CAnalysisView* view = GetActiveAnalysisView()) {
        view->ShowFrameMinimized(true);
        activateVideo(view->video());
        view->PopulateSheet();
    }
}

void CSpreadsheetAnalysisPanel::OnFeatureCountChanged(int index)
{
    CAnalysisView* view = GetActiveAnalysisView();
    auto* combo = fw::control<QComboBox>(this, IDC_FEATURES);
    if (!view || !combo)
        return;
    SheetAnalysis& a = *view->analysis();
    // The combo first goes back to the data's count. If the user declines, it shows what still
    // holds. OnClearAll reads the combo through readPanelControls, so the clear runs with the old
    // count.
    combo->setCurrentIndex(a.data().featureCount() - 1);
    if (a.data().hasPoints()) {
        if (!fw::prompt().askYesNo(QStringLiteral("Changing number of features will reset internal data. Continue?"),
                                   QStringLiteral("Warning")))
            return;
        OnClearAll();
        a.ResetAnalysis();
    }
    combo->setCurrentIndex(index);
    a.data().setFeatureCount(index + 1);
    // Example: four features with current 3, and index 1 chosen, gives count 2 and current feature
    // 2.
    a.currentFeature = std::min(a.currentFeature, index + 1);
    a.data().PrepareRegions(index + 1);
    a.ResetAnalysis();
    updatePanelControls(view);
}

void CSpreadsheetAnalysisPanel::OnClearAll()
{
    CAnalysisView* view = GetActiveAnalysisView();
    if (!view)
        return;
    SheetAnalysis& a = *view->analysis();
    // The rows and point frames go before the header is rewritten, so the sheet holds only the
    // header.
    a.ClearSheetRows();
    a.data().setPointFrameCount(0);
    a.WriteSheetHeader();
    readPanelControls(view);
    // Outside tracking mode the reference frame moves to the frame on screen. In tracking mode the
    // video goes back to the existing reference frame.
    if (!a.trackingEnabled) {
        a.referenceFrame = view->videoSheet()->currentFrame();
    } else {
        a.ResetAnalysis();
        view->videoSheet()->setCurrentFrame(a.referenceFrame);
        view->ShowFrameMinimized(true);
    }
    CAnalysisData& d = a.data();
    // Frames and region lists are rebuilt for the current feature count, then the current regions
    // are checked against them.
    d.PrepareFrames();
    d.PrepareRegions(d.featureCount());
    d.InitRegionLists();
    d.ValidateCurrentRegions();
    redrawVideo(view);
}

void CSpreadsheetAnalysisPanel::OnClearForward()
{
    CAnalysisView* view = GetActiveAnalysisView();
    if (!view)
        return;
    SheetAnalysis& a = *view->analysis();
    CAnalysisData& d = a.data();
    // j is the zero-based current feature, kept in range even if currentFeature is stale.
    const int j = std::clamp(a.currentFeature, 1, d.featureCount()) - 1;
    a.ClearSheetRows();
    // Clears from the frame on screen to the end: at frame 10 of 30, frames 10 to 29.
    for (int f = view->videoSheet()->currentFrame(); f < view->videoSheet()->frameCount(); ++f) {
        d.setPointOnly(j, f, {});
        // With a single feature a cleared frame has no points left, so the frame itself is
        // dropped.
        if (d.featureCount() == 1)
            d.dropFrame(f);
        // Regions are only touched when the region lists are valid and hold this feature.
        if (d.regionsValid() && j < d.regionFeatureCount())
            d.clearRegion(j, f);
    }
    // The frame list is rebuilt before the sheet, since the sheet is populated from it.
    d.RebuildFrameList();
    view->PopulateSheet();
    d.ValidateCurrentRegions();
    redrawVideo(view);
}

void CSpreadsheetAnalysisPanel::OnShowChanged(int index)
{
    CAnalysisView* view = GetActiveAnalysisView();
    if (!view)
        return;
    // The index follows the combo's items: 0 All, 1 Current Feature, 2 None.
    view->analysis()->data().showSelection = index;
    redrawVideo(view);
    // The Play page shows the same choice.
    if (CAVIView* video = view->video())
        video->UpdatePlayControls();
}

void CSpreadsheetAnalysisPanel::OnCreateTemplate()
{
    // Only an active video that has an analysis gets a region selection.
    if (CAVIView* video = GetActiveAnalysisView() ? activeVideo() : nullptr)
        video->OnSelectZoomRegion();
}

void CSpreadsheetAnalysisPanel::OnAcceptTemplate()
{
    if (CAnalysisView* view = GetActiveAnalysisView()) {
        readPanelControls(view);
        view->analysis()->AcceptTemplate();
        updatePanelControls(view);
        redrawVideo(view);
    }
}

void CSpreadsheetAnalysisPanel::OnShowTemplate()
{
    CAnalysisView* view = GetActiveAnalysisView();
    CAVIView* video = view ? view->video() : nullptr;
    if (!video)
        return;
    const SheetAnalysis& a = *view->analysis();
    const CAnalysisData& d = a.data();
    const int j = a.currentFeature - 1;
    // A negative region means the current feature has no template, so nothing is shown.
    const int r = d.currentRegion(j);
    if (r < 0)
        return;
    // The region is stored by edges, so a rect from left 10 to right 50 is 40 wide.
    const RegionRect t = d.region(j, r);
    // A feature past the end of a parameter list gets default-constructed parameters.
    const auto lut = [j](const std::vector<CBasicLutParams>& all) {
        return size_t(j) < all.size() ? all[size_t(j)] : CBasicLutParams{};
    };
    video->ShowStoredRegion(r, QRect(t.left, t.top, t.right - t.left, t.bottom - t.top), d.regionLut(j, r),
                            d.regionLutParam1(j, r), lut(d.lutParamsA()), lut(d.lutParamsB()));
}

void CSpreadsheetAnalysisPanel::OnDeleteTemplate()
{
    if (CAnalysisView* view = GetActiveAnalysisView()) {
        CAnalysisData& d = view->analysis()->data();
        // Only the current feature's current region goes, and the current regions are then checked
        // again.
        d.ClearCurrentRegion(view->analysis()->currentFeature - 1);
        d.ValidateCurrentRegions();
    }
}

void CSpreadsheetAnalysisPanel::OnTrackAll(bool all)
{
    // The checkbox reads All, so unchecked means only the current feature is tracked.
    if (CAnalysisView* view = GetActiveAnalysisView())
        view->analysis()->data().trackCurrentFeatureOnly = !all;
}

void CSpreadsheetAnalysisPanel::OnTrack()
{
    CAnalysisView* view = GetActiveAnalysisView();
    if (!view)
        return;
    // The same button starts a run or aborts it. UpdateControls then resets its caption and
    // enables.
    if (view->IsTracking())
        view->AbortTracking();
    else
        view->StartAutoTracking();
    UpdateControls();
}

void CSpreadsheetAnalysisPanel::OnAbortTracking()
{
    if (CAnalysisView* view = GetActiveAnalysisView())
        view->AbortTracking();
}

void CSpreadsheetAnalysisPanel::updatePanelControls(CAnalysisView* view)
{
    if (!view || !view->analysis())
        return;
    SheetAnalysis& a = *view->analysis();
    if (auto* c = fw::control<QComboBox>(this, IDC_FEATURES))
        c->setCurrentIndex(a.data().featureCount() - 1);
    if (auto* e = fw::control<QLineEdit>(this, IDC_FEATURE))
        e->setText(QString::number(a.currentFeature));
    if (auto* b = fw::control<QPushButton>(this, IDC_ENABLE))
        b->setText(a.trackingEnabled ? QStringLiteral("Disable") : QStringLiteral("Enable"));
    if (auto* c = fw::control<QComboBox>(this, IDC_SHOW))
        c->setCurrentIndex(std::clamp(a.data().showSelection, 0, c->count() - 1));
}

void CSpreadsheetAnalysisPanel::redrawVideo(CAnalysisView* view)
{
    if (CAVIView* video = view ? view->video() : nullptr)
        video->RedrawFrame();
}

void CSpreadsheetAnalysisPanel::readPanelControls(CAnalysisView* view)
{
    // Callers must pass a view with an analysis; unlike ReadBackAnalysis, this method does not
    // check.
    SheetAnalysis& a = *view->analysis();
    // Only a Calibrate Scene dialog the user has seen holds a distance and units: one made here
    // would give back its empty fields (0, feet) over the retained calibration.
    if (view->hasSceneDialog())
        view->sceneDialog()->readFields();
    if (auto* c = fw::control<QComboBox>(this, IDC_FEATURES))
        a.data().setFeatureCount(c->currentIndex() + 1);
    if (auto* e = fw::control<QLineEdit>(this, IDC_FEATURE))
        a.currentFeature = std::clamp(e->text().toInt(), 1, a.data().featureCount());
}

void CSpreadsheetAnalysisPanel::ReadBackAnalysis(CAnalysisView* view)
{
    // Unlike readPanelControls, this can run while the page has no window, so it checks first.
    if (!view || !view->analysis() || !windowExists())
        return;
    // A dialog made here would only give back what the data holds.
    if (view->hasSceneDialog())
        view->sceneDialog()->readFields();
    SheetAnalysis& a = *view->analysis();
    // An index of -1 would set zero features, so the count is only read while an item is selected.
    if (auto* c = fw::control<QComboBox>(this, IDC_FEATURES); c && c->currentIndex() >= 0)
        a.data().setFeatureCount(c->currentIndex() + 1);
    if (auto* e = fw::control<QLineEdit>(this, IDC_FEATURE))
        a.currentFeature = std::clamp(e->text().toInt(), 1, a.data().featureCount());
}

void CSpreadsheetAnalysisPanel::UpdateControls()
{
    CAVIView* video = activeVideo();
    CAnalysisView* view = GetActiveAnalysisView();
    SheetPanelInputs in;
    in.analysis = view != nullptr;
    // noAnalysis needs an active video without an analysis; with no video both flags stay false.
    in.noAnalysis = video && !view;
    in.videoWithAnalysis = view != nullptr;
    if (view) {
        const CAnalysisData& d = view->analysis()->data();
        in.tracking = view->analysis()->trackingEnabled;
        in.autoTracking = view->IsTracking();
        in.points = d.hasPoints();
        in.regionFrame = d.currentRegion(view->analysis()->currentFeature - 1);
        in.hasRegions = d.hasRegionsByte();
        QRect zoom;
        // GetZoomRegion's result tells whether the video has a magnifier; the rect itself is not
        // used.
        in.zoom = video && video->GetZoomRegion(zoom);
    } else if (video) {
        // Without an analysis, the Reload flag depends on whether the video's own data has points.
        const VideoSheet* sheet = VideoSheet::of(video);
        in.points = sheet && const_cast<VideoSheet*>(sheet)->analysisData().hasPoints();
    }
    const SheetPanelEnables out = SheetPanelControlStates(in);
    for (const auto& [id, on] : out.enabled)
        if (QWidget* w = fw::control(this, id))
            w->setEnabled(on);
    if (auto* b = fw::control<QPushButton>(this, IDC_TRACK))
        b->setText(out.trackIsAbort ? QStringLiteral("Abort") : QStringLiteral("Track..."));
    // The checkbox only follows the data while there is an analysis; otherwise it keeps its state.
    if (auto* c = fw::control<QCheckBox>(this, IDC_ALL); c && view)
        c->setChecked(!view->analysis()->data().trackCurrentFeatureOnly);
    if (view)
        updatePanelControls(view);
    showReticle(video);
}

void CSpreadsheetAnalysisPanel::showReticle(CAVIView* video)
{
    // The fields follow the reticle once the sheet's header has given the video its calibration;
    // before that there is no origin to read from, and a reading from (0, 0) would pass for one.
    VideoSheet* sheet = VideoSheet::of(video);
    const ReticleReadout r = sheet && sheet->analysisDisplay() ? ReadReticle(sheet->analysisData(), sheet->pick(), sheet->imageHeight()) : ReticleReadout{};
    for (const auto& [id, text] : {std::pair{int(IDC_ORIGIN_PIXELS), &r.originPixels}, {int(IDC_ORIGIN_UNITS), &r.originUnits},
                                   {int(IDC_CORNER_PIXELS), &r.cornerPixels}, {int(IDC_CORNER_UNITS), &r.cornerUnits}})
        if (auto* e = fw::control<QLineEdit>(this, id); e && e->text() != *text)
            e->setText(*text);
}
