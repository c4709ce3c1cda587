// Every file the program writes beside a video, written from its own windows and read back by the
// program as a user reopens them: the saved video, its .cfg, the .au2 data, the .au3 with frame,
// data and global notes, the .clr of a Bayer video saved as an AVI and as a bitmap sequence, the
// track file, the calibration file and the default calibration; and the .trbs the program reads.
// CTest runs these again as a German user starts the program (decimal comma): the same comes back.
//
// Checked elsewhere against readers we did not write: the saved AVIs and sequences frame by frame
// by ffmpeg (StartedSaveTest), workbooks by openpyxl (analysis trackingexport_test); the workbook's
// round trip through the program is StartedSheetTest's, which the comma run takes in too.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/CalibrationDlg.h"
#include "analysis/VideoTrackingLink.h"
#include "platform/AviTestSupport.h"
#include "platform/framework/ControlMap.h"
#include "shell/BusyDlg.h"
#include "shell/ControlPanelBar.h"
#include "shell/EditParametersDlg.h"
#include "shell/ModalAnswerer.h"
#include "shell/StartedAppTest.h"
#include "shell/StartedTrackPage.h"
#include "core/ChannelDataLink.h"
#include "video/ClrFile.h"
#include "video/ColorConvertStream.h"
#include "video/NotesData.h"
#include "video/NotesFormView.h"
#include "video/NotesRules.h"
#include "video/ViewCommandIds.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVariant>

#include <vector>

namespace {

class StartedRoundTripTest : public StartedAppTest {
protected:
    StartedRoundTripTest() { withSubsystems = true; }

