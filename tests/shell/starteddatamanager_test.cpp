// The Data Manager page over the sample's data in the started program: graphs made, listed,
// brought up and removed; the data exported and read back as an analog-data file and as a sheet;
// refusals without data.
#include "analysis/AnalysisView.h"
#include "analysis/GraphWindow.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/VideoSheet.h"
#include "core/RecordOptions.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "externaldata/analog/DataManagerPanel.h"
#include "externaldata/analog/DataSheet.h"
#include "externaldata/analog/SheetLayout.h"
#include "externaldata/analog/TextDataFile.h"
#include "platform/workbook/Workbook.h"
#include "video/BinaryDataFile.h"
#include "video/NotesDataSection.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/ControlPanelBar.h"
#include "shell/ModalAnswerer.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/NotesFormView.h"
#include "video/NotesRules.h"
#include "video/PlayPanel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

namespace {

// Fixture for the Data Manager tests: it starts the program with its subsystems, and its helpers
// refresh and fetch the Data Manager page, press that page's buttons, bring the first window
// forward and read whether a frame command is enabled.
class StartedDataManagerTest : public StartedAppTest {
protected:
    // Set in the constructor, so the flag is already in place when the base fixture prepares the
    // program for each test.
    StartedDataManagerTest() { withSubsystems = true; }
    // Marks the idle dispatcher dirty and runs it, so the control panel rebuilds its pages for the
    // window now active before the Data Manager page is fetched. Without this the page can still
    // show an earlier window's graphs. The cast gives null if that slot holds another page type.
    CDataManagerPanel* page()
    {
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
        return qobject_cast<CDataManagerPanel*>(frame->controlPanel()->page(CControlPanelBar::PageDataManager));
    }
    // Clicks the page's push button with this control id; the button's handler runs within the
    // click, so the caller can check its effects on the next line.
    void click(CDataManagerPanel* p, int id) { fw::control<QPushButton>(p, id)->click(); }
    void activateVideo()
    {
        // The first subwindow is the video opened first in these tests. Graphs and sheets take
        // focus when they open, so this brings the video back before anything that acts on the
        // active video.
        frame->mdiArea()->setActiveSubWindow(frame->mdiArea()->subWindowList().first());
        QApplication::processEvents();
    }
    bool enabled(int id)
    {
        QAction* action = frame->commandAction(id);
        // The frame's update handler runs first, so isEnabled reflects the window now active
        // rather than whatever state the action last had.
        frame->updateAction(action);
        return action->isEnabled();
    }
    // The main frame's commands on the active video's analog data.
    static constexpr int kOnData[] = {ids::ID_STAMP_DATA, ids::ID_EXPORT_DATA_SHEET, ids::ID_SAVE_DATA_TEXT,
                                      ids::ID_NEW_DATA_GRAPH};
};

} // namespace

