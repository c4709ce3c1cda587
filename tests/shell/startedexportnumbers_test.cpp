// Numbers the program writes and shows after a calibration, in the program as it ships: the STrack
// page's export to a workbook (its save dialog answered) and to text, read back by openpyxl and
// held against the exact positions; the calibration dialog's units box; the Analysis page's
// reticle readout after the scene was calibrated through its dialog's buttons.
#include "common/Screenshots.h"
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisView.h"
#include "analysis/CalibrateSceneDlg.h"
#include "analysis/CalibrationDlg.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/TrackPanel.h"
#include "analysis/VideoSheet.h"
#include "analysis/VideoTrackingLink.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/StartedAppTest.h"
#include "shell/StartedTrackPage.h"
#include "video/AVIView.h"
#include "video/ViewCommandIds.h"

#include <QStyle>
#include <QTabBar>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

class StartedExportNumbersTest : public StartedAppTest {
protected:
    StartedExportNumbersTest() { withSubsystems = true; }
};

// Every exported position against the exact one: point (x10, y10) in tenths of a pixel, origin
// (3400, 3000) tenths, 200 pixels a metre, so x = (x10 - 3400) / divisor with divisor 2000 for
// metres and 20 for centimetres. The workbook cell holds that decimal (the double nearest to it);
// the text export shows it with seven digits.
const char* kCheck = R"(
import sys, openpyxl
book, text, divisor, points = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
expected = []
for p in points.split(";"):
    x10, y10 = (int(v) for v in p.split(","))
    expected.append(((x10 - 3400) / divisor, (y10 - 3000) / divisor))
ws = openpyxl.load_workbook(book).worksheets[0]
lines = [l.split(",") for l in open(text) if not l.startswith("#")]
assert len(lines) == len(expected), (len(lines), len(expected))
wrong = []
for i, (x, y) in enumerate(expected):
    cells = (ws.cell(row=25 + i, column=3).value, ws.cell(row=25 + i, column=4).value)
    shown = tuple(t.strip() for t in lines[i][2:4])
    if cells != (x, y) or shown != ("%.6e" % x, "%.6e" % y):
        wrong.append((i, cells, (x, y), shown))
assert not wrong, "%d of %d rows: %s" % (len(wrong), len(expected), wrong[:4])
print("ok")
)";

} // namespace

TEST_F(StartedExportNumbersTest, CalibratedPositionsReachWorkbookAndTextAsTheirDecimals)
{
    const QString python = OpenpyxlPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    showMainWindow(QSize(1200, 900));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    auto* link = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
    ASSERT_TRUE(link);
    QString answer;
    link->chooseFile = [&](const FileRequest&) { return answer; };
    link->openText = [](const QString&) {};
    CTrackPanel* panel = PressStartAnalysis(frame);
    ASSERT_TRUE(panel);
    CAnalysisBasicDoc* doc = link->document();
    ASSERT_TRUE(doc);

    // The units box of a fresh calibration shows the unit Calibrate takes: Feet, never a blank.
    view->SetCurrentFrame(0);
    view->executeCommand(vcmd::ID_CALIBRATION);
    CCalibrationDlg* cal = link->calibrationDialog();
    ASSERT_TRUE(cal && cal->isVisible());
    auto* unitsBox = fw::control<QComboBox>(cal, CCalibrationDlg::IDC_UNITS);
    EXPECT_EQ(unitsBox->currentText(), QStringLiteral("Feet"));
    view->SetReticlePosition(QPoint(100, 200));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SET_POINT1)->click();
    view->SetReticlePosition(QPoint(500, 200));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SET_POINT2)->click();
    fw::control<QLineEdit>(cal, CCalibrationDlg::IDC_DIMENSION)->setText(QStringLiteral("2.000"));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_APPLY)->click();
    settle();
    EXPECT_EQ(unitsBox->currentText(), QStringLiteral("Feet"));
    EXPECT_EQ(doc->GetCalibrationRecord().units, units::kFeet);

    // 2 metres over 400 pixels, the axes moved onto (340, 300) without turning them.
    unitsBox->setCurrentIndex(units::kMeters);
    view->SetReticlePosition(QPoint(340, 300));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_MOVE_COORDINATES)->click();
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_APPLY)->click();
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_CLOSE)->click();
    settle();
    ASSERT_TRUE(doc->IsCalibrated());
    ASSERT_EQ(doc->GetCalibrationRecord().scale, 200.0);
    ASSERT_EQ(doc->GetCalibrationRecord().alpha, 0.0);

    // Tracked points in tenths of a pixel, as the tracker stores them.
    QStringList points;
    const int frames = std::min(view->frameCount(), 40);
    for (int f = 0; f < frames; ++f) {
        CFeaturePoint p;
        p.x = 3437 + 211 * f - (f % 3) * 7, p.y = 2213 + 97 * f, p.state = 1;
        doc->SetPointAndRegion(f, 0, true, p, false, CFeatureRegion{});
        points << QStringLiteral("%1,%2").arg(p.x).arg(p.y);
    }
    panel->UpdateControls();

    auto* units = fw::control<QComboBox>(panel, CTrackPanel::IDC_UNITS);
    for (const auto& [unitsItem, divisor] : {std::pair{3, 2000}, std::pair{5, 20}}) {
        SCOPED_TRACE(divisor);
        ASSERT_EQ(units->count(), 6);
        units->setCurrentIndex(unitsItem);
        emit units->activated(unitsItem);
        const QString book = dir.file(QStringLiteral("positions%1.xlsx").arg(divisor));
        const QString text = dir.file(QStringLiteral("positions%1.txt").arg(divisor));

        ExportToWorkbook(panel, book);
        ASSERT_TRUE(QFile::exists(book));
        answer = text;
        view->executeCommand(vcmd::ID_EXPORT_TEXT);
        ASSERT_TRUE(QFile::exists(text));

        QProcess py;
        py.start(python, {"-c", kCheck, book, text, QString::number(divisor), points.join(';')});
        ASSERT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        EXPECT_EQ(py.readAllStandardOutput().trimmed(), "ok");
    }
}

