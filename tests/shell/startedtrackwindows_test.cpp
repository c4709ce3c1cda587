// The tracking windows in the program as it ships, on the bundled sample: the STrack page, the
// calibration dialog turning picks into metres, the feature editor adding and restyling features,
// the track file's round trip through Save and Load Analysis, the text export shown by the desktop,
// and the question when a video with changed tracking closes.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/CalibrationDlg.h"
#include "analysis/FeatureEditorDlg.h"
#include "analysis/TrackPanel.h"
#include "analysis/VideoTrackingLink.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "core/ColorListCtrl.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/StartedAppTest.h"
#include "shell/StartedTrackPage.h"
#include "shell/SystemConfigDlg.h"
#include "video/AVIView.h"
#include "video/ViewCommandIds.h"
#include "video/ZoomView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>

namespace {

class StartedTrackWindowsTest : public StartedAppTest {
protected:
    StartedTrackWindowsTest() { withSubsystems = true; }
};

} // namespace

TEST_F(StartedTrackWindowsTest, PageCalibrationEditorTrackFileExportAndClose)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    auto* link = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
    ASSERT_TRUE(link);
    QStringList asked;
    QString answer;
    std::vector<bool> overwriteAsked;
    link->chooseFile = [&](const FileRequest& r) {
        asked << r.title;
        if (r.save)
            overwriteAsked.push_back(r.overwritePrompt);
        return answer;
    };
    QStringList opened;
    link->openText = [&](const QString& path) { opened << path; };

    // The page: a video without analysis offers the start button, which makes the document.
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTrack);
    auto* panel = dynamic_cast<CTrackPanel*>(frame->controlPanel()->page(CControlPanelBar::PageTrack));
    ASSERT_TRUE(panel && panel->windowExists());
    panel->UpdateControls();
    auto* start = fw::control<QPushButton>(panel, CTrackPanel::IDC_START_ANALYSIS);
    ASSERT_TRUE(start->isEnabled());
    start->click();
    settle();
    CAnalysisBasicDoc* doc = link->document();
    ASSERT_TRUE(doc);
    view->SetCurrentFrame(0);
    panel->UpdateControls();
    EXPECT_FALSE(fw::control<QPushButton>(panel, CTrackPanel::IDC_EXPORT)->isEnabled()) << "no point yet";

    // Calibrate from two picks: 100 pixels are 2 metres.
    view->executeCommand(vcmd::ID_CALIBRATION);
    CCalibrationDlg* cal = link->calibrationDialog();
    ASSERT_TRUE(cal && cal->isVisible());
    view->SetReticlePosition(QPoint(100, 200));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SET_POINT1)->click();
    view->SetReticlePosition(QPoint(200, 200));
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SET_POINT2)->click();
    fw::control<QLineEdit>(cal, CCalibrationDlg::IDC_DIMENSION)->setText(QStringLiteral("2"));
    fw::control<QComboBox>(cal, CCalibrationDlg::IDC_UNITS)->setCurrentIndex(2);
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_APPLY)->click();
    // The calibration file's Save asks before overwriting only while "Prompt Before Overwrite" is on.
    answer = dir.file("scene.ccc");
    for (const bool prompt : {true, false}) {
        frame->systemConfig().SetPromptBeforeOverwrite(prompt);
        fw::control<QPushButton>(cal, CCalibrationDlg::IDC_SAVE)->click();
    }
    EXPECT_EQ(overwriteAsked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(QFileInfo::exists(dir.file("scene.ccc")));
    frame->systemConfig().SetPromptBeforeOverwrite(true);
    answer.clear();
    overwriteAsked.clear();
    fw::control<QPushButton>(cal, CCalibrationDlg::IDC_CLOSE)->click();
    settle();
    EXPECT_FALSE(cal->isVisible());
    ASSERT_TRUE(doc->IsCalibrated());
    EXPECT_DOUBLE_EQ(doc->GetCalibrationRecord().scale, 50.0);

    // A pick at frame 0; the page then offers the metre units, and the grid reads metres.
    view->SetReticlePosition(QPoint(150, 100));
    ASSERT_TRUE(doc->SelectFeatureAt());
    panel->UpdateControls();
    auto* units = fw::control<QComboBox>(panel, CTrackPanel::IDC_UNITS);
    ASSERT_EQ(units->count(), 6);
    EXPECT_TRUE(fw::control<QPushButton>(panel, CTrackPanel::IDC_EXPORT)->isEnabled());
    units->setCurrentIndex(3);
    emit units->activated(3);
    EXPECT_EQ(doc->GetMeasurementMode(), units::kMeters);
    float x = 0, y = 0;
    ASSERT_TRUE(doc->GetCalibratedPoint(0, 0, x, y));
    float metres = 0;
    ASSERT_TRUE(doc->ToCalibratedUnits(x, metres, units::kMeters));
    EXPECT_NEAR(metres, 3.0, 1e-5) << "150 pixels right of the origin";

    // A feature magnifier command opens the magnifier of its feature; the same command closes it.
    ASSERT_TRUE(view->executeCommand(vcmd::ID_FEATURE_MAGNIFIER_FIRST));
    settle();
    CZoomView* magnifier = view->FindFeatureMagnifier(0);
    ASSERT_TRUE(magnifier);
    EXPECT_TRUE(magnifier->featureMode());
    EXPECT_EQ(magnifier->document()->title(), view->GetDocument()->title() + QStringLiteral(" Analysis Feature 1"));
    view->executeCommand(vcmd::ID_FEATURE_MAGNIFIER_FIRST);
    settle();
    EXPECT_FALSE(view->FindFeatureMagnifier(0));

    // The feature editor: Add gives a second feature, a style change restyles the selected row.
    view->executeCommand(vcmd::ID_FEATURES_EDITED);
    CFeatureEditorDlg* editor = link->featureEditorDialog();
    ASSERT_TRUE(editor && editor->isVisible());
    fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_ADD)->click();
    settle();
    EXPECT_EQ(doc->GetFeatureCount(), 2);
    ASSERT_EQ(editor->list()->GetItemCount(), 2);
    for (int rule : {2, 4})
        EXPECT_EQ(editor->list()->listModel()->item(1, rule)->data(colorlist::SwatchRole).value<QColor>(),
                  QColor(Qt::black))
            << rule;
    editor->selectRow(1);
    fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_STYLE)->click();
    EXPECT_TRUE(editor->markerEditor()->isVisible());
    fw::control<QComboBox>(editor->markerEditor(), CMarkerEditorDlg::IDC_SHAPE)->setCurrentIndex(3);
    fw::control<QSpinBox>(editor->markerEditor(), CMarkerEditorDlg::IDC_SIZE)->setValue(8);
    settle();
    fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_APPLY)->click();
    settle();
    CFeatureDef second;
    doc->GetFeatureDef(1, second);
    EXPECT_EQ(second.shape, 3);
    EXPECT_EQ(second.halfSize, 8);
    fw::control<QPushButton>(editor, CFeatureEditorDlg::IDC_CLOSE)->click();
    EXPECT_FALSE(editor->markerEditor()->isVisible());

    // Save and Load Analysis: the track file beside the video gives the points back.
    answer = dir.file("sample.strack");
    view->executeCommand(vcmd::ID_SAVE_ANALYSIS);
    EXPECT_TRUE(QFileInfo::exists(answer));
    EXPECT_FALSE(doc->isModified());
    doc->ClearAllFeatures();
    // The load would replace the cleared points: asked first, answered without saving.
    rec.clear();
    rec.script(fw::Answer::No);
    view->executeCommand(vcmd::ID_LOAD_ANALYSIS);
    settle();
    EXPECT_EQ(rec.texts(), QStringList{"The tracking of sample.avi has changed.\nSave it to a track file?"});
    rec.clear();
    CFeaturePoint p;
    ASSERT_TRUE(doc->GetPoint(0, 0, p));
    EXPECT_EQ(QPoint(p.x, p.y), QPoint(1500, 1000));
    EXPECT_EQ(doc->GetFeatureCount(), 2);

    // Export as text: written, then shown by the desktop.
    answer = dir.file("positions.txt");
    view->executeCommand(vcmd::ID_EXPORT_TEXT);
    ASSERT_EQ(opened, QStringList{answer});
    QFile text(answer);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains("# Export Units : Meters"));
    EXPECT_TRUE(asked.contains(QStringLiteral("Export Analysis to File")));
    // The page's own export and the spreadsheet choice (its save dialog cancelled).
    fw::control<QComboBox>(panel, CTrackPanel::IDC_FORMAT)->setCurrentIndex(0);
    emit fw::control<QComboBox>(panel, CTrackPanel::IDC_FORMAT)->activated(0);
    fw::control<QPushButton>(panel, CTrackPanel::IDC_EXPORT)->click();
    EXPECT_EQ(opened.size(), 2);

    // A lock button shows its feature's state in a picture, never blank.
    auto* lock = fw::control<QAbstractButton>(panel, CTrackPanel::kLock[0]);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->icon().isNull());
    EXPECT_EQ(lock->accessibleName(), QStringLiteral("Active"));
    const qint64 activePicture = lock->icon().cacheKey();
    if (lock->isEnabled()) {
        lock->click();
        settle();
        EXPECT_EQ(lock->accessibleName(), QStringLiteral("Locked"));
        EXPECT_NE(lock->icon().cacheKey(), activePicture);
        lock->click();
        settle();
    }
    // The page's other buttons: select, zoom, lock, feature rows, the auto-feature choice.
    for (int id : {int(CTrackPanel::IDC_SELECT), int(CTrackPanel::IDC_ZOOM), CTrackPanel::kLock[0],
                   CTrackPanel::kOnBox[0], CTrackPanel::kSwatch[1]})
        if (auto* b = fw::control<QAbstractButton>(panel, id); b && b->isEnabled())
            b->click();
    settle();
    EXPECT_EQ(doc->GetSelectedFeature(), 1);
    EXPECT_TRUE(doc->IsFeatureActive(0)) << "locked, then unlocked";
    view->executeCommand(vcmd::ID_UNIT_FIRST + 1);
    EXPECT_TRUE(doc->IsAutoTrackMode());
    view->executeCommand(vcmd::ID_UNIT_DEFAULT);
    EXPECT_FALSE(doc->IsAutoTrackMode());
    fw::control<QPushButton>(panel, CTrackPanel::IDC_CALIBRATE)->click();
    EXPECT_TRUE(cal->isVisible());

    // Closing the video with changed tracking asks; Cancel keeps it open, No lets it go.
    doc->SetFeatureActive(1, false);
    ASSERT_TRUE(doc->isModified());
    QPointer<fw::ChildFrame> child = view->parentFrame();
    ASSERT_TRUE(child);
    QWidget* sub = child->subWindow() ? static_cast<QWidget*>(child->subWindow()) : child.data();
    rec.clear();
    rec.script(fw::Answer::Cancel);
    sub->close();
    settle();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_TRUE(rec.calls()[0].text.contains(QStringLiteral("Save it to a track file?")));
    EXPECT_TRUE(link->document()) << "Cancel keeps the video";
    rec.script(fw::Answer::No);
    sub->close();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rec.calls().size(), 2u);
    EXPECT_FALSE(child) << "No lets the video close";
}