TEST_F(StartedDataManagerTest, GraphsAndTheDataBothWays)
{
    // The video is opened without its .au2 beside it, so it starts with no analog data.
    CAVIView* video = openSample();
    ASSERT_TRUE(video);
    CDataManagerPanel* manager = page();
    ASSERT_TRUE(manager);
    // No data yet: both exports refuse.
    for (int id : {int(CDataManagerPanel::IDC_EXPORT_TEXT), int(CDataManagerPanel::IDC_EXPORT_SHEET)}) {
        // Cleared each time, so lastText is the message from this click alone.
        rec.clear();
        click(manager, id);
        EXPECT_EQ(rec.lastText(), "No data associated with this video.") << id;
    }
    // Without a spreadsheet program the sheet export says so, before it looks at the data.
    frame->systemConfig().SetExcelInstalled(false);
    // No data is loaded yet, so getting the Excel message here shows that the installation check
    // comes before the data check.
    rec.clear();
    click(manager, CDataManagerPanel::IDC_EXPORT_SHEET);
    EXPECT_EQ(rec.texts(), QStringList{"Feature requires installation of MS Excel"});
    frame->systemConfig().SetExcelInstalled(true);

    // The sample's data file imported.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    // Dialog stub: the "Save Data" title gets copy.au2, any other save dialog gets an empty path
    // (as if cancelled), and any open dialog gets the sample's data file.
    manager->chooseFile = [&](const QString& title, const QString&, bool save, const QString&) {
        return title == "Save Data" ? dir.file("copy.au2") : save ? QString() : dir.file("sample.au2");
    };
    rec.clear();
    click(manager, CDataManagerPanel::IDC_IMPORT_TEXT);
    // dynamic_cast gives null when no data was read; the assertion then prints whatever messages
    // the import showed.
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data && data->m_totalScans > 0) << rec.texts().join("; ").toStdString();
    activateVideo();
    auto* graphs = fw::control<QComboBox>(manager, CDataManagerPanel::IDC_GRAPHS);
    // The import opened one graph, and refreshing the page fills the combo from the data's graphs,
    // so the combo holds one entry.
    page();
    EXPECT_EQ(graphs->count(), 1);

    ModalAnswerer modal;
    // Every modal dialog is accepted as it stands and its title recorded, so the check below shows
    // that New Graph raised exactly one dialog.
    modal.handle = [](QDialog* d) { d->accept(); };
    click(manager, CDataManagerPanel::IDC_NEW_GRAPH);
    EXPECT_EQ(modal.titles, QStringList{"Create New Graph"});
    activateVideo();
    page();
    EXPECT_EQ(graphs->count(), 2);
    click(manager, CDataManagerPanel::IDC_ACTIVATE);
    // A graph whose window closed since the list was filled opens again under its title.
    auto* second = dynamic_cast<CDataDisplayDlg*>(data->graphs().back());
    ASSERT_TRUE(second);
    const QString title = second->title();
    graphs->setCurrentIndex(1);
    ASSERT_EQ(graphs->currentText(), title);
    auto* host = qobject_cast<CGraphView*>(second->parentWidget());
    ASSERT_TRUE(host && host->parentFrame() && host->parentFrame()->subWindow());
    // Closing the host subwindow and flushing deferred deletes destroys the graph, which drops it
    // from the data's list (2 to 1). The combo still shows its title, so Activate has to build the
    // graph again under that title.
    host->parentFrame()->subWindow()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(data->graphs().size(), 1u);
    click(manager, CDataManagerPanel::IDC_ACTIVATE);
    ASSERT_EQ(data->graphs().size(), 2u);
    EXPECT_EQ(dynamic_cast<CDataDisplayDlg*>(data->graphs().back())->title(), title);
    // Remove acts on the combo's current entry, the rebuilt graph; after a refresh only the first
    // graph is listed.
    click(manager, CDataManagerPanel::IDC_REMOVE);
    QApplication::processEvents();
    activateVideo();
    page();
    EXPECT_EQ(graphs->count(), 1);

    // Written out and read back the same.
    click(manager, CDataManagerPanel::IDC_EXPORT_TEXT);
    // A fresh object reads copy.au2, the stub's "Save Data" path. Every 97th sample of each
    // channel is compared, which keeps the check short while still spanning the whole file.
    CChannelData back;
    ASSERT_TRUE(back.readText(dir.file("copy.au2"), false));
    EXPECT_EQ(back.m_totalScans, data->m_totalScans);
    ASSERT_EQ(back.m_channelArrays.size(), data->m_channelArrays.size());
    for (size_t j = 0; j < back.m_channelArrays.size(); ++j)
        for (size_t s = 0; s < back.m_channelArrays[j].size(); s += 97)
            EXPECT_NEAR(back.m_channelArrays[j][s], data->m_channelArrays[j][s], 1e-6);
    // On a full disk the one message is the one that says so.
    app->emulatedFullDisk = true;
    rec.clear();
    click(manager, CDataManagerPanel::IDC_EXPORT_TEXT);
    EXPECT_EQ(rec.texts(), QStringList{"Insufficient Disk Space."});
    app->emulatedFullDisk = false;
    // The same when the disk fills while the video is saved with its data.
    struct FillingAsker : ChoiceAsker {
        CTavroApp* program = nullptr;
        // Called while Save As is running; turning the full disk on from here lets the video be
        // written while its companion .au2 fails, as the expected messages below show.
        std::optional<avi::AVICOMPRESSOPTIONS> askCompression(avi::PAVISTREAM s,
                                                              const avi::AVICOMPRESSOPTIONS& o) override
        {
            program->emulatedFullDisk = true;
            return ChoiceAsker::askCompression(s, o);
        }
    } filling;
    // An AVI save that also writes the data. The asker is removed and the full disk turned off
    // afterwards, so later steps save normally.
    filling.program = app.get();
    filling.choice.path = dir.file("withdata.avi");
    filling.choice.type = SaveFormat::Avi;
    filling.choice.saveData = true;
    video->GetDocument()->setSaveAsker(&filling);
    rec.clear();
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    QApplication::processEvents();
    video->GetDocument()->setSaveAsker(nullptr);
    app->emulatedFullDisk = false;
    EXPECT_TRUE(QFileInfo::exists(dir.file("withdata.avi")));
    // Two messages: the disk-space one, then a summary naming the written video and the companion
    // file that was not written, both in native separators.
    EXPECT_EQ(rec.texts(),
              QStringList({"Insufficient Disk Space.",
                           QStringLiteral("%1 was saved, but these files that go with it were not written:\n%2")
                               .arg(QDir::toNativeSeparators(dir.file("withdata.avi")),
                                    QDir::toNativeSeparators(dir.file("withdata.au2")))}));

    // The sheet: a data window over the video's data.
    const int windows = frame->mdiArea()->subWindowList().size();
    click(manager, CDataManagerPanel::IDC_EXPORT_SHEET);
    EXPECT_GT(frame->mdiArea()->subWindowList().size(), windows) << rec.texts().join("; ").toStdString();
    click(manager, CDataManagerPanel::IDC_IMPORT_SHEET);  // cancelled: nothing happens

    // More scans than a sheet's rows hold below its header: refused, nothing opened.
    activateVideo();
    // Same channels, but one scan more than the sheet's limit; the export must refuse before it
    // opens any window.
    data->setChannels(data->m_channelPresent, CDataManagerPanel::kMaxSheetScans + 1);
    const int before = frame->mdiArea()->subWindowList().size();
    click(manager, CDataManagerPanel::IDC_EXPORT_SHEET);
    EXPECT_EQ(rec.lastText(), "Number of scans exceeds limits of Excel.");
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), before);
}

