// Analysis files through the program as it ships, on the bundled sample: a calibrated track file
// saved, the video closed and opened again, the analysis loaded back with its calibration and the
// units box agreeing with the export; the workbook saved beside a range of the video; a tracking
// workbook exported, opened in the program and saved again. Workbooks are read by openpyxl.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisView.h"
#include "analysis/CalibrateSceneDlg.h"
#include "analysis/CalibrationDlg.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/TrackPanel.h"
#include "analysis/VideoSheet.h"
#include "analysis/VideoTrackingLink.h"
#include "platform/avi/AviSaveOptionsDialog.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/StartedAppTest.h"
#include "shell/StartedTrackPage.h"
#include "video/ViewCommandIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

namespace {

class StartedAnalysisFilesTest : public StartedAppTest {
protected:
    StartedAnalysisFilesTest() { withSubsystems = true; }

    CAVIView* reopen(const QString& path)
    {
        fw::Document* doc = app->OpenDocumentFile(path);
        settle();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    void closeAll()
    {
        frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
        settle();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The text export's header line that starts with label, and its first row of numbers.
    static QStringList exported(const QString& path, const QString& label)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QString header, row;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("# ") + label))
                header = line.section(':', 1).trimmed();
            else if (!line.startsWith('#') && row.isEmpty())
                row = line;
        }
        return {header, row};
    }
};

// Runs script on args with openpyxl; its output, or the error it ended with.
QString runPython(const QString& python, const char* script, const QStringList& args)
{
    QProcess py;
    py.start(python, QStringList{"-c", QString::fromLatin1(script)} + args);
    if (!py.waitForFinished(60000))
        return QStringLiteral("python did not finish");
    const QString out = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    return py.exitCode() == 0 ? out : out + QString::fromUtf8(py.readAllStandardError());
}

} // namespace

TEST_F(StartedAnalysisFilesTest, ALoadedAnalysisBringsItsCalibrationAndTheUnitsBoxSaysWhatTheExportWrites)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    QString answer;
    const auto answerFiles = [&](CAVIView* video) {
        auto* link = dynamic_cast<VideoTrackingLink*>(video->trackingLink());
        link->chooseFile = [&](const FileRequest&) { return answer; };
        link->openText = [](const QString&) {};
        return link;
    };
    VideoTrackingLink* link = answerFiles(view);
    CTrackPanel* panel = PressStartAnalysis(frame);
    ASSERT_TRUE(panel && link->document());
    auto* units = fw::control<QComboBox>(panel, CTrackPanel::IDC_UNITS);

    // 100 pixels are 2 metres; a pick 150 pixels right of the origin; exported in metres.
    view->SetCurrentFrame(0);
    view->executeCommand(vcmd::ID_CALIBRATION);
    CCalibrationDlg* cal = link->calibrationDialog();
    ASSERT_TRUE(cal);
    view->SetReticlePosition(QPoint(100, 200));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SET_POINT1)->click();
    view->SetReticlePosition(QPoint(200, 200));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SET_POINT2)->click();
    fw::control<QLineEdit>(cal, CCalibrationDlg::IDC_DIMENSION)->setText(QStringLiteral("2"));
    fw::control<QComboBox>(cal, CCalibrationDlg::IDC_UNITS)->setCurrentIndex(2);
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_APPLY)->click();
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_CLOSE)->click();
    settle();
    view->SetReticlePosition(QPoint(150, 100));
    ASSERT_TRUE(link->document()->SelectFeatureAt());
    panel->UpdateControls();
    units->setCurrentIndex(3);
    emit units->activated(3);
    answer = dir.file("sample.strack");
    view->executeCommand(vcmd::ID_SAVE_ANALYSIS);
    closeAll();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('\n').toStdString();

    // Without a video, and with the video back but no analysis, an export could only be in pixels.
    panel->UpdateControls();
    EXPECT_EQ(units->currentText(), QStringLiteral("Pixels"));
    view = reopen(dir.file("sample.avi"));
    ASSERT_TRUE(view);
    link = answerFiles(view);
    panel->UpdateControls();
    EXPECT_EQ(units->count(), 1);
    EXPECT_EQ(units->currentText(), QStringLiteral("Pixels"));

    // Load Analysis: the track and its calibration; the box offers the units again.
    answer = dir.file("sample.strack");
    view->executeCommand(vcmd::ID_LOAD_ANALYSIS);
    settle();
    CAnalysisBasicDoc* doc = link->document();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->IsCalibrated());
    EXPECT_DOUBLE_EQ(doc->GetCalibrationRecord().scale, 50.0);
    EXPECT_FALSE(doc->isModified()) << "what was loaded is what the file holds";
    panel->UpdateControls();
    ASSERT_EQ(units->count(), 6);
    // Whatever the box shows, the export writes: pixels, then metres once chosen.
    struct Case {
        int item;
        const char* units;
        double x;
    };
    for (const Case& c : {Case{units->currentIndex(), "Pixels", 150.0}, Case{3, "Meters", 3.0}}) {
        units->setCurrentIndex(c.item);
        emit units->activated(c.item);
        panel->UpdateControls();
        EXPECT_EQ(units->currentText(), QLatin1String(c.units));
        answer = dir.file(QStringLiteral("%1.txt").arg(QLatin1String(c.units)));
        view->executeCommand(vcmd::ID_EXPORT_TEXT);
        EXPECT_EQ(exported(answer, QStringLiteral("Calibration "))[0], QStringLiteral("50.000000 Pixels / Meter"));
        const QStringList exportUnits = exported(answer, QStringLiteral("Export Units"));
        ASSERT_EQ(exportUnits.size(), 2);
        EXPECT_EQ(exportUnits[0], QLatin1String(c.units));
        EXPECT_NEAR(exportUnits[1].section(',', 2, 2).trimmed().toDouble(), c.x, 1e-5) << c.units;
    }
}

