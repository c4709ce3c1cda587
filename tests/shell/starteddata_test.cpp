// The analog data of the bundled sample in the program as it ships: its .au2 opened from File Open
// loads into the video and opens a graph; the Data page shows it; a click on the graph moves the
// video and playback moves the cursor; Configure and New Graph; the data sheet exported, saved,
// closed and opened again reads back into the video; the sheet printed, printed direct and previewed.
#include "analysis/GraphWindow.h"
#include "analysis/PixelDialogs.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "externaldata/analog/DataPanel.h"
#include "externaldata/analog/DataSheet.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/workbook/Workbook.h"
#include "shell/ControlPanelBar.h"
#include "shell/ResourceIds.h"
#include "shell/ModalAnswerer.h"
#include "shell/ProcessingDlg.h"
#include "shell/StartedAppTest.h"
#include "common/DrawnPlot.h"
#include "common/PdfCheck.h"
#include "core/ColorListCtrl.h"
#include "video/AVIView.h"
#include "video/FormatSettingsDlg.h"
#include "video/PlayPanel.h"
#include "video/StampingSettings.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace {

class StartedDataTest : public StartedAppTest {
protected:
    StartedDataTest() { withSubsystems = true; }

    void idle()
    {
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
    }
    static QAction* menuItem(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    CDataDisplayDlg* activeGraph() const
    {
        auto* view = qobject_cast<CGraphView*>(frame->activeView());
        return view ? qobject_cast<CDataDisplayDlg*>(view->hostedDialog()) : nullptr;
    }
    // The sample, then its data file in the test folder; the video opened (before the data file
    // lies beside it, so it reads none itself), then the data file.
    CAVIView* openSampleWithData()
    {
        CAVIView* video = openSample();
        if (!video || !QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")))
            return nullptr;
        app->OpenDocumentFile(dir.file("sample.au2"));
        QApplication::processEvents();
        return video;
    }
};

} // namespace

TEST_F(StartedDataTest, TheDataFileLoadsIntoTheVideoAndItsGraphFollowsTheVideo)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data);
    ASSERT_GT(data->m_totalScans, 0);
    ASSERT_GT(data->m_scansPerFrame, 0);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();
    CDataDisplayDlg* graph = activeGraph();
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->title(), "sample - Graph");
    EXPECT_GT(graph->plot()->graphCount(), 1);
    // Each channel is drawn in the colour chosen for it in the acquisition settings.
    StampingSettings& format = frame->formatSettings().settings();
    int plotted = 0;
    for (int s = 0; s < StampingSettings::kChannels && plotted < graph->plot()->graphCount(); ++s) {
        if (!data->m_channelPresent[size_t(s)])
            continue;
        const uint32_t c = format.channel(s).plotColor;
        EXPECT_EQ(drawnPlot(graph->plot())->graph(plotted++)->pen().color(),
                  QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff))) << s;
    }
    EXPECT_GT(plotted, 1);

    // The Data page of the video the graph follows.
    idle();
    auto* page = qobject_cast<CDataPanel*>(frame->controlPanel()->page(CControlPanelBar::PageData));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->field(CDataPanel::IDC_CHANNELS)->text(), QString::number(data->GetChannelCount()));
    EXPECT_EQ(page->channelList()->GetItemCount(), data->GetChannelCount());
    for (int id : {int(CDataPanel::IDC_BUTTON_A), int(CDataPanel::IDC_BUTTON_B)})
        page->findChild<QPushButton*>(fw::ctrlName(id))->click();  // no behaviour of their own

    // A click on the graph moves the video to the frame of that scan.
    const int scan = std::min(data->m_totalScans - 1, data->m_zeroScan + 3 * data->m_scansPerFrame + 1);
    std::vector<float> times;
    FillTimeAxis(*data, times);
    graph->onPlotClicked(times[size_t(scan)]);
    EXPECT_EQ(graph->GetCursorIndex(), scan);
    EXPECT_EQ(video->currentFrame(), std::clamp(data->frameOfScan(scan, video->zeroFrame()), 0, video->frameCount() - 1));
    // Playback moves the cursor to the frame shown.
    video->showFrame(1);
    EXPECT_EQ(graph->GetCursorFrame(), 1);
    EXPECT_EQ(video->GetGraphCursor(), graph->GetCursorIndex());

    // Configure, accepted as it stands; then New Graph from the Play page with its proposed title.
    ModalAnswerer accept;
    accept.handle = [](QDialog* d) { d->accept(); };
    graph->OnConfigure();
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    idle();
    auto* play = qobject_cast<CPlayPanel*>(frame->controlPanel()->page(CControlPanelBar::PagePlay));
    ASSERT_TRUE(play);
    // The page shows the data's scan rate as its recorded data rate.
    video->UpdatePlayControls();
    EXPECT_EQ(play->findChild<QLineEdit*>(fw::ctrlName(CPlayPanel::IDC_DATA_RATE))->text(),
              QString::number(data->m_scanRate));
    EXPECT_GT(data->m_scanRate, 0);
    play->findChild<QPushButton*>(fw::ctrlName(CPlayPanel::IDC_GRAPH_BUTTON))->click();
    QApplication::processEvents();
    EXPECT_EQ(accept.titles, QStringList({"Graph Configuration", "Create New Graph"}));
    CDataDisplayDlg* second = activeGraph();
    ASSERT_TRUE(second && second != graph);
    EXPECT_EQ(second->title(), "sample.avi Data View - Graph");
    EXPECT_EQ(second->GetCursorIndex(), graph->GetCursorIndex());
    EXPECT_EQ(data->graphs().size(), 2u);

    // The video closes: its graphs go with it.
    QPointer<CDataDisplayDlg> left = second;
    video->parentFrame()->subWindow()->close();
    for (int turn = 0; turn < 3; ++turn) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(left);
}