// The Analysis page reads the reticle from the calibrated origin in pixels and in the units of the
// scale just calibrated: after 2 metres over 400 pixels, 200 pixels a metre.
TEST_F(StartedExportNumbersTest, AnalysisPageReadsTheReticleInTheCalibration)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    auto* panel = qobject_cast<CSpreadsheetAnalysisPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAnalysis));
    ASSERT_TRUE(panel);
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageAnalysis);
    const auto click = [panel](int id) {
        panel->UpdateControls();
        auto* b = fw::control<QAbstractButton>(panel, id);
        ASSERT_TRUE(b && b->isEnabled()) << id;
        b->click();
        settle();
    };
    video->EnableReticle(true);
    const auto clickVideo = [video](QPoint image) {
        QTest::mouseClick(video->viewport(), Qt::LeftButton, {}, video->ImageToClient(image, 1));
        QApplication::processEvents();
    };
    const auto field = [panel](int id) { return fw::control<QLineEdit>(panel, id)->text(); };

    // Without an analysis the page has no calibration: no reading from an origin it does not have.
    clickVideo({59, 399});
    panel->UpdateControls();
    EXPECT_EQ(field(1153), QString());
    EXPECT_EQ(field(1009), QString());

    click(1038);  // New
    CAnalysisView* sheetView = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(sheetView);
    click(1053);  // Calibrate
    CCalibrateSceneDlg* scene = sheetView->sceneDialog();
    ASSERT_TRUE(scene && scene->isVisible());
    // The user clicks the reticle onto the video, then presses the dialog's buttons.
    const auto press = [scene](const char* text) {
        for (auto* b : scene->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text))
                return b->click();
        ADD_FAILURE() << text;
    };
    clickVideo({100, 400});
    press("Set Point #1");
    clickVideo({500, 400});
    press("Set Point #2");
    scene->distanceEdit()->setText(QStringLiteral("2.000"));
    scene->unitsCombo()->setCurrentIndex(2);
    press("Calibrate Scale Factor");
    clickVideo({40, 420});
    press("Calibrate Origin");
    press("OK");
    settle();
    EXPECT_TRUE(rec.calls().empty()) << rec.lastText().toStdString();

    // The page follows the reticle on its own, as the program refreshes it.
    clickVideo({99, 358});
    for (int i = 0; i < 500 && field(1153) != QStringLiteral("59, 62"); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(field(1153), QStringLiteral("59, 62"));
    EXPECT_EQ(field(1009), QStringLiteral("0.2950, 0.3100"));
    // Each reading shows whole in its field; the units fields hold metres to four places with
    // their signs.
    for (const auto& [id, text] : {std::pair{1153, field(1153)}, {1154, field(1154)},
                                   {1009, QStringLiteral("-12.3456, -12.3456")}, {1010, field(1010)}}) {
        const auto* edit = fw::control<QLineEdit>(panel, id);
        const int frameWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(text), edit->width() - 2 * frameWidth - 4)
            << id << " " << text.toStdString();
    }
    QTabBar* tabs = frame->controlPanel()->tabStrip();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("Analysis"))
            tabs->setCurrentIndex(i);
    shots::fillScreen(frame);
    shots::shoot(shots::onThisScreen(QStringLiteral("analysis-origin")), frame);
}