// The workbook saved with a range of the video holds that range's rows, in the units the save was
// asked for, and the analysis window keeps its own name.
TEST_F(StartedAnalysisFilesTest, TheRangeSavesWorkbookHoldsItsRowsScaledAndTheAnalysisKeepsItsName)
{
    const QString python = OpenpyxlPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    auto* page = qobject_cast<CSpreadsheetAnalysisPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAnalysis));
    ASSERT_TRUE(page);
    page->OnNew();
    settle();
    CAnalysisView* sheet = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(sheet && sheet->analysis());
    // 200 pixels a metre, the origin at the bottom left corner.
    page->OnCalibrate();
    CCalibrateSceneDlg* scene = sheet->sceneDialog();
    video->EnableReticle(true);
    video->SetReticlePosition({100, 400});
    scene->OnSetPoint(1);
    video->SetReticlePosition({300, 400});
    scene->OnSetPoint(2);
    scene->distanceEdit()->setText(QStringLiteral("1"));
    scene->unitsCombo()->setCurrentIndex(2);
    scene->OnCalibrateScale();
    video->SetReticlePosition({0, 479});
    scene->OnCalibrateOrigin();
    scene->OnOK();
    page->OnEnable();
    ASSERT_TRUE(sheet->analysis()->trackingEnabled);
    for (int f = 0; f < 6; ++f) {
        video->SetCurrentFrame(f);
        video->ShowCurrentFrame(true);
        video->SetReticlePosition({100 + 20 * f, 279 - 10 * f});
        page->OnSelect();
    }
    sheet->chooseSavePath = [&](const QString&) { return dir.file("sample.xlsx"); };
    ASSERT_TRUE(sheet->SaveSpreadsheet());
    const QString title = sheet->GetDocument()->title();
    const QString own = sheet->GetDocument()->pathName();
    const int zero = video->zeroFrame();

    // Save As, frames 2..4 from the zero frame, with the workbook scaled to units.
    rec.clear();
    QStringList seen;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* options = qobject_cast<avi::AviSaveOptionsDialog*>(modal)) {
            seen << "options";
            options->findChild<QComboBox*>("compressor")->setCurrentIndex(0);
            options->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            seen << "save";
            files->selectNameFilter(files->nameFilters().value(0));
            files->findChild<QLineEdit*>("fileNameEdit")->setText(dir.file("r"));
            fw::control<QRadioButton>(files, 1016)->click();  // Save frames
            fw::control<QLineEdit>(files, 1019)->setText(QString::number(2 - zero));
            fw::control<QLineEdit>(files, 1020)->setText(QString::number(4 - zero));
            auto* spreadsheet = fw::control<QCheckBox>(files, 1142);
            EXPECT_TRUE(spreadsheet->isEnabled());
            spreadsheet->setChecked(true);
            auto* scaled = fw::control<QCheckBox>(files, 1141);
            EXPECT_TRUE(scaled->isEnabled());
            scaled->setChecked(true);
            QMetaObject::invokeMethod(files, "accept");
            if (files->isVisible()) {
                seen << "kept open";
                files->reject();
            }
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            seen << other->windowTitle();
            other->reject();
        }
    });
    driver.start(5);
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    settle();
    driver.stop();
    EXPECT_EQ(seen, QStringList({"save", "options"}));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(dir.file("r.xlsx")));
    EXPECT_EQ(sheet->GetDocument()->title(), title);
    EXPECT_EQ(sheet->GetDocument()->pathName(), own);

    // Rows 16..18 are frames 2, 3 and 4 in metres from the origin; nothing after them.
    static const char kCheck[] = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
