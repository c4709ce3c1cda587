#include "externaldata/analog/DataSheet.h"

#include "platform/widgets/FileDialogs.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataGraphs.h"
#include "externaldata/analog/LongWork.h"
#include "externaldata/analog/SheetLayout.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/workbook/SheetPrint.h"
#include "platform/workbook/WorkbookTableModel.h"
#include "video/AVIDoc.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QVBoxLayout>

// ---- document ----

CTavroDataDoc::CTavroDataDoc(QObject* parent) : wb::WorkbookDocument(QStringLiteral("the data sheet"), parent) {}

bool CTavroDataDoc::saveModified()
{
    const bool ask = m_frame && m_frame->systemOption(SystemOption::PromptBeforeClose) != 0;
    if (!ask || views().isEmpty())
        return true;
    switch (fw::prompt().askYesNoCancel(QStringLiteral("Save data before closing?"), QStringLiteral("Tavro"))) {
    case fw::Answer::Cancel: return false;
    case fw::Answer::Yes: {
        auto* v = qobject_cast<CTavroDataView*>(views().first());
        return v && v->OnSaveDataSheetAs();
    }
    default: return true;
    }
}

void CTavroDataDoc::proposePath(const QString& path)
{
    setPathName(path, false);
    m_pathProposed = true;
}

void CTavroDataDoc::onCloseDocument()
{
    for (fw::View* v : views())
        if (auto* data = qobject_cast<CTavroDataView*>(v))
            data->setVideo(nullptr);
    wb::WorkbookDocument::onCloseDocument();
}

// ---- view ----

QString ChooseDataSheetSavePath(const QString& suggested)
{
    // A name typed without its extension is the workbook's file, the one File Open takes back.
    return ChooseSavePath(QApplication::activeWindow(), QStringLiteral("Save Data Sheet"), QStringLiteral("xlsx"),
                          QStringLiteral("Excel File (*.xlsx);;All Files (*)"), suggested);
}

CTavroDataView::CTavroDataView(FrameLink* frame, std::function<QString(const QString& suggested)> chooseSavePath,
                               QWidget* parent)
    : fw::View(parent), chooseSavePath(std::move(chooseSavePath)), m_frame(frame), m_table(new QTableView(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_table);
    onCommand(ID_SAVE_DATA, [this] { OnSaveDataSheet(); });
    onCommand(ID_SAVE_DATA_AS, [this] { OnSaveDataSheetAs(); });
    onCommand(fw::ViewPrinting::ID_FILE_PRINT, [this] { m_printing.print(); });
    onCommand(fw::ViewPrinting::ID_FILE_PRINT_DIRECT, [this] { m_printing.printDirect(); });
    onCommand(fw::ViewPrinting::ID_FILE_PRINT_PREVIEW, [this] { m_printing.printPreview(); });
}

CTavroDataView::~CTavroDataView() = default;

CTavroDataDoc* CTavroDataView::GetDocument() const { return qobject_cast<CTavroDataDoc*>(document()); }

void CTavroDataView::onInitialUpdate()
{
    fw::View::onInitialUpdate();
    if (CTavroDataDoc* doc = GetDocument(); doc && !m_table->model()) {
        doc->setFrameLink(m_frame);
        m_table->setModel(new wb::WorkbookTableModel(&doc->workbook(), m_table));
    }
}

void CTavroDataView::setVideo(PlaybackViewLink* video) { m_video = video; }

PlaybackViewLink* CTavroDataView::video() const { return m_video; }

CChannelData* CTavroDataView::videoData() const
{
    PlaybackViewLink* v = video();
    return v ? dynamic_cast<CChannelData*>(v->channelData()) : nullptr;
}

