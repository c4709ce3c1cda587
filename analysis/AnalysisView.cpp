#include "analysis/AnalysisView.h"

#include "analysis/CalibrateSceneDlg.h"
#include "analysis/VideoSheet.h"

#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/workbook/WorkbookTableModel.h"
#include "video/AVIView.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTableView>
#include <QVBoxLayout>

CAnalysisDoc::CAnalysisDoc(QObject* parent) : wb::WorkbookDocument(QStringLiteral("the analysis"), parent) {}

bool CAnalysisDoc::canCloseFrame(fw::ChildFrame* frame)
{
    if (isModified() && !views().isEmpty()) {
        switch (fw::prompt().askYesNoCancel(QStringLiteral("Save analysis before closing?"))) {
        case fw::Answer::Cancel: return false;
        case fw::Answer::Yes:
            if (auto* v = qobject_cast<CAnalysisView*>(views().first()); v && !v->SaveSpreadsheetAs())
                return false;
            break;
        default: break;
        }
        setModifiedFlag(false);
    }
    return fw::Document::canCloseFrame(frame);
}

CAnalysisView::CAnalysisView(FrameLink* frame, QWidget* parent)
    : fw::View(parent), m_frame(frame), m_table(new QTableView(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_table);
    m_retained.load(fw::Settings::tavro());
    chooseSavePath = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save Analysis Sheet"), suggested,
                                            QStringLiteral("Excel Workbook (*.xlsx);;All Files (*)"));
    };
}

CAnalysisView::~CAnalysisView() { detachVideo(); }

CAnalysisDoc* CAnalysisView::GetDocument() const { return qobject_cast<CAnalysisDoc*>(document()); }

void CAnalysisView::onInitialUpdate()
{
    fw::View::onInitialUpdate();
    if (CAnalysisDoc* doc = GetDocument(); doc && !m_table->model())
        m_table->setModel(new wb::WorkbookTableModel(&doc->workbook(), m_table));
    if (!m_sheetVideo && m_frame)
        attachVideo(dynamic_cast<CAVIView*>(m_frame->activePlaybackView()));
}

void CAnalysisView::attachVideo(CAVIView* video)
{
    VideoSheet* sheet = VideoSheet::of(video);
    CAnalysisDoc* doc = GetDocument();
    if (!sheet || !doc || sheet->analysisView())
        return;
    m_sheetVideo = sheet;
    sheet->setAnalysisView(this);
    m_analysis = std::make_unique<SheetAnalysis>(doc->workbook(), *sheet, m_retained);
    m_analysis->templateBook = doc->templateBook;
}

void CAnalysisView::detachVideo()
{
    if (m_sheetVideo && m_sheetVideo->analysisView() == this)
        m_sheetVideo->setAnalysisView(nullptr);
    m_sheetVideo = nullptr;
    m_analysis.reset();
}

CAVIView* CAnalysisView::video() const { return m_sheetVideo ? m_sheetVideo->view() : nullptr; }

PlaybackViewLink* CAnalysisView::followedVideo() const { return video(); }

CCalibrateSceneDlg* CAnalysisView::sceneDialog()
{
    if (!m_scene)
        m_scene = new CCalibrateSceneDlg(this, m_frame ? m_frame->frameWindow() : nullptr);
    return m_scene;
}

bool CAnalysisView::saveTo(const QString& path)
{
    CAnalysisDoc* doc = GetDocument();
    if (!doc || !doc->onSaveDocument(path))
        return false;
    if (m_frame)
        m_frame->addRecentFile(doc->pathName());
    return true;
}

bool CAnalysisView::SaveSpreadsheetAs()
{
    CAnalysisDoc* doc = GetDocument();
    if (!doc)
        return false;
    const QString path = chooseSavePath ? chooseSavePath(doc->title()) : QString();
    return !path.isEmpty() && saveTo(path);
}

bool CAnalysisView::SaveSpreadsheet()
{
    CAnalysisDoc* doc = GetDocument();
    if (!doc)
        return false;
    return doc->pathName().isEmpty() ? SaveSpreadsheetAs() : saveTo(doc->pathName());
}

bool CAnalysisView::save(const QString& path) { return saveTo(path); }

bool CAnalysisView::PopulateSheet()
{
    if (!m_analysis)
        return false;
    const bool shown = m_frame && m_frame->beginProcessing(QStringLiteral("Tracking"),
                                                           QStringLiteral("Populating Spreadsheet"));
    const bool done = m_analysis->PopulateSheet([&](int percent) { return !shown || m_frame->stepProcessing(percent); });
    if (shown)
        m_frame->endProcessing();
    return done;
}