    CAVIView* open(const QString& path)
    {
        fw::Document* doc = app->OpenDocumentFile(path);
        settle();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    void saveAs(CAVIView* video, const SaveVideoChoice& choice)
    {
        ChoiceAsker asker;
        asker.choice = choice;
        video->GetDocument()->setSaveAsker(&asker);
        frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
        frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
        settle();
        video->GetDocument()->setSaveAsker(nullptr);
    }
    void closeAll()
    {
        frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
        settle();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Typed in the notes window at the graph's cursor, on data that start 25 scans before the
    // video and end 75 after it: the first scan, one of frame 10, one past the video's last frame.
    void typeDataNotesAroundTheVideo(CAVIView* view)
    {
        view->ShowNotesWindow();
        settle();
        CNotesFormView* notes = view->notesWindow();
        ASSERT_TRUE(notes);
        const std::pair<int, const char*> typed[] = {{0, "first"}, {130, "frame 10"}, {650, "after the video"}};
        for (const auto& [scan, text] : typed) {
            ASSERT_EQ(view->SetGraphCursor(scan), scan);
            view->RefreshNotesWindow();
            QTest::keyClicks(notes->edit(kDataPane), text);
        }
    }
};

// A companion's value as the program held it before saving and after reopening.
struct Row {
    const char* what;
    QVariant saved;
    QVariant reopened;
};

} // namespace

TEST_F(StartedRoundTripTest, TheSampleSavedWithEveryCompanionReopensWithAllOfIt)
{
    // The sample with its analog data and a pixel scale beside it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), dir.file("sample.avi")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    writeAll(dir.file("sample.trbs"), "S:2.5\r\nB:-1.25\r\nL: mm \r\n");
    CAVIView* view = open(dir.file("sample.avi"));
    ASSERT_TRUE(view && view->hasSource());
    const ChannelDataLink* data = view->channelData();
    ASSERT_TRUE(data && data->scansPerFrame() > 0 && data->channelCount() > 0);
    const int scan = 4 * data->scansPerFrame() - 1;
    ASSERT_GT(data->totalScans(), scan);
    std::vector<Row> rows = {
        {".trbs: scale", 2.5, view->pixelScale()},
        {".trbs: offset", -1.25, view->pixelOffset()},
        {".trbs: label", "mm", view->pixelLabel()},
    };

    // Rate and shutter typed in Edit Recorded Parameters.
    {
        ModalAnswerer modal;
        modal.handle = [](QDialog* d) {
            auto* dlg = qobject_cast<CEditParametersDlg*>(d);
            ASSERT_TRUE(dlg);
            dlg->rateEdit()->setValue(2500);
            dlg->shutterEdit()->setValue(250);
            dlg->accept();
        };
        frame->commandAction(ids::ID_EDIT_RECORDED_PARAMETERS)->trigger();
    }
    ASSERT_EQ(view->recordedRate(), 2500);
    ASSERT_GT(view->shutterNs(), 0);

    // Notes typed in the notes window: a frame's, a scan's at the graph's cursor, the global one.
    view->ShowNotesWindow();
    settle();
    CNotesFormView* notes = view->notesWindow();
    ASSERT_TRUE(notes);
    view->showFrame(7);
    QTest::keyClicks(notes->edit(kVideoPane), "impact");
    ASSERT_EQ(view->SetGraphCursor(scan), scan);
    view->RefreshNotesWindow();
    QTest::keyClicks(notes->edit(kDataPane), "peak 2.5 N");
    QTest::keyClicks(notes->edit(kGlobalPane), "run 12");

    // Tracking: a point picked at frame 0 and a scale calibrated from two picks 100 pixels apart
    // that are 3 metres, kept as the default and in a calibration file.
    auto* tracking = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
    ASSERT_TRUE(tracking);
    QString answer;
    tracking->chooseFile = [&](const FileRequest&) { return answer; };
    ASSERT_TRUE(PressStartAnalysis(frame));
    CAnalysisBasicDoc* track = tracking->document();
    ASSERT_TRUE(track);
    view->SetCurrentFrame(0);
    view->executeCommand(vcmd::ID_CALIBRATION);
    CCalibrationDlg* cal = tracking->calibrationDialog();
    ASSERT_TRUE(cal);
    view->SetReticlePosition(QPoint(100, 200));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SET_POINT1)->click();
    view->SetReticlePosition(QPoint(200, 200));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SET_POINT2)->click();
    fw::control<QLineEdit>(cal, CCalibrationDlg::IDC_DIMENSION)->setText(QStringLiteral("3"));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_APPLY)->click();
    const CCalibrationRecord calibrated = cal->workingRecord();
    ASSERT_NEAR(calibrated.scale, 100.0 / 3, 1e-6);
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SET_DEFAULT)->click();
    answer = dir.file("scene.ccc");
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SAVE)->click();
    ASSERT_TRUE(QFileInfo::exists(answer));
    // Another calibration, then each kept one read back.
    fw::control<QLineEdit>(cal, CCalibrationDlg::IDC_DIMENSION)->setText(QStringLiteral("7"));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_APPLY)->click();
    ASSERT_NE(cal->workingRecord().distance, calibrated.distance);
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_LOAD)->click();
    rows.push_back({"calibration file: scale", calibrated.scale, cal->workingRecord().scale});
    rows.push_back({"calibration file: distance", calibrated.distance, cal->workingRecord().distance});
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_APPLY)->click();
    fw::control<QLineEdit>(cal, CCalibrationDlg::IDC_DIMENSION)->setText(QStringLiteral("7"));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_APPLY)->click();
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_LOAD_DEFAULT)->click();
    // The default keeps four decimals.
    rows.push_back({"default calibration: scale", 33.3333, cal->workingRecord().scale});
    rows.push_back({"default calibration: distance", 3.0f, cal->workingRecord().distance});
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_APPLY)->click();
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_CLOSE)->click();
    settle();
    view->SetReticlePosition(QPoint(150, 100));
    ASSERT_TRUE(track->SelectFeatureAt());
    answer = dir.file("sample.strack");
    view->executeCommand(vcmd::ID_SAVE_ANALYSIS);
    ASSERT_TRUE(QFileInfo::exists(answer));
    const int features = track->GetFeatureCount();

    // Saved as an AVI with its data: the video, .cfg, .au3 and .au2 beside it.
    const int frames = view->frameCount(), shutter = view->shutterNs();
    const int scans = data->totalScans(), perFrame = data->scansPerFrame(), channels = data->channelCount();
    const float sample = data->sample(channels - 1, scan);
    SaveVideoChoice choice;
    choice.path = dir.file("copy.avi");
    choice.saveData = true;
    saveAs(view, choice);
    for (const char* companion : {"copy.avi", "copy.cfg", "copy.au3", "copy.au2"})
        EXPECT_TRUE(QFileInfo::exists(dir.file(companion))) << companion;
    closeAll();

    CAVIView* again = open(dir.file("copy.avi"));
    ASSERT_TRUE(again && again->hasSource());
    const ChannelDataLink* back = again->channelData();
    ASSERT_TRUE(back);
    const CNotesData& n = again->notes();
    rows.insert(rows.end(), {
        {"video: frames", frames, again->frameCount()},
        {".cfg: rate", 2500, again->recordedRate()},
        {".cfg: shutter", shutter, again->shutterNs()},
        {".au2: scans", scans, back->totalScans()},
        {".au2: scans per frame", perFrame, back->scansPerFrame()},
        {".au2: channels", channels, back->channelCount()},
        {".au2: a sample", sample, back->sample(channels - 1, scan)},
        {".au3: frame note", "impact", n.GetFrameNote(7)},
        {".au3: frame notes", 1, n.GetFrameNoteCount()},
        {".au3: data note", "peak 2.5 N", n.GetDataNote(scan)},
        {".au3: data notes", 1, n.GetDataNoteCount()},
        {".au3: global note", "run 12", n.GetGlobalNote()},
    });
    closeAll();

    // The track file beside the sample, with its point and the calibration it was saved with.
    CAVIView* tracked = open(dir.file("sample.avi"));
    ASSERT_TRUE(tracked);
    auto* link = dynamic_cast<VideoTrackingLink*>(tracked->trackingLink());
    ASSERT_TRUE(link);
    link->chooseFile = [&](const FileRequest&) { return dir.file("sample.strack"); };
    tracked->executeCommand(vcmd::ID_LOAD_ANALYSIS);
    settle();
    CFeaturePoint p;
    ASSERT_TRUE(link->document() && link->document()->GetPoint(0, 0, p));
    rows.push_back({"track file: point", QPoint(150, 100) * 10, QPoint(p.x, p.y)});
    rows.push_back({"track file: features", features, link->document()->GetFeatureCount()});

    for (const Row& r : rows)
        EXPECT_TRUE(r.saved == r.reopened) << r.what << ": saved " << r.saved.toString().toStdString()
                                           << ", reopened " << r.reopened.toString().toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join("; ").toStdString();
}