// Data imported over data that has notes: each note stays on its scan; those past the new data's
// end are said as they go, and closing then asks about the notes.
TEST_F(StartedDataManagerTest, DataReplacedUnderItsNotesKeepsThemOnTheirScans)
{
    const QString sample = QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2");
    ASSERT_TRUE(QFile::copy(sample, dir.file("sample.au2")));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->channelData());
    // The sample holds 600 scans, so notes on scans 0, 130 and 500 all fit at first.
    ASSERT_EQ(video->channelData()->totalScans(), 600);
    video->ShowNotesWindow();
    QApplication::processEvents();
    CNotesFormView* notes = video->notesWindow();
    ASSERT_TRUE(notes);
    for (const auto& [scan, text] : {std::pair{0, "start"}, {130, "frame 13"}, {500, "late"}}) {
        // The graph cursor is moved to the scan and the notes window refreshed before typing, so
        // each note lands on that scan; SetGraphCursor returns the scan it reached.
        ASSERT_EQ(video->SetGraphCursor(scan), scan);
        video->RefreshNotesWindow();
        QTest::keyClicks(notes->edit(kDataPane), text);
    }
    // Marks the notes as written, so the later unwritten-changes check shows that the imports
    // alone changed them.
    video->notes().MarkWritten();

    // The same run's data file, cut after 450 scans, then whole again.
    QFile in(sample);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray cut = in.readAll();
    cut.replace("Total Scans:  600", "Total Scans:  450");
    // Cutting at the newline before the row starting "450 " keeps rows 0 to 449, which is 450
    // scans and matches the edited header.
    cut.truncate(cut.indexOf("\n450 ") + 1);
    CDataManagerPanel* manager = page();
    manager->chooseFile = [&](const QString&, const QString&, bool, const QString&) { return dir.file("sample.au2"); };
    struct Step {
        QByteArray text;
        int scans;
        QStringList said;
        QStringList kept;
    };
    // First the cut file: the note on scan 500 lies past scan 449, so it is removed and reported.
    // Then the whole file, where an empty text means copy the original: its 600 scans bring back
    // no note on 500.
    const Step steps[] = {
        {cut, 450,
         {"The new data have 450 scans: 1 data note(s) on scans past the last one could not be kept and were "
          "removed."},
         {"start", "frame 13"}},
        {QByteArray(), 600, {}, {"start", "frame 13"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.scans);
        // Removed first, because QFile::copy does not overwrite a file that already exists.
        QFile::remove(dir.file("sample.au2"));
        if (step.text.isEmpty())
            ASSERT_TRUE(QFile::copy(sample, dir.file("sample.au2")));
        else
            writeAll(dir.file("sample.au2"), step.text);
        activateVideo();
        rec.clear();
        click(manager, CDataManagerPanel::IDC_IMPORT_TEXT);
        ASSERT_EQ(video->channelData()->totalScans(), step.scans);
        EXPECT_EQ(rec.texts(), step.said);
        QStringList kept;
        for (int scan : {0, 130, 500})
            if (video->notes().HasDataNote(scan))
                kept << video->notes().GetDataNote(scan);
        EXPECT_EQ(kept, step.kept);
    }
    // After both imports the notes differ from what was marked written, so closing will ask about
    // them.
    EXPECT_TRUE(video->notes().HasUnwrittenChanges());

    // A channel label the data file cannot hold is said when the data are exported.
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    // A label with a character outside Windows-1252, which the text file cannot hold.
    data->m_labels[0] = QString::fromUtf8("\u0394p");
    manager->chooseFile = [&](const QString&, const QString&, bool, const QString&) { return dir.file("export.au2"); };
    activateVideo();
    rec.clear();
    click(manager, CDataManagerPanel::IDC_EXPORT_TEXT);
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_TRUE(rec.texts()[0].startsWith(QString::fromUtf8("export.au2 was saved, but it can hold only Western "
                                                            "European (Windows-1252) letters: characters outside "
                                                            "them were saved as \"?\" in\n\n\"\u0394p\"")))
        << rec.texts()[0].toStdString();
}

