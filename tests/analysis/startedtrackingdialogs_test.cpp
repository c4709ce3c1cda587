// The tracking dialogs and the STrack page in the program as it ships, on the bundled sample: the
// calibration ends however its dialog is closed; the Feature Editor's clicks after the page moved
// the selection, its double click, and the page's changes kept by its Apply; the export of a
// coordinate system without a scale, read back by openpyxl against the known geometry; the page's
// "On:" boxes.
#include "analysis/AnalysisBasicDoc.h"
#include "common/FileSizeLimit.h"
#include "common/RunningTracker.h"
#include "analysis/CalibrationDlg.h"
#include "analysis/FeatureEditorDlg.h"
#include "analysis/TrackPanel.h"
#include "analysis/VideoTrackingLink.h"
#include "core/ColorListCtrl.h"
#include "platform/framework/ControlMap.h"
#include "shell/ModalAnswerer.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "shell/StartedTrackPage.h"
#include "video/AVIView.h"
#include "video/ViewCommandIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>

#include <functional>

namespace {

class StartedTrackingDialogsTest : public StartedAppTest {
protected:
    StartedTrackingDialogsTest() { withSubsystems = true; }

    // The sample with its analysis started from the STrack page; false when a step failed.
    bool startAnalysis()
    {
        showMainWindow(QSize(1200, 900));
        view = openSample();
        link = view ? dynamic_cast<VideoTrackingLink*>(view->trackingLink()) : nullptr;
        panel = link ? PressStartAnalysis(frame) : nullptr;
        doc = link ? link->document() : nullptr;
        return view && view->hasSource() && panel && doc;
    }
    void clickPage(int id)
    {
        panel->UpdateControls();
        auto* b = fw::control<QAbstractButton>(panel, id);
        ASSERT_TRUE(b && b->isEnabled()) << id;
        b->click();
        settle();
    }
    // Two features, and the Feature Editor opened from the page; null when a step failed.
    CFeatureEditorDlg* showEditorOfTwoFeatures()
    {
        auto* count = fw::control<QComboBox>(panel, CTrackPanel::IDC_FEATURE_COUNT);
        count->setCurrentIndex(1);
        emit count->activated(1);
        if (doc->GetFeatureCount() != 2)
            return nullptr;
        clickPage(CTrackPanel::IDC_FEATURE_EDITOR);
        CFeatureEditorDlg* editor = link->featureEditorDialog();
        return editor && editor->isVisible() && QTest::qWaitForWindowExposed(editor) ? editor : nullptr;
    }
    static QPoint cellCentre(CFeatureEditorDlg* editor, int row, int column)
    {
        return editor->list()->visualRect(editor->list()->listModel()->index(row, column)).center();
    }
    static void clickCell(CFeatureEditorDlg* editor, int row, int column)
    {
        QTest::mouseClick(editor->list()->viewport(), Qt::LeftButton, {}, cellCentre(editor, row, column));
        settle();
    }

    // The interpreter that has openpyxl; empty when none has.
    static QString pythonWithOpenpyxl()
    {
        const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                                   : QStandardPaths::findExecutable("python3");
        return python.isEmpty() || QProcess::execute(python, {"-c", "import openpyxl"}) != 0 ? QString() : python;
    }

    CAVIView* view = nullptr;
    VideoTrackingLink* link = nullptr;
    CTrackPanel* panel = nullptr;
    CAnalysisBasicDoc* doc = nullptr;
};

} // namespace