namespace {

// Analog data of 700 scans, 10 a frame, beside the 60-frame sample: longer than its video, as
// stand-alone data of the cameras that start late always is. Its zero scan is 25, so frame f's
// scans start at 10 f + 25.
void writeLongData(const QString& path)
{
    QByteArray text = "Scan Rate:  10000\r\nScans Per Frame:  10\r\nTotal Scans:  700\r\nZP: 25 \t TP: 0 \r\n"
                      "Number of Channels:  1\r\nScaled:  No\r\nScale Factor:     \t1.000000e+00\t\r\n"
                      "Offset:           \t0.000000e+00\t\r\nLabel:            \tForce           \t\r\n"
                      "Units:            \tN         \t\r\nIndex      Time   \tCh.00  \t\r\n";
    for (int i = 0; i < 700; ++i)
        text += QStringLiteral("%1\t%2\t%3\t\r\n").arg(i - 25).arg((i - 25) / 10000.0, 0, 'f', 7).arg(double(i), 0, 'e', 6).toLatin1();
    writeAll(path, text);
}

} // namespace

// Data notes typed on data longer than the video: kept by Save Tavro Binary File and by a save of
// the whole video, and a range save renumbers them to the scans of the data file saved with it.
TEST_F(StartedRoundTripTest, DataNotesOnDataLongerThanTheVideoSurviveEverySave)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), dir.file("sample.avi")));
    writeLongData(dir.file("sample.au2"));
    CAVIView* view = open(dir.file("sample.avi"));
    ASSERT_TRUE(view && view->hasSource() && view->channelData());
    ASSERT_EQ(view->frameCount(), 60);
    ASSERT_EQ(view->channelData()->totalScans(), 700);
    ASSERT_EQ(view->zeroFrame(), 0);

    // Data notes around the video, and a frame note on frame 12.
    typeDataNotesAroundTheVideo(view);
    ASSERT_FALSE(HasFatalFailure());
    view->showFrame(12);
    view->RefreshNotesWindow();
    QTest::keyClicks(view->notesWindow()->edit(kVideoPane), "impact");

    const auto expectWholeNotes = [](CAVIView* video, const char* after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(video && video->channelData());
        EXPECT_EQ(video->channelData()->totalScans(), 700);
        const CNotesData& n = video->notes();
        EXPECT_EQ(n.GetDataNoteCount(), 3);
        EXPECT_EQ(n.GetDataNote(0), "first");
        EXPECT_EQ(n.GetDataNote(130), "frame 10");
        EXPECT_EQ(n.GetDataNote(650), "after the video");
        EXPECT_EQ(n.GetFrameNote(12), "impact");
    };

    // Save Tavro Binary File, reopened.
    frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
    frame->commandAction(ids::ID_SAVE_BINARY_FILE)->trigger();
    closeAll();
    view = open(dir.file("sample.avi"));
    expectWholeNotes(view, "Save Tavro Binary File");

    // The whole video saved with its data, reopened.
    SaveVideoChoice whole;
    whole.path = dir.file("copy.avi");
    whole.saveData = true;
    saveAs(view, whole);
    // Frames 10 to 19 with their data: scans 125 to 224 of the source.
    SaveVideoChoice range = whole;
    range.path = dir.file("clip.avi");
    range.rangeFrames = true;
    range.rangeFrom = 10;
    range.rangeTo = 19;
    saveAs(view, range);
    closeAll();
    expectWholeNotes(open(dir.file("copy.avi")), "a save of the whole video");
    closeAll();

    CAVIView* clip = open(dir.file("clip.avi"));
    ASSERT_TRUE(clip && clip->channelData());
    EXPECT_EQ(clip->frameCount(), 10);
    EXPECT_EQ(clip->channelData()->totalScans(), 100);
    const CNotesData& n = clip->notes();
    EXPECT_EQ(n.GetDataNoteCount(), 1);
    EXPECT_EQ(n.GetDataNote(130 - 125), "frame 10");
    EXPECT_EQ(n.GetFrameNoteCount(), 1);
    EXPECT_EQ(n.GetFrameNote(2), "impact");
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join("; ").toStdString();
}