// Data notes taken on 600 scans meet data of 450, which come with the video, after it from File
// Open of their file, or from a sheet: whatever the order, the notes on scans 0 and 130 stay, the
// one on scan 500 is said as it goes, and the notes are then unsaved, so closing asks.
TEST_F(StartedDataManagerTest, DataNotesOnOtherDataKeepWhatTheirScansHoldWhateverCameFirst)
{
    QByteArray cut = readAll(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"));
    cut.replace("Total Scans:  600", "Total Scans:  450");
    cut.truncate(cut.indexOf("\n450 ") + 1);
    const QString said = QStringLiteral("The new data have 450 scans: 1 data note(s) on scans past the last one could "
                                        "not be kept and were removed.");
    enum class Order { WithTheVideo, DataFileAfter, SheetAfter };
    // Each order gets its own folder, so files written in one pass cannot feed into the next.
    for (const Order order : {Order::WithTheVideo, Order::DataFileAfter, Order::SheetAfter}) {
        SCOPED_TRACE(int(order));
        const QString folder = dir.file(QStringLiteral("order%1").arg(int(order)));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString avi = folder + "/sample.avi";
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), avi));
        {
            // The notes are written as a binary data file for a 60-frame, 600-scan video, with
            // notes on scans 0, 130 and 500, before the video is opened.
            CNotesData notes;
            notes.Reset(60, 600);
            for (const auto& [scan, text] : {std::pair{0, "start"}, {130, "frame 13"}, {500, "late"}})
                notes.SetDataNote(scan, text);
            NotesDataSection section(notes);
            BinaryDataFile file(nullptr);
            file.addSection(&section);
            file.setVideoCounts(60, 600);
            ASSERT_TRUE(file.WriteBinaryDataFile(avi, FrameRange::whole(60)));
        }
        // With auto-load on, opening the video also reads a data file that lies beside it.
        frame->setSystemOption(SystemOption::AutoLoadData, 1);
        rec.clear();
        rec.setDefaultAnswer(fw::Answer::Yes);  // the sheet's 45 frames are not the video's 60: link them
        CAVIView* video = nullptr;
        // Finds the opened video by comparing file paths, since the order cases leave different
        // windows active.
        const auto openedVideo = [&] {
            for (fw::ChildFrame* child : frame->childFrames())
                if (auto* v = qobject_cast<CAVIView*>(child->activeView()))
                    if (QFileInfo(v->GetDocument()->pathName()) == QFileInfo(avi))
                        return v;
            return static_cast<CAVIView*>(nullptr);
        };
        // WithTheVideo writes the .au2 before the video opens. DataFileAfter opens the video with
        // no data, then the file. SheetAfter builds and saves a workbook from the cut text and
        // imports it through the Data Manager.
        switch (order) {
        case Order::WithTheVideo:
            writeAll(folder + "/sample.au2", cut);
            app->OpenDocumentFile(avi);
            break;
        case Order::DataFileAfter:
            app->OpenDocumentFile(avi);
            QApplication::processEvents();
            EXPECT_TRUE(rec.calls().empty()) << "no data yet: nothing to fit the notes to";
            writeAll(folder + "/sample.au2", cut);
            app->OpenDocumentFile(folder + "/sample.au2");
            break;
        case Order::SheetAfter: {
            CChannelData data;
            ASSERT_TRUE(ReadChannelDataText(std::string_view(cut.constData(), size_t(cut.size())), data));
            wb::Workbook book;
            datasheet::ExportSheetHeader(*book.activeSheet(), data, QStringLiteral("sampleData"), false);
            ASSERT_TRUE(datasheet::ExportSheetScans(*book.activeSheet(), data, false));
            ASSERT_TRUE(book.save(folder + "/sampleData.xlsx"));
            CDataManagerPanel* manager = page();
            ASSERT_TRUE(manager);
            manager->chooseFile = [&](const QString&, const QString&, bool, const QString&) { return folder + "/sampleData.xlsx"; };
            click(manager, CDataManagerPanel::IDC_IMPORT_SHEET);
            break;
        }
        }
        QApplication::processEvents();
        // The default Yes is dropped, so later questions in the loop are not answered unseen.
        rec.setDefaultAnswer(std::nullopt);
        video = openedVideo();
        ASSERT_TRUE(video);
        // When no data is loaded the count reads 0, so the failure still reports the messages
        // shown.
        ASSERT_EQ(video->channelData() ? video->channelData()->totalScans() : 0, 450) << rec.texts().join("; ").toStdString();
        // Only the messages about data notes are compared, so the sheet's frame-mismatch question
        // does not count against the check.
        EXPECT_EQ(rec.texts().filter(QStringLiteral("data note")), QStringList{said}) << rec.texts().join("; ").toStdString();
        CNotesData& notes = video->notes();
        // The notes now span the new 450 scans, and only the notes on scans 0 and 130 remain.
        EXPECT_EQ(notes.GetDataCount(), 450);
        EXPECT_EQ(notes.GetDataNote(0), "start");
        EXPECT_EQ(notes.GetDataNote(130), "frame 13");
        EXPECT_EQ(notes.GetDataNoteCount(), 2);
        EXPECT_TRUE(notes.HasUnwrittenChanges());
    }
}