zero = int(sys.argv[2])
rows = []
for r in range(16, 22):
    a, c, d = ws.cell(row=r, column=1).value, ws.cell(row=r, column=3).value, ws.cell(row=r, column=4).value
    if a is None:
        break
    rows.append((a, c, d))
want = [(f - zero, (100 + 20 * f) / 200, (479 - (279 - 10 * f)) / 200) for f in (2, 3, 4)]
assert len(rows) == 3, rows
for got, exp in zip(rows, want):
    assert got[0] == exp[0] and abs(got[1] - exp[1]) < 1e-4 and abs(got[2] - exp[2]) < 1e-4, (got, exp)
assert ws["C2"].value == "Pixels/meter", ws["C2"].value
print("ok")
)";
    EXPECT_EQ(runPython(python, kCheck, {dir.file("r.xlsx"), QString::number(zero)}), QStringLiteral("ok"));
}

// A tracking workbook exported from the STrack page, opened in the program and saved again keeps
// its Time cell a time of day.
TEST_F(StartedAnalysisFilesTest, AnExportedWorkbookSavedAgainKeepsItsTimeOfDay)
{
    const QString python = OpenpyxlPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    showMainWindow(QSize(1200, 900));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    auto* link = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
    link->openText = [](const QString&) {};
    CTrackPanel* panel = PressStartAnalysis(frame);
    ASSERT_TRUE(panel && link->document());
    view->SetReticlePosition(QPoint(150, 100));
    ASSERT_TRUE(link->document()->SelectFeatureAt());
    panel->UpdateControls();

    const QString book = dir.file("positions.xlsx");
    ExportToWorkbook(panel, book);
    ASSERT_TRUE(QFileInfo::exists(book));

    // Opened as File Open opens it, then saved from its window's own menu.
    auto* opened = qobject_cast<CAnalysisDoc*>(app->OpenDocumentFile(book));
    settle();
    ASSERT_TRUE(opened);
    auto* window = qobject_cast<CAnalysisView*>(opened->views().value(0));
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->executeCommand(CAnalysisView::ID_SAVE_SHEET));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('\n').toStdString();

    static const char kCheck[] = R"(
import sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
b10 = ws["B10"]
assert isinstance(b10.value, datetime.time), repr(b10.value)
assert b10.number_format == "h:mm:ss AM/PM", b10.number_format
assert ws["A10"].value == "Time:" and ws["A1"].font.b
print("ok")
)";
    EXPECT_EQ(runPython(python, kCheck, {book}), QStringLiteral("ok"));
}
