// The two analysis pages of the control panel in the program as it ships, on the bundled sample:
// which window the spreadsheet analysis page leaves in sight after it rebuilds the sheet, and when
// the track page lets its track and zoom buttons be pressed.
#include "analysis/SceneCalibration.h"
#include "analysis/SheetOptionsDlg.h"
#include "analysis/TrackPanel.h"
#include "common/StartedAnalysisPageTest.h"
#include "platform/framework/Settings.h"
#include "platform/workbook/Workbook.h"
#include "video/ViewCommandIds.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

class StartedAnalysisPagesTest : public StartedAnalysisPageTest {
protected:
    // "Analysis On" for the video, then its STrack page shown: the page, or none; doc the video's
    // tracking document.
    CTrackPanel* trackPage(CAVIView* video, CAnalysisBasicDoc*& doc)
    {
        video->executeCommand(vcmd::ID_ANALYSIS_ON);
        auto* link = dynamic_cast<VideoTrackingLink*>(video->trackingLink());
        doc = link ? link->document() : nullptr;
        if (!doc || !doc->IsAnalysisOn())
            return nullptr;
        frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTrack);
        auto* panel = dynamic_cast<CTrackPanel*>(frame->controlPanel()->page(CControlPanelBar::PageTrack));
        return panel && panel->windowExists() ? panel : nullptr;
    }
    // Feature 1 picked by hand at frame 0 with a 31 x 31 region there, so it could be tracked from there.
    static void markFeatureAtFrame0(CAnalysisBasicDoc& doc)
    {
        CFeatureRegion region;
        region.left = 25, region.top = 375, region.right = 56, region.bottom = 406;
        region.kind = 2;
        region.state = CFeaturePoint::kByHand;
        doc.SetPointAndRegion(0, 0, true, CFeaturePoint{400, 3900, CFeaturePoint::kByHand}, true, region);
    }
};

} // namespace

TEST_F(StartedAnalysisPagesTest, RebuildingTheSheetShowsItAgainUnlessFeatureTrackingIsOn)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    ASSERT_TRUE(panel);
    QMdiSubWindow* videoWindow = video->parentFrame()->subWindow();
    ASSERT_TRUE(videoWindow);
    const auto sheetWindow = [&]() -> QMdiSubWindow* {
        CAnalysisView* v = VideoSheet::of(video)->analysisView();
        return v && v->parentFrame() ? v->parentFrame()->subWindow() : nullptr;
    };

    // A pick with feature tracking on; Sort then rebuilds the sheet and keeps it minimised.
    CAnalysisView* view = trackingAnalysis(video);
    ASSERT_TRUE(view);
    video->SetReticlePosition({100, 200});
    click(panel, 1029);  // Select
    ASSERT_TRUE(view->analysis()->data().hasPoints());
    click(panel, 1002);  // Sort
    ASSERT_TRUE(sheetWindow());
    EXPECT_TRUE(sheetWindow()->isMinimized());
    click(panel, 3010);  // Disable
    ASSERT_FALSE(view->analysis()->trackingEnabled);

    // Tracking off: Sort and Clr. Frwd bring a minimised sheet up again, the video staying in front.
    for (const int id : {1002, 1097}) {
        sheetWindow()->showMinimized();
        frame->activateFrame(video->parentFrame());
        QApplication::processEvents();
        click(panel, id);
        ASSERT_TRUE(sheetWindow()) << id;
        EXPECT_FALSE(sheetWindow()->isMinimized()) << id;
        EXPECT_EQ(frame->mdiArea()->activeSubWindow(), videoWindow) << id;
    }

    // Reload makes the sheet anew from the video's points: shown too.
    view->GetDocument()->setModifiedFlag(false);
    sheetWindow()->close();
    ASSERT_TRUE(waitFor([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !VideoSheet::of(video)->analysisView();
    })) << rec.texts().join('|').toStdString();
    frame->activateFrame(video->parentFrame());
    QApplication::processEvents();
    click(panel, 1187);  // Reload
    view = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(view && sheetWindow());
    EXPECT_FALSE(sheetWindow()->isMinimized());
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), videoWindow);
    EXPECT_EQ(view->GetDocument()->workbook().sheet(0)->cell(QStringLiteral("C16")).toText(), "100");
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedAnalysisPagesTest, TrackButtonsAndZoomAreForTheAutoTrackedFeatureOnly)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CAnalysisBasicDoc* doc = nullptr;
    CTrackPanel* panel = trackPage(video, doc);
    ASSERT_TRUE(panel);
    video->SetCurrentFrame(0);
    markFeatureAtFrame0(*doc);

    auto* autoFeature = fw::control<QComboBox>(panel, CTrackPanel::IDC_AUTO_FEATURE);
    ASSERT_TRUE(autoFeature);
    const struct {
        int item;  // "Manual", "1"
        bool enabled;
    } cases[] = {{0, false}, {1, true}, {0, false}};
    for (const auto& c : cases) {
        panel->UpdateControls();
        autoFeature->setCurrentIndex(c.item);
        emit autoFeature->activated(c.item);
        QApplication::processEvents();
        panel->UpdateControls();
        ASSERT_EQ(doc->IsAutoTrackMode(), c.item != 0);
        for (const int id : {int(CTrackPanel::IDC_TRACK_FORWARD), int(CTrackPanel::IDC_TRACK_BACKWARD),
                             int(CTrackPanel::IDC_ZOOM)})
            EXPECT_EQ(fw::control<QWidget>(panel, id)->isEnabled(), c.enabled) << c.item << " " << id;
    }
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