TEST_F(StartedTrackWindowsTest, PageTrackForwardFollowsTheBallAndTheSameButtonAborts)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    auto* link = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
    ASSERT_TRUE(link);
    CTrackPanel* panel = PressStartAnalysis(frame);
    ASSERT_TRUE(panel);
    CAnalysisBasicDoc* doc = link->document();
    ASSERT_TRUE(doc);

    // The sample's ball sits at (39.5, 389.5) in frame 0: a 31 x 31 region around it.
    const auto markBall = [&] {
        view->SetCurrentFrame(0);
        CFeatureRegion region;
        region.left = 40 - 15;
        region.top = 390 - 15;
        region.right = 40 + 16;  // right and bottom exclusive
        region.bottom = 390 + 16;
        region.kind = 2;
        region.state = CFeaturePoint::kByHand;
        doc->SetPointAndRegion(0, 0, true, CFeaturePoint{400, 3900, CFeaturePoint::kByHand}, true, region);
        panel->UpdateControls();
    };
    const auto waitWhileTracking = [&] {
        for (int i = 0; i < 6000 && doc->IsTracking(); ++i) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        settle();
        panel->UpdateControls();
    };
    const auto lastTracked = [&] {
        int last = 0;
        CFeaturePoint p;
        for (int k = 1; k < view->frameCount(); ++k)
            if (doc->GetPoint(k, 0, p))
                last = k;
        return last;
    };
    auto* forward = fw::control<QPushButton>(panel, CTrackPanel::IDC_TRACK_FORWARD);
    auto* backward = fw::control<QPushButton>(panel, CTrackPanel::IDC_TRACK_BACKWARD);

    // The backward button's tip is worded one way when the page opens and another after a run.
    EXPECT_EQ(backward->toolTip(), QStringLiteral("Auto-Track the Current Region Backward"));

    // Track Forward, for the auto-tracked feature 1, runs to the end of the ball's flight; the
    // markers follow it.
    auto* autoFeature = fw::control<QComboBox>(panel, CTrackPanel::IDC_AUTO_FEATURE);
    autoFeature->setCurrentIndex(1);
    emit autoFeature->activated(1);
    markBall();
    ASSERT_TRUE(forward->isEnabled());
    forward->click();
    ASSERT_TRUE(doc->IsTracking());
    EXPECT_EQ(forward->text(), QStringLiteral("Abort Tracking"));
    EXPECT_EQ(backward->text(), QStringLiteral("Abort Tracking"));
    EXPECT_EQ(backward->toolTip(), QStringLiteral("Abort the Tracking Process"));
    waitWhileTracking();
    ASSERT_FALSE(doc->IsTracking());
    EXPECT_EQ(forward->text(), QStringLiteral("Track Forward"));
    EXPECT_EQ(backward->toolTip(), QStringLiteral("Auto-Track the Current Region in Reverse"));
    const int fullRun = lastTracked();
    ASSERT_GT(fullRun, 40);
    CFeaturePoint p;
    ASSERT_TRUE(doc->GetPoint(20, 0, p));
    EXPECT_NEAR(p.x / 10.0, 40 + 7.0 * 20 - 0.5, 1.0);
    EXPECT_EQ(p.state, CFeaturePoint::kByTracker);

    // Again, and at once the same button aborts: the run ends well before the first one did.
    doc->ClearAllAutoTracked();
    markBall();
    forward->click();
    ASSERT_TRUE(doc->IsTracking());
    forward->click();
    waitWhileTracking();
    EXPECT_FALSE(doc->IsTracking());
    EXPECT_EQ(forward->text(), QStringLiteral("Track Forward"));
    EXPECT_LT(lastTracked(), fullRun);
    EXPECT_TRUE(rec.calls().empty()) << rec.calls()[0].text.toStdString();
}