// Close, Escape and the title bar's close each end the calibration: the pending axes leave the
// video, which looks as it does after Close.
TEST_F(StartedTrackingDialogsTest, TheCalibrationEndsHoweverItsDialogCloses)
{
    ASSERT_TRUE(startAnalysis());
    view->SetCurrentFrame(0);
    view->SetReticlePosition(QPoint(120, 90));
    const auto picture = [&] { return view->viewport()->grab().toImage(); };
    const QImage before = picture();
    CCalibrationDlg* cal = nullptr;
    QImage pending, afterClose;
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Close", [&] { fw::control<QPushButton>(cal, CCalibrationDlg::IDC_CLOSE)->click(); }},
        {"Escape", [&] { QTest::keyClick(cal, Qt::Key_Escape); }},
        {"title bar", [&] { cal->close(); }},
    };
    for (const auto& [name, closeIt] : ways) {
        SCOPED_TRACE(name);
        clickPage(CTrackPanel::IDC_CALIBRATE);
        cal = link->calibrationDialog();
        ASSERT_TRUE(cal && cal->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cal));
        fw::control<QPushButton>(cal, CCalibrationDlg::IDC_RETICLE_RIGHT_UP)->click();
        ASSERT_TRUE(doc->IsCalibrationDialogOpen());
        const QImage shown = picture();
        if (pending.isNull())
            pending = shown;
        EXPECT_EQ(shown, pending);
        closeIt();
        settle();
        EXPECT_FALSE(cal->isVisible());
        EXPECT_FALSE(doc->IsCalibrationDialogOpen());
        const QImage after = picture();
        if (afterClose.isNull())
            afterClose = after;
        EXPECT_EQ(after, afterClose);
    }
    EXPECT_NE(pending, afterClose) << "the pending axes are drawn while the dialog is up";
    EXPECT_EQ(afterClose, before) << "nothing was calibrated";
}

// Row 2, swatch 1 on the page, row 2 again: the document is on feature 2 and the next pick goes
// there. A double click on the Feature column opens the Marker Editor.
TEST_F(StartedTrackingDialogsTest, TheFeatureEditorFollowsItsClicksAfterThePageMovedTheSelection)
{
    ASSERT_TRUE(startAnalysis());
    CFeatureEditorDlg* editor = showEditorOfTwoFeatures();
    ASSERT_TRUE(editor);
    QWidget* list = editor->list()->viewport();
    ASSERT_EQ(editor->list()->GetItemCount(), 2);
    const auto click = [&](int row, int column) { clickCell(editor, row, column); };

    click(1, 1);
    EXPECT_EQ(doc->GetSelectedFeature(), 1);
    clickPage(CTrackPanel::kSwatch[0]);
    EXPECT_EQ(doc->GetSelectedFeature(), 0);
    click(1, 1);
    EXPECT_EQ(doc->GetSelectedFeature(), 1);
    view->SetCurrentFrame(0);
    view->SetReticlePosition(QPoint(150, 100));
    ASSERT_TRUE(doc->SelectFeatureAt());
    CFeaturePoint p;
    EXPECT_TRUE(doc->GetPoint(0, 1, p));
    EXPECT_FALSE(doc->GetPoint(0, 0, p));

    ASSERT_FALSE(editor->markerEditor()->isVisible());
    click(1, 3);
    QTest::mouseDClick(list, Qt::LeftButton, {}, cellCentre(editor, 1, 3));
    QTest::mouseRelease(list, Qt::LeftButton, {}, cellCentre(editor, 1, 3));
    settle();
    EXPECT_TRUE(editor->markerEditor()->isVisible());
    EXPECT_EQ(doc->GetSelectedFeature(), 1);
}