// The video's data read anew while the page shows it (the sample's channels, then one at 2000 Hz):
// the page lists the new channel at the new rate and the chosen channel's fields go with the old data.
TEST_F(StartedDataTest, TheDataPageFollowsTheVideosDataWhenTheyAreReplaced)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    idle();
    auto* page = qobject_cast<CDataPanel*>(frame->controlPanel()->page(CControlPanelBar::PageData));
    ASSERT_TRUE(page);
    ASSERT_GT(page->channelList()->GetItemCount(), 1);
    page->channelList()->SelectSingleItem(0);
    idle();
    ASSERT_FALSE(page->field(CDataPanel::IDC_CHANNEL)->text().isEmpty());

    QByteArray text = "Scan Rate:  2000\r\nScans Per Frame:  2\r\nTotal Scans:  120\r\nZP: 0 \t TP: 0 \r\n"
                      "Number of Channels:  1\r\nScaled:  No\r\nScale Factor:     \t2.5\t\r\n"
                      "Offset:           \t0.0\t\r\nLabel:            \tMic\t\r\nUnits:            \tPa\t\r\n"
                      "Index      Time   \tCh.05  \t\r\n";
    for (int i = 0; i < 120; ++i)
        text += QByteArray::number(i) + "\t" + QByteArray::number(i / 2000.0, 'f', 7) + "\t0.5\t\r\n";
    writeAll(dir.file("sample.au2"), text);
    app->OpenDocumentFile(dir.file("sample.au2"));
    QApplication::processEvents();
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    ASSERT_EQ(video->channelData()->channelCount(), 1) << rec.texts().join("; ").toStdString();
    idle();
    EXPECT_EQ(page->field(CDataPanel::IDC_CHANNELS)->text(), "1");
    EXPECT_EQ(page->field(CDataPanel::IDC_RATE)->text(), "2.000000");
    ASSERT_EQ(page->channelList()->GetItemCount(), 1);
    EXPECT_EQ(page->channelList()->GetItemText(0, 0), "5");
    EXPECT_EQ(page->channelList()->GetItemText(0, 1), "Mic");
    EXPECT_EQ(page->channelList()->GetItemText(0, 3), "Pa");
    EXPECT_EQ(page->field(CDataPanel::IDC_CHANNEL)->text(), "");
    EXPECT_EQ(page->field(CDataPanel::IDC_LABEL)->text(), "");
}