// A save that leaves a data note out of what the saved video reads back keeps the notes unsaved,
// so closing still asks: Save frames over the whole range (its data file holds the frames' scans
// alone) and a whole save without its data file. What it can place, it writes; a whole save with
// its data takes every note, and closing then has nothing to ask.
TEST_F(StartedRoundTripTest, ASaveThatLeavesDataNotesBehindKeepsThemAskedAbout)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), dir.file("sample.avi")));
    writeLongData(dir.file("sample.au2"));
    QPointer<CAVIView> view = open(dir.file("sample.avi"));
    ASSERT_TRUE(view && view->channelData());
    ASSERT_EQ(view->channelData()->totalScans(), 700);
    typeDataNotesAroundTheVideo(view);
    ASSERT_FALSE(HasFatalFailure());

    struct Case {
        const char* what;
        bool rangeFrames;
        bool saveData;
        bool closingAsks;
    };
    const Case cases[] = {
        {"Save frames over the whole range", true, true, true},
        {"the whole video without its data", false, false, true},
        {"the whole video with its data", false, true, false},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(view);
        SaveVideoChoice choice;
        choice.path = dir.file(QStringLiteral("copy%1.avi").arg(k++));
        choice.rangeFrames = c.rangeFrames;
        choice.rangeFrom = 0;
        choice.rangeTo = 59;
        choice.saveData = c.saveData;
        saveAs(view, choice);
        rec.clear();
        rec.script(fw::Answer::Cancel);
        view->parentFrame()->subWindow()->close();
        settle();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(rec.texts().join('|').toStdString(), c.closingAsks ? "Save notes before closing?" : "");
        EXPECT_EQ(bool(view), c.closingAsks) << "kept on Cancel";
    }

    // The range's data file holds scans 25 to 624: the note of frame 10 went with it.
    CAVIView* range = open(dir.file("copy0.avi"));
    ASSERT_TRUE(range && range->channelData());
    EXPECT_EQ(range->channelData()->totalScans(), 600);
    EXPECT_EQ(range->notes().GetDataNoteCount(), 1);
    EXPECT_EQ(range->notes().GetDataNote(130 - 25), "frame 10");
}