// What the STrack page changes reaches the Feature Editor's list: its Apply keeps the page's lock,
// "On:" box and auto feature, with the user's own edits of the list beside them; after the auto
// feature's choice a click on the row posted before is taken; Escape takes the Marker Editor away
// with the editor.
TEST_F(StartedTrackingDialogsTest, TheFeatureEditorKeepsWhatThePageChangedAndGoesWithItsMarkerEditor)
{
    ASSERT_TRUE(startAnalysis());
    CFeatureEditorDlg* editor = showEditorOfTwoFeatures();
    ASSERT_TRUE(editor);
    const auto click = [&](int row, int column) { clickCell(editor, row, column); };
    const auto apply = [&] {
        fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_APPLY)->click();
        settle();
    };
    const auto visible = [&](int feature) {
        CFeatureDef d;
        return doc->GetFeatureDef(feature, d) && d.visible != 0;
    };

    // Feature 2 hidden in the list, not applied; then the page locks feature 1 and switches
    // feature 2 off.
    click(1, CFeatureEditorDlg::kColumnVisible);
    clickPage(CTrackPanel::kLock[0]);
    clickPage(CTrackPanel::kOnBox[1]);
    ASSERT_FALSE(doc->IsFeatureActive(0));
    ASSERT_FALSE(doc->IsFeatureActive(1));
    ASSERT_TRUE(visible(1));
    apply();
    EXPECT_FALSE(doc->IsFeatureActive(0)) << "the page's lock stays";
    EXPECT_FALSE(doc->IsFeatureActive(1)) << "the page's \"On:\" box stays";
    EXPECT_FALSE(visible(1)) << "the list's own edit is applied";
    EXPECT_TRUE(visible(0));

    // Row 1 posted, then the page makes feature 2 the auto feature (and the selected one).
    click(0, 1);
    ASSERT_EQ(doc->GetSelectedFeature(), 0);
    auto* autoFeature = fw::control<QComboBox>(panel, CTrackPanel::IDC_AUTO_FEATURE);
    autoFeature->setCurrentIndex(2);
    emit autoFeature->activated(2);
    settle();
    ASSERT_TRUE(doc->IsFeatureAuto(1));
    ASSERT_FALSE(doc->IsFeatureAuto(0));
    ASSERT_EQ(doc->GetSelectedFeature(), 1);
    click(0, 1);
    EXPECT_EQ(doc->GetSelectedFeature(), 0) << "a click on the row posted before the choice";
    apply();
    EXPECT_TRUE(doc->IsFeatureAuto(1));
    EXPECT_FALSE(doc->IsFeatureAuto(0));
    EXPECT_TRUE(doc->IsFeatureActive(1));
    EXPECT_FALSE(doc->IsFeatureActive(0));

    fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_STYLE)->click();
    ASSERT_TRUE(editor->markerEditor()->isVisible());
    editor->activateWindow();
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->markerEditor()->isVisible());
}

// The geometry the export must follow: origin (40, 300), X towards (140, 200) (45 degrees up),
// Y up; no scale. The workbook's cells and the text's numbers against the positions worked out
// from the tracked tenths of a pixel, and the tilt in the header.
TEST_F(StartedTrackingDialogsTest, ACoordinateSystemWithoutAScaleExportsFromItsOriginAndTheOnBoxesShowTheFeatures)
{
    const QString python = pythonWithOpenpyxl();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    ASSERT_TRUE(startAnalysis());
    view->SetCurrentFrame(0);
    clickPage(CTrackPanel::IDC_CALIBRATE);
    CCalibrationDlg* cal = link->calibrationDialog();
    ASSERT_TRUE(cal && cal->isVisible());
    view->SetReticlePosition(QPoint(40, 300));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_RETICLE_RIGHT_UP)->click();
    view->SetReticlePosition(QPoint(140, 200));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_X_DIRECTION)->click();
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_CALIBRATE_COORDINATES)->click();
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_CLOSE)->click();
    settle();
    ASSERT_FALSE(doc->IsCalibrated()) << "no scale";
    ASSERT_EQ(doc->GetCalibrationRecord().origin.x, 40);

    QStringList points;
    for (int f = 0; f < std::min(view->frameCount(), 12); ++f) {
        CFeaturePoint p;
        p.x = 1503 + 173 * f, p.y = 997 + 61 * f, p.state = CFeaturePoint::kByHand;
        doc->SetPointAndRegion(f, 0, true, p, false, CFeatureRegion{});
        points << QStringLiteral("%1,%2").arg(p.x).arg(p.y);
    }
    panel->UpdateControls();

    // The page's Export to a workbook, its save dialog answered; the text through the video's command.
    const QString book = dir.file("positions.xlsx"), text = dir.file("positions.txt");
    auto* format = fw::control<QComboBox>(panel, CTrackPanel::IDC_FORMAT);
    format->setCurrentIndex(1);
    emit format->activated(1);
    {
        ModalAnswerer answer;
        answer.handle = [&](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            if (!files)
                return d->reject();
            files->findChild<QLineEdit*>("fileNameEdit")->setText(book);
            QMetaObject::invokeMethod(files, "accept");
        };
        clickPage(CTrackPanel::IDC_EXPORT);
    }
    ASSERT_TRUE(QFile::exists(book));
    link->chooseFile = [&](const FileRequest&) { return text; };
    link->openText = [](const QString&) {};
    view->executeCommand(vcmd::ID_EXPORT_TEXT);
    ASSERT_TRUE(QFile::exists(text));

    const char* check = R"(