TEST_F(StartedDataTest, TheDataSheetSavesAndReadsBackIntoItsVideo)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data && data->m_totalScans > 0);
    const CChannelData before = *data;

    CTavroDataView* sheet = OpenDataSheetForVideo(*frame, *video);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->GetDocument()->title(), "sampleData");
    wb::Sheet& cells = *sheet->GetDocument()->workbook().activeSheet();
    EXPECT_EQ(cells.cell(u"B4").number(), data->m_totalScans);
    EXPECT_EQ(sheet->table()->model()->data(sheet->table()->model()->index(3, 1)).toString(),
              QString::number(data->m_totalScans));
    // The sheet's window brings its File menu with its two saves, which the sheet carries out.
    QMenu* fileMenu = frame->menuBar()->actions().value(0)->menu();
    ASSERT_TRUE(fileMenu);
    const auto fileItem = [&](const QString& text) { return menuItem(fileMenu, text); };
    QAction* saveData = fileItem(QStringLiteral("Save Data"));
    QAction* saveAs = fileItem(QStringLiteral("Save &Spreadsheet as..."));
    ASSERT_TRUE(saveData && saveAs);
    frame->updateMenu(fileMenu);
    EXPECT_TRUE(saveData->isEnabled() && saveAs->isEnabled());
    // Made from the video's data, the sheet is named beside the video: Save Data writes there
    // without asking.
    EXPECT_EQ(QFileInfo(sheet->GetDocument()->pathName()), QFileInfo(dir.file("sampleData.xlsx")));
    bool asked = false;
    sheet->chooseSavePath = [&](const QString&) {
        asked = true;
        return QString();
    };
    saveData->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(asked);
    ASSERT_TRUE(QFile::exists(dir.file("sampleData.xlsx")));
    sheet->chooseSavePath = [&](const QString&) { return dir.file("copyData.xlsx"); };
    saveAs->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(QFile::exists(dir.file("copyData.xlsx")));
    EXPECT_EQ(sheet->GetDocument()->pathName(), dir.file("copyData.xlsx"));
    // A video's File menu has neither.
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    QApplication::processEvents();
    for (QAction* a : frame->menuBar()->actions().value(0)->menu()->actions())
        EXPECT_NE(a->text(), QStringLiteral("Save Data"));
    frame->mdiArea()->setActiveSubWindow(sheet->parentFrame()->subWindow());
    QApplication::processEvents();
    // "Prompt Before Close" is on as the program starts: the close asks; No closes.
    rec.script(fw::Answer::No);
    sheet->parentFrame()->close();
    QApplication::processEvents();
    EXPECT_EQ(rec.texts(), QStringList{"Save data before closing?"});
    rec.clear();

    // Opened from File Open: the sheet opens its video beside it, without the video's own data
    // file, and reads into that video's data.
    data->Reset();
    fw::Document* doc = app->OpenDocumentFile(dir.file("sampleData.xlsx"));
    QApplication::processEvents();
    ASSERT_TRUE(doc);
    auto* reopened = qobject_cast<CTavroDataView*>(doc->views().value(0));
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(reopened->video());
    auto* back = dynamic_cast<CChannelData*>(reopened->video()->channelData());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_totalScans, before.m_totalScans);
    EXPECT_EQ(back->m_channelPresent, before.m_channelPresent) << "the sample's slots start at 0";
    ASSERT_EQ(back->m_channelArrays.size(), before.m_channelArrays.size());
    for (size_t j = 0; j < before.m_channelArrays.size(); ++j)
        for (size_t i = 0; i < before.m_channelArrays[j].size(); i += 37)
            EXPECT_NEAR(back->m_channelArrays[j][i], before.m_channelArrays[j][i], 1e-4);
    EXPECT_EQ(back->m_zeroScan, before.m_zeroScan);
    // The data read in opens a graph of its own.
    CDataDisplayDlg* graph = activeGraph();
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->title(), "sampleData.xlsx Data View - Graph");
    auto* graphView = qobject_cast<CGraphView*>(frame->activeView());
    ASSERT_TRUE(graphView);
    EXPECT_EQ(graphView->followedVideo(), reopened->video());
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();

    // Named for no video beside it, the sheet opens alone and says why it has no graph.
    ASSERT_TRUE(QFile::copy(dir.file("sampleData.xlsx"), dir.file("loneData.xlsx")));
    fw::Document* lone = app->OpenDocumentFile(dir.file("loneData.xlsx"));
    QApplication::processEvents();
    EXPECT_TRUE(lone);
    EXPECT_EQ(rec.texts(), QStringList{"Cannot find associated AVI. Graphing//Playback disabled."});
    EXPECT_EQ(rec.calls().at(0).caption, QStringLiteral("Warning"));
}