// The companions hold 8-bit Western European text: a note with a letter outside it is saved with
// '?' there, and each save that does so says which text changed; letters the files hold say nothing.
TEST_F(StartedRoundTripTest, ANoteTheFilesCannotHoldIsSaidAtEverySave)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* reopened;
        bool said;
    };
    const Case cases[] = {
        {"greek", "\u0394p = 5 \u00b5m", "?p = 5 \u00b5m", true},
        {"western", "5 \u00b5m at 20 \u00b0C, \u20ac 3 - ok?", "5 \u00b5m at 20 \u00b0C, \u20ac 3 - ok?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        const QString name = QString::fromLatin1(c.name);
        CAVIView* view = openSample(name + ".avi");
        ASSERT_TRUE(view && view->hasSource());
        view->ShowNotesWindow();
        view->showFrame(7);
        view->RefreshNotesWindow();
        // Key by key with the letter each key gives, as a keyboard layout that has them types it.
        for (const QChar ch : typed) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(view->notesWindow()->edit(kVideoPane), &press);
        }
        ASSERT_EQ(view->notesWindow()->edit(kVideoPane)->toPlainText(), typed);
        const QString said = QStringLiteral(
                                 "%1 was saved, but it can hold only Western European (Windows-1252) letters: "
                                 "characters outside them were saved as \"?\" in\n\n\"%2\"\n\n"
                                 "They are still as typed in the open window; change them and save again to "
                                 "keep them readable.")
                                 .arg(QStringLiteral("%1"), typed);

        rec.clear();
        frame->commandAction(ids::ID_SAVE_BINARY_FILE)->trigger();
        settle();
        EXPECT_EQ(rec.texts().join('|'), c.said ? said.arg(name + ".au3") : QString());

        rec.clear();
        SaveVideoChoice whole;
        whole.path = dir.file(name + "-copy.avi");
        saveAs(view, whole);
        EXPECT_EQ(rec.texts().join('|'), c.said ? said.arg(name + "-copy.avi") : QString());
        closeAll();

        for (const QString& file : {name + ".avi", name + "-copy.avi"}) {
            CAVIView* again = open(dir.file(file));
            ASSERT_TRUE(again) << file.toStdString();
            EXPECT_EQ(again->notes().GetFrameNote(7), QString::fromUtf8(c.reopened)) << file.toStdString();
            closeAll();
        }
        rec.clear();
    }
}