import math, sys, openpyxl
book, text, points = sys.argv[1], sys.argv[2], sys.argv[3]
a = math.atan2(300 - 200, 140 - 40)
expected = []
for p in points.split(";"):
    dx, dy = (int(v) / 10 - o for v, o in zip(p.split(","), (40, 300)))
    expected.append((dx * math.cos(a) - dy * math.sin(a), -(dx * math.sin(a) + dy * math.cos(a))))
ws = openpyxl.load_workbook(book).worksheets[0]
body = open(text).read()
tilt = "# Tilt         : %f" % (a * 57.29579143313326)  # the program's degrees per radian
assert tilt in body, (tilt, body[:600])
lines = [l.split(",") for l in body.splitlines() if not l.startswith("#")]
assert len(lines) == len(expected), (len(lines), len(expected))
for i, (x, y) in enumerate(expected):
    cells = (ws.cell(row=25 + i, column=3).value, ws.cell(row=25 + i, column=4).value)
    shown = tuple(float(t) for t in lines[i][2:4])
    for got in (cells, shown):
        assert all(abs(g - e) < 1e-4 for g, e in zip(got, (x, y))), (i, got, (x, y))
print("ok")
)";
    QProcess py;
    py.start(python, {"-c", QString::fromLatin1(check), book, text, points.join(';')});
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), "ok");

    // The "On:" box shows its feature on; the lock turns it off, the box on again.
    auto* on = fw::control<QCheckBox>(panel, CTrackPanel::kOnBox[0]);
    ASSERT_TRUE(on);
    panel->UpdateControls();
    EXPECT_TRUE(on->isChecked());
    clickPage(CTrackPanel::kLock[0]);
    EXPECT_FALSE(doc->IsFeatureActive(0));
    EXPECT_FALSE(on->isChecked());
    clickPage(CTrackPanel::kOnBox[0]);
    EXPECT_TRUE(doc->IsFeatureActive(0));
    EXPECT_TRUE(on->isChecked());
}

TEST_F(StartedTrackingDialogsTest, ThePagesExportGoesByTheExportOptionWhereverItWasLastChosen)
{
    ASSERT_TRUE(startAnalysis());
    doc->SetPointAndRegion(0, 0, true, CFeaturePoint{400, 3900, CFeaturePoint::kByHand}, false, CFeatureRegion{});
    // The page's box chooses the workbook; the frame's Options menu then chooses text.
    auto* format = fw::control<QComboBox>(panel, CTrackPanel::IDC_FORMAT);
    ASSERT_TRUE(format);
    panel->UpdateControls();
    format->setCurrentIndex(1);
    emit format->activated(1);
    frame->commandAction(ids::ID_EXPORT_TO_TEXT)->trigger();
    settle();
    panel->UpdateControls();
    EXPECT_EQ(format->currentIndex(), 0);

    QStringList asked;
    const QString text = dir.file("positions.txt");
    link->chooseFile = [&](const FileRequest& r) {
        asked << r.title;
        return text;
    };
    link->openText = [](const QString&) {};
    {
        // A workbook's save dialog would be the wrong format's: turned down.
        ModalAnswerer answer;
        answer.handle = [&](QDialog* d) {
            asked << d->windowTitle();
            d->reject();
        };
        clickPage(CTrackPanel::IDC_EXPORT);
    }
    EXPECT_EQ(asked, QStringList{QStringLiteral("Export Analysis to File")});
    EXPECT_TRUE(QFile::exists(text));
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();

    // A folder that is not there: said, and nothing opened.
    link->chooseFile = [&](const FileRequest&) { return dir.file("no/such/folder/positions.txt"); };
    link->openText = [](const QString& path) { ADD_FAILURE() << "opened " << path.toStdString(); };
    clickPage(CTrackPanel::IDC_EXPORT);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("Could not create export file.")});
}