TEST_F(StartedDataTest, ASheetWhoseScansDoNotFitTheVideoIsLinkedOnlyOnYes)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    CTavroDataView* sheet = OpenDataSheetForVideo(*frame, *video);
    ASSERT_TRUE(sheet);
    // Ten scans fewer: one frame short of the video.
    sheet->GetDocument()->workbook().activeSheet()->setNumber(u"B4", video->channelData()->totalScans() - 10);
    // Save As proposes the sheet's file beside its video.
    QString proposed;
    sheet->chooseSavePath = [&](const QString& suggested) { return proposed = suggested; };
    ASSERT_TRUE(sheet->OnSaveDataSheetAs());
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(video->videoFilePath()).absolutePath());
    // With "Prompt Before Close" off the close asks nothing.
    frame->setSystemOption(SystemOption::PromptBeforeClose, 0);
    sheet->parentFrame()->close();
    QApplication::processEvents();
    EXPECT_TRUE(rec.calls().empty());

    // The video stays open with its own data: No leaves that data as it was, Yes takes the sheet's.
    const int scans = video->channelData()->totalScans();
    for (fw::Answer answer : {fw::Answer::No, fw::Answer::Yes}) {
        rec.clear();
        rec.script(answer);
        fw::Document* doc = app->OpenDocumentFile(dir.file("sampleData.xlsx"));
        QApplication::processEvents();
        ASSERT_TRUE(doc);
        // The question says what differs.
        EXPECT_EQ(rec.texts(), QStringList{"Data and AVI titles do not match. Associate anyway?\n\nThe sheet's 590 scans at "
                                           "10 scans per frame cover 59 frames; sample.avi has 60 frames."});
        auto* view = qobject_cast<CTavroDataView*>(doc->views().value(0));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->video() != nullptr, answer == fw::Answer::Yes);
        EXPECT_EQ(video->channelData()->totalScans(), answer == fw::Answer::Yes ? scans - 10 : scans);
    }
}

// A recording's own sheet, saved and opened again, reads back as it was exported: the video's zero
// frame, known from its configuration file, stays where it is, and the sheet's first index places
// the data (ZP 30: frame 20 reads scan 230). Data whose last frame is short of scans, as a recording
// timed by the card ends, are the video's: nothing is asked.
TEST_F(StartedDataTest, ARecordingsOwnSheetReadsBackWhereItWasWithoutAQuestion)
{
    frame->setSystemOption(SystemOption::AutoLoadData, 1);
    frame->setSystemOption(SystemOption::PromptBeforeClose, 0);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.cfg"), dir.file("sample.cfg")));
    // 59 frames of 10 scans and 3 scans of the 60th, the zero point at scan 30.
    QByteArray text = readAll(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"));
    text.replace("ZP: 0 ", "ZP: 30 ").replace("Total Scans:  600", "Total Scans:  593");
    text.truncate(text.indexOf("\n593 ") + 1);
    writeAll(dir.file("sample.au2"), text);
    CAVIView* video = openSample();
    ASSERT_TRUE(video);
    ASSERT_EQ(video->frameCount(), 60);
    ASSERT_EQ(video->zeroFrame(), 0);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data && data->m_totalScans == 593 && data->m_zeroScan == 30) << rec.texts().join("; ").toStdString();
    const float frame20 = data->sample(1, data->GetScanIndexForFrame(20, 0));
    ASSERT_EQ(data->GetScanIndexForFrame(20, 0), 230);

    CTavroDataView* sheet = OpenDataSheetForVideo(*frame, *video);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->OnSaveDataSheet());
    sheet->parentFrame()->close();
    QApplication::processEvents();
    data->Reset();
    rec.clear();
    fw::Document* doc = app->OpenDocumentFile(dir.file("sampleData.xlsx"));
    QApplication::processEvents();
    ASSERT_TRUE(doc);
    auto* reopened = qobject_cast<CTavroDataView*>(doc->views().value(0));
    ASSERT_TRUE(reopened && reopened->video() == video);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();
    EXPECT_EQ(video->zeroFrame(), 0);
    EXPECT_EQ(data->m_totalScans, 593);
    EXPECT_EQ(data->m_zeroScan, 30);
    EXPECT_EQ(data->GetScanIndexForFrame(20, video->zeroFrame()), 230);
    EXPECT_FLOAT_EQ(data->sample(1, data->GetScanIndexForFrame(20, video->zeroFrame())), frame20);
}