// A locked feature keeps its points: Track Forward with a region drawn refuses it before it offers
// "Track Using Existing Region", and the view's Select And Track answered No to the lock's question
// tracks nothing.
TEST_F(StartedAnalysisPagesTest, ALockedFeatureIsNotTrackedOver)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    // A region drawn on the view as a user draws it, before the analysis takes the clicks.
    video->executeCommand(CAVIView::ID_SELECT_ZOOM_REGION);
    QWidget* vp = video->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, video->ImageToClient({25, 375}, 1));
    QTest::mouseMove(vp, video->ImageToClient({56, 406}, 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, video->ImageToClient({56, 406}, 1));
    QApplication::processEvents();
    QRect drawn;
    ASSERT_TRUE(video->GetZoomRegion(drawn));
    CAnalysisBasicDoc* doc = nullptr;
    CTrackPanel* panel = trackPage(video, doc);
    ASSERT_TRUE(panel);

    // Feature 1 auto-tracked, with its region at frame 0 and a point placed by hand at frame 5.
    markFeatureAtFrame0(*doc);
    const CFeaturePoint placed{900, 750, CFeaturePoint::kByHand};
    doc->SetPointAndRegion(5, 0, true, placed, false, CFeatureRegion{});
    auto* autoFeature = fw::control<QComboBox>(panel, CTrackPanel::IDC_AUTO_FEATURE);
    autoFeature->setCurrentIndex(1);
    emit autoFeature->activated(1);
    video->SetCurrentFrame(0);
    panel->UpdateControls();
    fw::control<QAbstractButton>(panel, CTrackPanel::kLock[0])->click();
    ASSERT_FALSE(doc->IsFeatureActive(0));
    ASSERT_TRUE(doc->CanAutoTrackAtCurrentFrame());

    const auto keptThePoints = [&] {
        EXPECT_TRUE(waitFor([&] { return !doc->IsTracking(); }));
        CFeaturePoint p;
        EXPECT_TRUE(doc->GetPoint(5, 0, p));
        EXPECT_EQ(p.x, placed.x);
        EXPECT_EQ(p.y, placed.y);
        EXPECT_EQ(p.state, CFeaturePoint::kByHand);
        EXPECT_FALSE(doc->GetPoint(1, 0, p)) << "frame 1 tracked";
    };
    // Should the region's menu come up, it is answered as the user did: the existing region.
    QTimer menuAnswer;
    QObject::connect(&menuAnswer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    menuAnswer.start(5);
    fw::control<QPushButton>(panel, CTrackPanel::IDC_TRACK_FORWARD)->click();
    menuAnswer.stop();
    EXPECT_EQ(rec.texts(), QStringList{"A locked feature can not be auto tracked."});
    keptThePoints();

    // Select And Track on the video: No to the lock's question selects nothing and tracks nothing.
    rec.clear();
    video->SetReticlePosition({40, 390});
    rec.script(fw::Answer::No);
    video->executeCommand(vcmd::ID_SELECT_AND_TRACK);
    EXPECT_EQ(rec.texts(), QStringList{"Do you want to override the feature lock and perform the selection?"});
    keptThePoints();
    CFeaturePoint first;
    ASSERT_TRUE(doc->GetPoint(0, 0, first));
    EXPECT_EQ(first.x, 400);
}

TEST_F(StartedAnalysisPagesTest, AnAnalysisOpenedFromItsFileWorksWithTheStoredOptions)
{
    // Options as the Options dialog stores them, each unlike its default.
    SpreadsheetOptionValues stored;
    stored.exportUnits = 1;
    stored.autoAdvance = false;
    stored.autoAdvanceFrame = false;
    stored.frameRate = 25;
    fw::Settings settings = fw::Settings::tavro();
    stored.save(settings);
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    ASSERT_GT(video->frameCount(), 3);

    // The analysis saved before, opened again with File Open while its video is in front.
    const QString path = dir.file("analysis.xlsx");
    {
        wb::Workbook book;
        book.sheet(0)->setCellAuto(14, 2, QStringLiteral("x1"));
        ASSERT_TRUE(book.save(path));
    }
    ASSERT_TRUE(app->OpenDocumentFile(path));
    CAnalysisView* view = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(view && view->analysis());
    EXPECT_TRUE(view->analysis()->options.useUnits);

    // Feature tracking on, one pick: the header takes the video's rate (the stored one while the
    // video knows none), and with both advances off the pick leaves the video where it is.
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    ASSERT_TRUE(panel);
    frame->activateFrame(video->parentFrame());
    QApplication::processEvents();
    view->retained().scale = view->retained().distance = 1;
    click(panel, 3010);  // Enable
    ASSERT_TRUE(view->analysis()->trackingEnabled);
    EXPECT_EQ(view->GetDocument()->workbook().sheet(0)->cell(QStringLiteral("C1")).toText(),
              QString::number(video->recordedRate() > 0 ? video->recordedRate() : stored.frameRate));
    video->SetCurrentFrame(2);
    video->SetReticlePosition({100, 200});
    click(panel, 1029);  // Select
    EXPECT_TRUE(view->analysis()->data().hasPoints());
    EXPECT_EQ(video->currentFrame(), 2);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedAnalysisPagesTest, TheRetainedUnitsStayUntilTheSceneIsCalibratedAgain)
{
    // A scale kept from an earlier session, in meters.
    SceneCalibration kept;
    kept.scale = 10;
    kept.distance = 2;
    kept.units = 2;
    fw::Settings settings = fw::Settings::tavro();
    kept.saveScale(settings);
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    ASSERT_TRUE(panel);
    CAnalysisView* view = newAnalysis(video);
    ASSERT_TRUE(view);
    const auto unitCell = [&] { return view->GetDocument()->workbook().sheet(0)->cell(QStringLiteral("C2")).toText(); };
    EXPECT_EQ(unitCell(), QStringLiteral("Pixels/meter"));

    // Feature tracking on and a pick, the Calibrate Scene dialog never opened: still meters.
    frame->activateFrame(video->parentFrame());
    QApplication::processEvents();
    click(panel, 3010);  // Enable
    ASSERT_TRUE(view->analysis()->trackingEnabled);
    video->SetReticlePosition({100, 200});
    click(panel, 1029);  // Select
    EXPECT_EQ(unitCell(), QStringLiteral("Pixels/meter"));
    EXPECT_EQ(view->analysis()->data().calibration().units, 2);
    EXPECT_FLOAT_EQ(view->analysis()->data().calibration().distance, 2.0f);
    EXPECT_EQ(view->retained().units, 2);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}