TEST_F(StartedTrackWindowsTest, AFeatureAddedWhileAutoTrackingComesBackUnlockedInManual)
{
    // Auto Track 1 on one feature, a second feature added and Auto Track 1 chosen again (which
    // locks the others while it runs), then Manual: the user never locked feature 2, so it is on.
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    auto* link = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
    CTrackPanel* panel = PressStartAnalysis(frame);
    ASSERT_TRUE(link && panel && link->document());
    CAnalysisBasicDoc* doc = link->document();
    const auto choose = [&](int id, int index) {
        auto* combo = fw::control<QComboBox>(panel, id);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        settle();
        panel->UpdateControls();
    };
    choose(CTrackPanel::IDC_AUTO_FEATURE, 1);
    choose(CTrackPanel::IDC_FEATURE_COUNT, 1);
    ASSERT_EQ(doc->GetFeatureCount(), 2);
    choose(CTrackPanel::IDC_AUTO_FEATURE, 1);
    choose(CTrackPanel::IDC_AUTO_FEATURE, 0);
    EXPECT_TRUE(doc->IsFeatureActive(0));
    EXPECT_TRUE(doc->IsFeatureActive(1));
    EXPECT_TRUE(fw::control<QCheckBox>(panel, CTrackPanel::kOnBox[1])->isChecked());
}