// Export to Spreadsheet cancelled under its progress window makes no sheet: a half-filled one would
// say more scans than it holds, and neither save nor read back as what it claims.
TEST_F(StartedDataTest, ACancelledExportLeavesNoSheet)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    QTimer::singleShot(0, frame, [this] {
        if (auto* dlg = frame->findChild<CProcessingDlg*>())
            fw::control<QPushButton>(dlg, 2)->click();
    });
    EXPECT_EQ(OpenDataSheetForVideo(*frame, *video), nullptr);
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
    for (fw::ChildFrame* child : frame->childFrames())
        EXPECT_FALSE(qobject_cast<CTavroDataView*>(child->activeView())) << "a sheet is left";
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();
}

// The name a new sheet is given beside its video may already hold a workbook, saved from an earlier
// export and edited since: Save Data asks before it replaces that file; once the sheet is saved
// there, it is the sheet's own file and Save Data asks no more.
TEST_F(StartedDataTest, SaveDataAsksBeforeReplacingAWorkbookTheSheetDidNotComeFrom)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    const QString path = dir.file("sampleData.xlsx");
    const QByteArray earlier = "an earlier workbook, edited since";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    CTavroDataView* sheet = OpenDataSheetForVideo(*frame, *video);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(QFileInfo(sheet->GetDocument()->pathName()), QFileInfo(path));
    const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path);
    const auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    rec.script(fw::Answer::No);
    EXPECT_FALSE(sheet->OnSaveDataSheet());
    EXPECT_EQ(rec.texts().join(" | ").toStdString(), question.toStdString());
    EXPECT_EQ(contents(), earlier);
    rec.clear();
    rec.script(fw::Answer::Yes);
    EXPECT_TRUE(sheet->OnSaveDataSheet());
    EXPECT_EQ(rec.texts().join(" | ").toStdString(), question.toStdString());
    EXPECT_NE(contents(), earlier);
    rec.clear();
    EXPECT_TRUE(sheet->OnSaveDataSheet());
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();

    // A sheet read from an .xls is written as the .xlsx beside it: one already there is not its own.
    const QString legacy = dir.file("otherData.xls"), written = dir.file("otherData.xlsx");
    writeAll(written, earlier);
    sheet->GetDocument()->setPathName(legacy, false);
    rec.clear();
    rec.script(fw::Answer::No);
    EXPECT_FALSE(sheet->OnSaveDataSheet());
    EXPECT_EQ(rec.texts().join(" | ").toStdString(),
              QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(written).toStdString());
    EXPECT_TRUE(readAll(written) == earlier) << "replaced unasked";
}