// While a video's binary data file loads, the status line and the busy notice say so; both are
// gone once the video is open.
TEST_F(StartedRoundTripTest, TheBinaryDataFileLoadsUnderTheBusyNotice)
{
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    view->notes().SetGlobalNote(QStringLiteral("run 12"));
    frame->commandAction(ids::ID_SAVE_BINARY_FILE)->trigger();
    ASSERT_TRUE(QFileInfo::exists(dir.file("sample.au3")));
    closeAll();

    // What the busy notice and the status line read whenever the notice comes up.
    struct NoticeWatch : QObject {
        CMainFrame* frame = nullptr;
        QStringList seen;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (event->type() == QEvent::Show && dialog)
                if (auto* text = fw::control<QLabel>(dialog, CBusyDlg::IDC_BUSY_TEXT))
                    seen << text->text() + " | " + frame->controlPanel()->statusText();
            return false;
        }
    } watch;
    watch.frame = frame;
    qApp->installEventFilter(&watch);
    CAVIView* again = open(dir.file("sample.avi"));
    qApp->removeEventFilter(&watch);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->notes().GetGlobalNote(), "run 12");
    EXPECT_TRUE(watch.seen.contains("Loading Binary Files. | Loading Binary Files.")) << watch.seen.join("; ").toStdString();
    EXPECT_EQ(frame->controlPanel()->statusText(), QString());
    for (QDialog* d : frame->findChildren<QDialog*>())
        EXPECT_FALSE(fw::control<QLabel>(d, CBusyDlg::IDC_BUSY_TEXT) && d->isVisible()) << "the busy notice stays up";
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join("; ").toStdString();
}

TEST_F(StartedRoundTripTest, ABayerVideoSavedAsAviAndAsBitmapsReopensInColour)
{
    // An 8-bit mosaic with its colour coefficients.
    const int w = 16, h = 8;
    avitest::Bytes mosaic(size_t(w) * h);
    for (size_t i = 0; i < mosaic.size(); ++i)
        mosaic[i] = uint8_t(i * 13);
    const colorlib::Matrix rows = {{{1.25f, -0.125f, 0}, {0, 0.875f, 0.0625f}, {0.5f, 0, 1.5f}}};
    ASSERT_EQ(avitest::writeAvi(dir.file("bayer.avi"), w, h, 8, {mosaic, mosaic}, 30, avitest::greyPalette()),
              avi::AVIERR_OK);
    ASSERT_TRUE(WriteClrFile(dir.file("bayer.clr"), rows));
    CAVIView* view = open(dir.file("bayer.avi"));
    ASSERT_TRUE(view && view->colorConverted());

    struct Case {
        const char* path;
        SaveFormat type;
        const char* clr;  // written beside it
    };
    const Case cases[] = {
        {"copy.avi", SaveFormat::Avi, "copy.clr"},
        {"shot.bmp", SaveFormat::Bitmaps, "shot.clr"},
    };
    for (const Case& c : cases) {
        SaveVideoChoice choice;
        choice.path = dir.file(c.path);
        choice.type = c.type;
        choice.saveBayer = true;
        rec.setDefaultAnswer(fw::Answer::Ok);
        saveAs(view, choice);
        EXPECT_TRUE(QFileInfo::exists(dir.file(c.clr))) << c.path;
    }
    closeAll();
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("shot_*.bmp")}, QDir::Files, QDir::Name);
    ASSERT_EQ(shots.size(), 2);
    for (const QString& reopen : {QStringLiteral("copy.avi"), shots.front()}) {
        CAVIView* again = open(dir.file(reopen));
        ASSERT_TRUE(again && again->hasSource()) << reopen.toStdString();
        EXPECT_TRUE(again->colorConverted()) << reopen.toStdString();
        ASSERT_TRUE(again->colorStream()) << reopen.toStdString();
        EXPECT_EQ(again->colorStream()->givenMatrix(), rows) << reopen.toStdString();
        closeAll();
    }
}