void CTavroDataView::activateVideoWindow()
{
    auto* view = dynamic_cast<fw::View*>(video());
    fw::ChildFrame* child = view ? view->parentFrame() : nullptr;
    if (QMdiSubWindow* sub = child ? child->subWindow() : nullptr; sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

namespace {

// The file name of the video's document; its title without one.
QString videoName(PlaybackViewLink& video)
{
    auto* view = dynamic_cast<fw::View*>(&video);
    const fw::Document* doc = view ? view->document() : nullptr;
    if (!doc)
        return QString();
    return doc->pathName().isEmpty() ? doc->title() : QFileInfo(doc->pathName()).fileName();
}

} // namespace

bool CTavroDataView::AssociateVideo()
{
    CTavroDataDoc* doc = GetDocument();
    if (!doc || !m_frame)
        return false;
    if (!video()) {
        // "RunData.xlsx" belongs to "Run.avi" beside it.
        QString name = QFileInfo(doc->title()).completeBaseName();
        if (name.endsWith(QLatin1String("Data")))
            name = name.chopped(4).trimmed();
        const QString folder = doc->pathName().isEmpty() ? QDir::currentPath() : QFileInfo(doc->pathName()).absolutePath();
        const QString avi = QDir(folder).filePath(name + QStringLiteral(".avi"));
        if (name.isEmpty() || !QFileInfo::exists(avi)) {
            fw::prompt().warn(QStringLiteral("Cannot find associated AVI. Graphing//Playback disabled."),
                              QStringLiteral("Warning"));
            return false;
        }
        // The data comes from the sheet, not from the text file beside the video.
        const int autoLoad = m_frame->systemOption(SystemOption::AutoLoadData);
        m_frame->setSystemOption(SystemOption::AutoLoadData, 0);
        fw::Document* opened = m_frame->openDocumentFile(avi);
        m_frame->setSystemOption(SystemOption::AutoLoadData, autoLoad);
        setVideo(opened ? dynamic_cast<PlaybackViewLink*>(opened->views().value(0)) : nullptr);
        if (!video())
            return false;
    }
    PlaybackViewLink* v = video();
    CChannelData* data = videoData();
    if (!data)
        return false;
    datasheet::SheetVideo sheetVideo{v->frameCount(), v->zeroFrame(), v->zeroFrameKnown()};
    const int zeroBefore = sheetVideo.zeroFrame;
    // The sheet is read into data of its own first: a cancelled import, or a link the user
    // declines, leaves the video's data and zero frame as they were.
    CChannelData sheetData(data->frameLink());
    const wb::Sheet& sheet = datasheet::DataSheetOf(doc->workbook());
    const bool read = RunWithProgress(m_frame, QStringLiteral("Importing Data"), QStringLiteral("Importing Data. Please Wait..."),
                                      [&](const WorkStep& step) {
                                          return datasheet::ImportSheet(sheet, sheetData, sheetVideo, step);
                                      });
    if (!read)
        return false;
    const int spf = sheetData.m_scansPerFrame;
    // Asked only when the data are not this video's: a recording's last frame may hold fewer
    // scans than the others.
    if (!datasheet::ScansFitFrames(sheetData.m_totalScans, spf, v->frameCount())) {
        if (!fw::prompt().askYesNo(QString::fromLatin1(kTitlesDifferText) +
                                       QStringLiteral("\n\n") +
                                       QString::fromLatin1(kFramesDifferText)
                                           .arg(sheetData.m_totalScans)
                                           .arg(spf)
                                           .arg(spf > 0 ? (static_cast<long long>(sheetData.m_totalScans) + spf - 1) / spf : 0)
                                           .arg(videoName(*v))
                                           .arg(v->frameCount()),
                                   QStringLiteral("Warning"))) {
            setVideo(nullptr);
            return false;
        }
    }
    *data = sheetData;
    v->channelDataArrived();
    if (sheetVideo.zeroFrame != zeroBefore) {
        // The sheet's zero scan already belongs to the new zero frame: moving it must not shift it.
        const int zeroScan = data->m_zeroScan;
        v->SetZeroFrame(sheetVideo.zeroFrame);
        data->m_zeroScan = zeroScan;
        data->RefreshGraphWindows();
    }
    if (spf > 0)
        v->setRecordedRate(data->m_scanRate / spf);
    activateVideoWindow();
    return true;
}

bool CTavroDataView::ExportSheet()
{
    CTavroDataDoc* doc = GetDocument();
    CChannelData* data = videoData();
    if (!doc || !data || data->m_totalScans > datasheet::kMaxScans)
        return false;
    const bool scaled = m_frame && m_frame->scaleDataUsingUnits();
    wb::Sheet& sheet = *doc->workbook().activeSheet();
    datasheet::ExportSheetHeader(sheet, *data, doc->title(), scaled);
    return RunWithProgress(m_frame, QStringLiteral("Data Sheet"), QStringLiteral("Exporting data"),
                           [&](const WorkStep& step) { return datasheet::ExportSheetScans(sheet, *data, scaled, step); });
}

bool CTavroDataView::saveTo(const QString& path, bool askedAbout)
{
    CTavroDataDoc* doc = GetDocument();
    if (!doc)
        return false;
    // The file written is asked about when it is there and is not the sheet's own: a name only
    // proposed beside the video (it may hold an earlier export, edited since), or the .xlsx a
    // sheet read from an .xls is written as.
    const QString target = wb::Workbook::savePathFor(path);
    const bool own = target == path && (askedAbout || !doc->pathProposed());
    if (!own && QFileInfo::exists(target)
        && !fw::prompt().askYesNo(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target),
                                  QStringLiteral("Save Data")))
        return false;
    if (!doc->onSaveDocument(path))
        return false;
    doc->setPathProposed(false);
    if (m_frame)
        m_frame->addRecentFile(doc->pathName());
    return true;
}

bool CTavroDataView::OnSaveDataSheetAs()
{
    CTavroDataDoc* doc = GetDocument();
    if (!doc)
        return false;
    // The dialog asked about the name chosen. A sheet named beside its video proposes that file, so
    // the dialog starts in the video's folder.
    const QString path = chooseSavePath(doc->pathName().isEmpty() ? doc->title() : doc->pathName());
    return !path.isEmpty() && saveTo(path, true);
}

bool CTavroDataView::OnSaveDataSheet()
{
    CTavroDataDoc* doc = GetDocument();
    if (!doc)
        return false;
    if (doc->pathName().isEmpty())
        return OnSaveDataSheetAs();
    return saveTo(doc->pathName(), false);
}

fw::PageSource::Result CTavroDataView::printPages(fw::PrintJob& job)
{
    CTavroDataDoc* doc = GetDocument();
    if (!doc)
        return Result::Failed;
    const wb::Sheet& sheet = *doc->workbook().activeSheet();
    bool cancelled = false;
    const bool printed = RunWithProgress(m_frame, QStringLiteral("Printing"), doc->title(), [&](const WorkStep& step) {
        return wb::PrintSheet(sheet, job, step, &cancelled);
    });
    return printed ? Result::Printed : cancelled ? Result::Cancelled : Result::Failed;
}

CTavroDataView* OpenDataSheetForVideo(FrameLink& frame, PlaybackViewLink& video)
{
    auto* videoView = dynamic_cast<fw::View*>(&video);
    auto* avi = videoView ? qobject_cast<CAVIDoc*>(videoView->document()) : nullptr;
    if (!dynamic_cast<CChannelData*>(video.channelData()))
        return nullptr;
    fw::Document* doc = frame.openNewDocument(CTavroDataDoc::kTemplateId);
    auto* view = doc ? qobject_cast<CTavroDataView*>(doc->views().value(0)) : nullptr;
    if (!view)
        return nullptr;
    // "Run.avi" gives "RunData", the name the sheet is found back by; beside a video file the
    // sheet's file is named for it, so Save Data saves there without asking.
    const QString title = QFileInfo(avi ? avi->GetBaseTitle() : QString()).completeBaseName() + QStringLiteral("Data");
    if (avi && !avi->pathName().isEmpty()) {
        const QFileInfo video(avi->pathName());
        if (auto* dataDoc = qobject_cast<CTavroDataDoc*>(doc))
            dataDoc->proposePath(video.dir().filePath(video.completeBaseName() + QStringLiteral("Data.xlsx")));
    }
    doc->setTitle(title);
    view->setVideo(&video);
    // A cancelled export makes no sheet: a half-filled one says more scans than it holds.
    if (!view->ExportSheet()) {
        doc->onCloseDocument();
        return nullptr;
    }
    return view;
}

fw::Document* OpenDataSheetFile(FrameLink& frame, const QString& path)
{
    fw::Document* doc = frame.openNewDocument(CTavroDataDoc::kTemplateId);
    auto* view = doc ? qobject_cast<CTavroDataView*>(doc->views().value(0)) : nullptr;
    if (!view || !doc->openOrClose(path))
        return nullptr;
    // The sheet read into its video opens a graph of that data.
    if (view->AssociateVideo())
        if (PlaybackViewLink* video = view->video())
            OpenGraphWindow(frame, *video, QFileInfo(path).fileName() + QStringLiteral(" Data View"));
    return doc;
}