// A data file opened by hand that cannot be read says so once, naming the file, and the video keeps
// the data it had; a file whose rows fail says only which row; a good file with no video of its
// name beside it asks for that video.
TEST_F(StartedDataTest, ADataFileThatCannotBeReadIsSaidAndTheVideoKeepsItsData)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data && data->m_totalScans > 0);
    const int scans = data->m_totalScans;
    const QString notData = QStringLiteral("%1 could not be read as an analog data file.").arg(dir.file("sample.au2"));
    const struct {
        const char* name;
        QByteArray text;
        QStringList said;
    } cases[] = {
        {"sample.au2", "Some notes typed in an editor\r\n", {notData}},
        {"sample.au2", "Scan Rate:  1000\r\nScans Per Frame:  0\r\nTotal Scans:  4\r\n", {notData}},
        {"sample.au2", QByteArray(), {notData}},
        {"sample.au2",
         "Scan Rate:  1000\r\nScans Per Frame:  2\r\nTotal Scans:  4\r\nZP: 0 \t TP: 0 \r\nNumber of Channels:  1\r\n"
         "Scaled:  No\r\nScale Factor:     \t1.0\t\r\nOffset:           \t0.0\t\r\nLabel:            \tA\t\r\n"
         "Units:            \tV\t\r\nIndex      Time   \tCh.00  \t\r\n0\t0.0\t1.0\t\r\n1\t0.001\tx\t\r\n",
         {"Error reading scan 1"}},
        {"trial7.au2", readAll(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2")),
         {"Cannot find associated AVI. Please open an AVI to associate with data."}},
    };
    for (const auto& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        rec.clear();
        app->OpenDocumentFile(path);
        QApplication::processEvents();
        EXPECT_EQ(rec.texts().join(" | ").toStdString(), c.said.join(" | ").toStdString()) << c.text.left(40).toStdString();
        EXPECT_EQ(data->m_totalScans, scans);
        EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 2) << "the video and its graph, nothing more";
    }
}

TEST_F(StartedDataTest, TheDataSheetPrintsPrintsDirectAndPreviewsItsPages)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    CTavroDataView* sheet = OpenDataSheetForVideo(*frame, *video);
    ASSERT_TRUE(sheet);
    QApplication::processEvents();
    QMenu* fileMenu = frame->menuBar()->actions().value(0)->menu();
    ASSERT_TRUE(fileMenu);
    const auto fileItem = [&](const QString& text) { return menuItem(fileMenu, text); };
    QAction* print = fileItem(QStringLiteral("&Print..."));
    QAction* direct = fileItem(QStringLiteral("Print &Direct"));
    QAction* preview = fileItem(QStringLiteral("Print Pre&view"));
    ASSERT_TRUE(print && direct && preview);
    frame->updateMenu(fileMenu);
    EXPECT_TRUE(print->isEnabled() && direct->isEnabled() && preview->isEnabled());

    // The printer prints into a file here, so the pages can be read back.
    QString noPrinter;
    fw::Printer* made = sheet->printing().printer(&noPrinter);
    ASSERT_TRUE(made) << noPrinter.toStdString();
    QPrinter& printer = made->qtPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto printInto = [&](const QString& name) {
        printer.setOutputFileName(dir.file(name));
        return dir.file(name);
    };
    ModalAnswerer dialogs;

    // Print Direct asks nothing.
    const QString directPdf = printInto("direct.pdf");
    direct->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.titles.isEmpty()) << dialogs.titles.join("; ").toStdString();
    const int pages = PdfPageCount(directPdf);
    ASSERT_GE(pages, 1);
    if (PdfToolsInstalled()) {
        const QString first = PdfText(directPdf, 1, 1);
        for (const char* label : {"sampleData", "Scan Rate:", "Scans/Frame:", "Total Scans:", "Scan:", "Time:"})
            EXPECT_TRUE(first.contains(QLatin1String(label))) << label;
        const int totalScans = video->channelData()->totalScans();
        EXPECT_TRUE(first.contains(QString::number(totalScans)));
        // The last scan's row is printed too.
        const int lastScan = totalScans - 1 - dynamic_cast<CChannelData*>(video->channelData())->m_zeroScan;
        EXPECT_TRUE(PdfText(directPdf).contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(lastScan))));
    }

    // Print asks with the print dialog first: cancelled, nothing is printed; accepted, the pages.
    const QString cancelledPdf = printInto("cancelled.pdf");
    print->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(cancelledPdf));
    dialogs.handle = [](QDialog* d) { d->accept(); };
    const QString askedPdf = printInto("asked.pdf");
    print->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.titles.size(), 2);
    EXPECT_EQ(PdfPageCount(askedPdf), pages);

    // Print Preview shows the same pages.
    int previewPages = -1;
    dialogs.handle = [&](QDialog* d) {
        if (auto* pagesShown = d->findChild<QPrintPreviewWidget*>())
            previewPages = pagesShown->pageCount();
        d->reject();
    };
    preview->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.titles.size(), 3);
    EXPECT_EQ(previewPages, pages);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();
}

