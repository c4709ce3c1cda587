#include "externaldata/analog/DataGraphs.h"

#include "analysis/GraphWindow.h"
#include "analysis/PlotArea.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "externaldata/analog/LongWork.h"
#include "externaldata/analog/TextDataFile.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "video/AVIDoc.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString baseTitleOf(PlaybackViewLink& video)
{
    auto* view = dynamic_cast<fw::View*>(&video);
    fw::Document* doc = view ? view->document() : nullptr;
    if (auto* avi = qobject_cast<CAVIDoc*>(doc))
        return avi->GetBaseTitle();
    return doc ? doc->title() : QString();
}

// A graph window titled text over the video's data.
CDataDisplayDlg* openTitledGraph(FrameLink& frame, PlaybackViewLink& video, const QString& text)
{
    auto* data = dynamic_cast<CChannelData*>(video.channelData());
    if (!data)
        return nullptr;
    fw::Document* doc = frame.openNewDocument(CGraphView::kTemplateId);
    auto* view = doc ? qobject_cast<CGraphView*>(doc->views().value(0)) : nullptr;
    if (!view)
        return nullptr;
    auto* dlg = new CDataDisplayDlg(data, &video, &frame, RunGraphConfig);
    view->setHostedDialog(dlg);
    view->setFollowedVideo(&video);
    doc->setTitle(text);
    dlg->setTitle(text);
    view->RestorePlacement();
    return dlg;
}

} // namespace

CDataDisplayDlg* OpenGraphWindow(FrameLink& frame, PlaybackViewLink& video, const QString& title)
{
    return openTitledGraph(frame, video, title.isEmpty() ? baseTitleOf(video) : title + QStringLiteral(" - Graph"));
}

CDataDisplayDlg* ShowGraphWindow(FrameLink& frame, PlaybackViewLink& video, CDataDisplayDlg* graph,
                                 const QString& text)
{
    if (!graph)
        return openTitledGraph(frame, video, text);
    QWidget* top = graph->window();
    top->show();
    top->raise();
    top->activateWindow();
    return graph;
}

CDataDisplayDlg* OpenDataGraph(FrameLink& frame, PlaybackViewLink& video)
{
    QString title = baseTitleOf(video) + QStringLiteral(" Data View");
    if (video.linkedCameraPosition() >= 0)
        title += QStringLiteral(" [From Memory]");
    return OpenGraphWindow(frame, video, title);
}

CDataDisplayDlg* OnNewGraph(FrameLink& frame, PlaybackViewLink& video)
{
    auto* data = dynamic_cast<CChannelData*>(video.channelData());
    if (!data)
        return nullptr;
    // Without its plot the window still reads out the values under its cursor.
    PlotsAvailableOrSay();
    CNewGraphDlg ask(frame.frameWindow());
    ask.m_graphName = baseTitleOf(video) + QStringLiteral(" Data View");
    if (ask.exec() != QDialog::Accepted)
        return nullptr;
    // A new graph starts at scan 0 and takes the video there: the cursor the first graph had, and
    // the video's frame with it, come back.
    const int cursor = data->graphCursor();
    CDataDisplayDlg* graph = OpenGraphWindow(frame, video, ask.m_graphName);
    if (graph && cursor >= 0) {
        graph->SetCursorIndex(cursor);
        graph->SyncVideoToCursor();
    }
    return graph;
}

bool LoadDataForVideo(FrameLink& frame, const QString& path)
{
    const QFileInfo file(path);
    const QString avi = file.dir().filePath(file.completeBaseName() + QStringLiteral(".avi"));
    if (!QFileInfo::exists(avi)) {
        fw::prompt().warn(QString::fromLatin1(kNoVideoForDataText), QStringLiteral("Warning"));
        return false;
    }
    PlaybackViewLink* video = frame.activePlaybackView();
    auto* activeView = dynamic_cast<fw::View*>(video);
    const QString activePath = activeView && activeView->document() ? activeView->document()->pathName() : QString();
    if (!video || QFileInfo(activePath) != QFileInfo(avi)) {
        // This file's data is the one wanted, not the one the video would read beside it.
        const int autoLoad = frame.systemOption(SystemOption::AutoLoadData);
        frame.setSystemOption(SystemOption::AutoLoadData, 0);
        fw::Document* doc = frame.openDocumentFile(avi);
        frame.setSystemOption(SystemOption::AutoLoadData, autoLoad);
        video = doc ? dynamic_cast<PlaybackViewLink*>(doc->views().value(0)) : nullptr;
    }
    auto* data = video ? dynamic_cast<CChannelData*>(video->channelData()) : nullptr;
    if (!data)
        return false;
    // A cancelled or refused file leaves the video's data as it was. A file asked for by name that
    // gives nothing says so, unless its failed row has been named already.
    bool unsaid = false, cancelled = false;
    const bool read = RunWithProgress(
        &frame, QStringLiteral("Data File"), QStringLiteral("Importing Data. Please Wait..."),
        [&](const WorkStep& step) { return ReadChannelDataTextFile(path, *data, step, &unsaid); }, &cancelled);
    if (!read) {
        if (unsaid && !cancelled)
            fw::prompt().message(QString::fromLatin1(kUnreadableDataText).arg(path), QString::fromLatin1(kReadErrorCaption));
        return false;
    }
    video->channelDataArrived();
    data->RefreshGraphWindows();
    OpenGraphWindow(frame, *video, file.completeBaseName());
    return true;
}