// An export that fails is said, opens nothing and leaves the folder as it was: a text export the
// disk refuses part way keeps the earlier file whole under its name, and a template that is missing
// or no workbook is named with the reason before any save dialog.
TEST_F(StartedTrackingDialogsTest, AFailedExportIsSaidAndLeavesTheFolderAsItWas)
{
    ASSERT_TRUE(startAnalysis());
    for (int f = 0; f < 12; ++f)
        doc->SetPointAndRegion(f, 0, true, CFeaturePoint{400 + 10 * f, 3900, CFeaturePoint::kByHand}, false,
                               CFeatureRegion{});
    const QString text = dir.file("positions.txt"), missing = dir.file("missing.xls"), notes = dir.file("notes.xls");
    writeAll(text, "earlier\n");
    writeAll(notes, "these are notes, not a workbook\n");
    struct Case {
        int option;
        QString chosen;
        QString said;
    };
    const Case cases[] = {
        {ids::ID_EXPORT_TO_TEXT, text, "An error occurred during export to file."},
        {ids::ID_EXPORT_TO_TEMPLATE, missing,
         "Couldn't open the template " + missing + ".\nThe file " + missing + " does not exist."},
        {ids::ID_EXPORT_TO_TEMPLATE, notes,
         "Couldn't open the template " + notes + ".\nThe file " + notes
             + " is not a spreadsheet workbook (.xlsx or .xls)."},
    };
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    link->openText = [](const QString& path) { ADD_FAILURE() << "opened " << path.toStdString(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        rec.clear();
        frame->commandAction(c.option)->trigger();
        link->chooseFile = [&](const FileRequest&) { return c.chosen; };
        ModalAnswerer modal;
        panel->UpdateControls();
        auto* exportButton = fw::control<QAbstractButton>(panel, CTrackPanel::IDC_EXPORT);
        ASSERT_TRUE(exportButton && exportButton->isEnabled());
        // Each under a nearly full disk: the text's header goes, its table does not; a template
        // fails before anything is written.
        withFileSizeLimit(64, [&] { exportButton->click(); });
        settle();
        EXPECT_EQ(rec.texts(), QStringList{c.said});
        EXPECT_TRUE(modal.titles.isEmpty()) << modal.titles.join('|').toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
        EXPECT_EQ(readAll(text), "earlier\n");
    }
}

TEST_F(StartedTrackingDialogsTest, FewerFeaturesOnThePageAskBeforeThePointsOfTheOthersGo)
{
    ASSERT_TRUE(startAnalysis());
    auto* count = fw::control<QComboBox>(panel, CTrackPanel::IDC_FEATURE_COUNT);
    ASSERT_TRUE(count);
    const auto choose = [&](int features) {
        panel->UpdateControls();
        count->setCurrentIndex(features - 1);
        emit count->activated(features - 1);
        settle();
    };
    choose(3);
    ASSERT_EQ(doc->GetFeatureCount(), 3);
    // Feature 3 holds a point at frame 2; feature 2 none.
    doc->SetPointAndRegion(2, 2, true, CFeaturePoint{400, 3900, CFeaturePoint::kByHand}, false, CFeatureRegion{});
    doc->setModifiedFlag(false);
    CFeaturePoint p;

    // Dropping feature 3 asks; No keeps it with its point.
    rec.script({fw::Answer::No});
    choose(2);
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text,
              "Reducing the number of features to 2 will erase the points of the features after it. Continue?");
    EXPECT_EQ(doc->GetFeatureCount(), 3);
    EXPECT_TRUE(doc->GetPoint(2, 2, p));
    EXPECT_EQ(count->currentIndex(), 2);

    // Yes drops it, and the tracking now differs from what was saved.
    rec.clear();
    rec.script({fw::Answer::Yes});
    choose(2);
    EXPECT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(doc->GetFeatureCount(), 2);
    EXPECT_TRUE(doc->isModified());

    // Feature 2 holds no point: it goes without a question.
    rec.clear();
    choose(1);
    EXPECT_EQ(doc->GetFeatureCount(), 1);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();

    // While a track run writes into the sets, the count stays as it is, and that is said.
    RunningTracker tracker;
    AutoTrackerLink* own = doc->GetAutoTracker();
    doc->SetAutoTracker(&tracker);
    choose(3);
    doc->SetAutoTracker(own);
    EXPECT_EQ(doc->GetFeatureCount(), 1);
    EXPECT_EQ(rec.texts(), QStringList{"You must first cancel Auto-Tracking to change options."});
}