TEST_F(StartedDataTest, AClickOnTheGraphOfASyncedVideoMovesEverySyncedVideoWithinItsFrames)
{
    CAVIView* video = openSampleWithData();
    ASSERT_TRUE(video);
    CDataDisplayDlg* graph = activeGraph();
    ASSERT_TRUE(graph);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data && data->m_scansPerFrame > 0);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), dir.file("other.avi")));
    fw::Document* doc = app->OpenDocumentFile(dir.file("other.avi"));
    QApplication::processEvents();
    auto* other = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(other);
    const int last = other->frameCount() - 1;
    ASSERT_GE(last, 6);
    // The data's video synced at frame 1, the other one three frames before its end.
    video->showFrame(1);
    video->OnSyncPlayback();
    other->showFrame(last - 3);
    other->OnSyncPlayback();
    ASSERT_TRUE(video->isSynced() && other->isSynced());

    std::vector<float> times;
    FillTimeAxis(*data, times);
    auto clickFrame = [&](int frame) {
        const int scan = data->m_zeroScan + (frame - video->zeroFrame()) * data->m_scansPerFrame;
        ASSERT_GE(scan, 0);
        ASSERT_LT(scan, data->m_totalScans);
        graph->onPlotClicked(times[size_t(scan)]);
    };
    const struct {
        int clicked, other;
    } cases[] = {{3, last - 1}, {8, last}, {0, last - 4}};
    for (const auto& c : cases) {
        clickFrame(c.clicked);
        EXPECT_EQ(video->currentFrame(), c.clicked);
        EXPECT_EQ(other->currentFrame(), c.other) << "clicked at frame " << c.clicked;
    }
    // Synced again at its first frame: a target before that frame stays at frame 0.
    other->OnSyncPlayback();
    other->showFrame(0);
    other->OnSyncPlayback();
    clickFrame(3);
    EXPECT_EQ(other->currentFrame(), 2);
    clickFrame(0);
    EXPECT_EQ(other->currentFrame(), 0);
    // Out of step the other video stays where it is.
    other->OnSyncPlayback();
    clickFrame(4);
    EXPECT_EQ(other->currentFrame(), 0);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();
}

namespace {

// The program started where no data-acquisition board answers.
class StartedWithoutDataBoardTest : public StartedDataTest {
protected:
    void beforeStart(CTavroApp& program) override
    {
        namespace k = fw::keys::Acquisition;
        fw::Settings::tavro().writeString(k::Group, k::Backend, QStringLiteral("none"));
        StartedDataTest::beforeStart(program);
    }
};

} // namespace

TEST_F(StartedWithoutDataBoardTest, RecordingWithDataSwitchesItselfOffWhenNoBoardIsFound)
{
    CRecordOptions& options = frame->recordOptions();
    ASSERT_EQ(options.useTavro, 0);
    frame->commandAction(ids::ID_TOGGLE_DATA_RECORDING)->trigger();
    QApplication::processEvents();
    // Said once, and data acquisition stays off, stored so, until switched on again.
    EXPECT_EQ(rec.texts(), QStringList{QString::fromLatin1(kNoDaqHardwareText)});
    EXPECT_EQ(options.useTavro, 0);
    CRecordOptions stored;
    stored.LoadRecordingSettings();
    EXPECT_EQ(stored.useTavro, 0);
}
