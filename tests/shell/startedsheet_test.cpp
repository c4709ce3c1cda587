// The spreadsheet analysis in the program as it ships, on the bundled sample: New from the
// "Analysis" page, calibrate, Enable, picks over frames fill rows from 16, the golf-ball analysis
// writes its results, the workbook saves as .xlsx and File Open reopens it, and the points come
// back when the video is opened again.
#include "analysis/AnalysisView.h"
#include "analysis/CalibrateSceneDlg.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/VideoSheet.h"
#include "shell/ControlPanelBar.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/BinaryDataFile.h"

#include "platform/workbook/Workbook.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

class StartedSheetTest : public StartedAppTest {
protected:
    StartedSheetTest() { withSubsystems = true; }

    CAVIView* openVideo(const QString& path)
    {
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
};

} // namespace

TEST_F(StartedSheetTest, PicksFillTheSheetTravelWithTheVideoAndTheWorkbookReopens)
{
    showMainWindow(QSize(1200, 900));
    const QString path = dir.file("sample.avi");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + "/sample.avi", path));
    CAVIView* video = openVideo(path);
    ASSERT_TRUE(video && video->hasSource());
    auto* panel = qobject_cast<CSpreadsheetAnalysisPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAnalysis));
    ASSERT_TRUE(panel);

    panel->OnNew();
    QApplication::processEvents();
    CAnalysisView* view = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(view && view->analysis());
    EXPECT_EQ(video->spreadsheet(), view);
    EXPECT_EQ(view->GetDocument()->workbook().sheet(0)->cell(QStringLiteral("A1")).toText(), "sample.avi");
    panel->OnFeatureCountChanged(1);  // two features: the ball's two marks

    // Without a calibration tracking cannot start.
    view->retained() = {};
    panel->OnEnable();
    EXPECT_EQ(rec.lastText(), QStringLiteral("Scene has not been calibrated."));

    // Calibrate on the bar's two markers: point 1, point 2, 1 meter apart.
    view->analysis()->frameRate = 1000;
    panel->OnCalibrate();
    CCalibrateSceneDlg* scene = view->sceneDialog();
    ASSERT_TRUE(scene->isVisible());
    video->EnableReticle(true);
    video->SetReticlePosition({100, 400});
    scene->OnSetPoint(1);
    video->SetReticlePosition({300, 400});
    scene->OnSetPoint(2);
    scene->distanceEdit()->setText(QStringLiteral("1"));
    scene->unitsCombo()->setCurrentIndex(2);
    scene->OnCalibrateScale();
    EXPECT_EQ(scene->scaleText().trimmed(), QStringLiteral("200.00"));
    scene->OnCalibrateTilt();
    video->SetReticlePosition({0, 479});
    scene->OnCalibrateOrigin();
    scene->frameRateEdit()->setText(QStringLiteral("1000"));
    scene->OnOK();
    EXPECT_TRUE(view->retained().HasRetainedCalibration());

    panel->OnEnable();
    ASSERT_TRUE(view->analysis()->trackingEnabled);
    // Both features picked over three frames.
    for (int k = 0; k < 3; ++k) {
        video->SetCurrentFrame(k);
        video->ShowCurrentFrame(true);
        video->SetReticlePosition({100 + 10 * k, 300 - 5 * k});
        panel->OnSelect();
        video->SetReticlePosition({110 + 10 * k, 310 - 5 * k});
        panel->OnSelect();
    }
    const wb::Sheet& sheet = *view->GetDocument()->workbook().sheet(0);
    EXPECT_EQ(sheet.cell(QStringLiteral("A16")).toText(), "0");
    EXPECT_EQ(sheet.cell(QStringLiteral("A18")).toText(), "2");
    EXPECT_EQ(sheet.cell(QStringLiteral("C16")).toText(), "100");
    panel->OnGolfBall();
    // The sample has no recorded rate: its times count frames.
    EXPECT_EQ(sheet.cell(QStringLiteral("B7")).toText(), "10");
    EXPECT_EQ(sheet.cell(QStringLiteral("B8")).toText(), "5");
    EXPECT_EQ(sheet.cell(QStringLiteral("B11")).toText(), "26.5651");
    panel->OnEnable();  // off: the sheet is rebuilt from the data
    EXPECT_EQ(sheet.cell(QStringLiteral("C18")).toText(), "120");

    // Save as .xlsx, then File Open brings it back in a window of its own.
    view->chooseSavePath = [&](const QString&) { return dir.file("sample.xlsx"); };
    ASSERT_TRUE(view->SaveSpreadsheet());
    fw::Document* reopened = app->OpenDocumentFile(dir.file("sample.xlsx"));
    auto* again = qobject_cast<CAnalysisDoc*>(reopened);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->workbook().sheet(0)->cell(QStringLiteral("C18")).toText(), "120");

    // The points are written with the video's data file and read when it opens again.
    video->saveBinaryDataFile();
    CAnalysisData fresh;
    BinaryDataFile file;
    file.addSection(&fresh);
    ASSERT_TRUE(file.LoadBinaryDataFile(dir.file("sample.au3")));
    EXPECT_EQ(fresh.pointFrameCount(), 3);
    EXPECT_EQ(fresh.point(1, 2), (CAnalysisData::Point{1300, 3000}));
}