TEST_F(StartedDataManagerTest, TheFramesDataCommandsFollowTheActiveVideosData)
{
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) { d->accept(); };
    // No video, then a video without data: greyed, and Create New Graph run anyway does nothing.
    for (bool video : {false, true}) {
        if (video) {
            ASSERT_TRUE(openSample());
        }
        for (int id : kOnData)
            EXPECT_FALSE(enabled(id)) << id << (video ? " with a video" : "");
        // These three do not need data, so they stay enabled in both passes.
        for (int id : {ids::ID_OPEN_ANALYSIS_FILE, ids::ID_IMPORT_DATA_SHEET, ids::ID_ACQUISITION_SETTINGS})
            EXPECT_TRUE(enabled(id)) << id;
        const int windows = frame->mdiArea()->subWindowList().size();
        rec.clear();
        // The command is routed even while greyed, to show that its handler does nothing without
        // data.
        ASSERT_TRUE(frame->routeCommand(ids::ID_NEW_DATA_GRAPH));
        QApplication::processEvents();
        // The Play page's Graph button likewise.
        if (video) {
            fw::IdleDispatcher::instance()->markDirty();
            fw::IdleDispatcher::instance()->runIfDirty();
            auto* play = qobject_cast<CPlayPanel*>(frame->controlPanel()->page(CControlPanelBar::PagePlay));
            ASSERT_TRUE(play);
            auto* graph = fw::control<QPushButton>(play, CPlayPanel::IDC_GRAPH_BUTTON);
            ASSERT_TRUE(graph && graph->isEnabled());
            graph->click();
            QApplication::processEvents();
        }
        // Neither route may show a message, raise a dialog or open a window.
        EXPECT_TRUE(rec.calls().empty());
        EXPECT_TRUE(modal.titles.isEmpty());
        EXPECT_EQ(frame->mdiArea()->subWindowList().size(), windows);
    }
    // Acquisition Settings: refused while acquisition is off in the Record Options, else its dialog.
    frame->recordOptions().useTavro = 0;
    // With acquisition off in the Record Options, the command shows its message and no dialog.
    frame->commandAction(ids::ID_ACQUISITION_SETTINGS)->trigger();
    EXPECT_EQ(rec.texts(), QStringList{"Data acquisition is not currently enabled. Enable from Record Options."});
    frame->recordOptions().useTavro = 1;
    frame->commandAction(ids::ID_ACQUISITION_SETTINGS)->trigger();
    EXPECT_EQ(modal.titles, QStringList{"Data Acquisition Settings"});

    // With the sample's data the four come alive.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    // The sample's data file, opened from File Open, loads into the sample video that is already
    // open.
    app->OpenDocumentFile(dir.file("sample.au2"));
    QApplication::processEvents();
    activateVideo();
    auto* video = qobject_cast<CAVIView*>(frame->activeView());
    ASSERT_TRUE(video);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data && data->m_totalScans > 0);
    for (int id : kOnData)
        EXPECT_TRUE(enabled(id)) << id;
    CDataManagerPanel* manager = page();
    ASSERT_TRUE(manager);
    // "Save Data" gets copy.au2, "Open Excel Data File" gets the sheet saved below, and any other
    // dialog gets an empty path.
    manager->chooseFile = [&](const QString& title, const QString&, bool, const QString&) {
        return title == "Save Data" ? dir.file("copy.au2") : title == "Open Excel Data File" ? dir.file("sampleData.xlsx") : QString();
    };
    // Each command runs with the video active and the recorders cleared, so each check sees only
    // that command's messages and dialogs.
    auto run = [&](int id) {
        activateVideo();
        rec.clear();
        modal.titles.clear();
        frame->commandAction(id)->trigger();
        QApplication::processEvents();
    };

    const size_t graphs = data->graphs().size();
    run(ids::ID_NEW_DATA_GRAPH);
    EXPECT_EQ(modal.titles, QStringList{"Create New Graph"});
    EXPECT_EQ(data->graphs().size(), graphs + 1);

    run(ids::ID_SAVE_DATA_TEXT);
    CChannelData back;
    ASSERT_TRUE(back.readText(dir.file("copy.au2"), false));
    EXPECT_EQ(back.m_totalScans, data->m_totalScans);

    run(ids::ID_EXPORT_DATA_SHEET);
    auto* sheet = qobject_cast<CTavroDataView*>(frame->activeView());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->video(), video);
    // Taking the suggested path saves the sheet under the name it proposes beside the video, which
    // is the file the import below opens.
    sheet->chooseSavePath = [&](const QString& suggested) { return suggested; };
    ASSERT_TRUE(sheet->OnSaveDataSheetAs());

    // Closed and imported, the sheet reads back into its video's data.
    frame->setSystemOption(SystemOption::PromptBeforeClose, 0);
    // With the prompt off, the close asks nothing, so the recorder stays empty for the import.
    sheet->parentFrame()->close();
    QApplication::processEvents();
    run(ids::ID_IMPORT_DATA_SHEET);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();
    CTavroDataView* imported = nullptr;
    // Walks every subwindow for a sheet view; when several are found, the last one is kept.
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
        if (auto* child = qobject_cast<fw::ChildFrame*>(w->widget()))
            if (auto* v = qobject_cast<CTavroDataView*>(child->activeView()))
                imported = v;
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->document()->pathName(), dir.file("sampleData.xlsx"));
    ASSERT_TRUE(imported->videoData());
    EXPECT_EQ(imported->videoData()->m_totalScans, data->m_totalScans);
    EXPECT_EQ(imported->videoData()->m_channelPresent, data->m_channelPresent);

    // The analysis workbook: the chosen file in an analysis window, on the recent list.
    ASSERT_TRUE(QFile::copy(dir.file("sampleData.xlsx"), dir.file("analysis.xlsx")));
    auto* analysis = qobject_cast<CSpreadsheetAnalysisPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAnalysis));
    ASSERT_TRUE(analysis);
    // Stubs the analysis file chooser, so the command opens the copied workbook.
    analysis->chooseAnalysisFile = [&] { return dir.file("analysis.xlsx"); };
    run(ids::ID_OPEN_ANALYSIS_FILE);
    auto* opened = qobject_cast<CAnalysisView*>(frame->activeView());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->document()->pathName(), dir.file("analysis.xlsx"));
    // Opening the workbook puts it at the top of the recent-files list.
    EXPECT_TRUE(app->recentFiles().menuText(0).contains("analysis.xlsx"));
}
