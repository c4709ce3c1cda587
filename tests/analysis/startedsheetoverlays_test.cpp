// What the analyses draw over the sample in the program as it ships: the spreadsheet analysis's
// scale points, picks and template region over the video as the "Show:" choice lets them through,
// and in the region magnifier its points and the tracking document's features.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisView.h"
#include "analysis/CalibrateSceneDlg.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/VideoSheet.h"
#include "analysis/VideoTrackingLink.h"
#include "common/StartedAnalysisPageTest.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "video/AVIView.h"
#include "video/ZoomRegion.h"
#include "video/ZoomView.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kRed = qRgb(255, 0, 0);

class StartedSheetOverlaysTest : public StartedAnalysisPageTest {
protected:
    // Drags a zoom region over the video with the mouse, its selection asked for already.
    static void dragRegion(CAVIView* video, QPoint from, QPoint to)
    {
        QWidget* vp = video->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, video->ImageToClient(from, 1));
        QTest::mouseMove(vp, video->ImageToClient(to, 1));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, video->ImageToClient(to, 1));
        QApplication::processEvents();
    }
    static QRgb pixel(const QImage& image, QPoint p) { return (image.pixel(p) & 0xFFFFFFu) | 0xFF000000u; }
};

} // namespace

TEST_F(StartedSheetOverlaysTest, ScalePointsPicksAndTemplateRegionShowAsTheShowChoiceLetsThem)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    ASSERT_TRUE(panel);
    CAnalysisView* view = newAnalysis(video);
    ASSERT_TRUE(view);
    SheetAnalysis& a = *view->analysis();

    // "Calibrate", and the two scale points set from the reticle.
    click(panel, 1053);
    CCalibrateSceneDlg* scene = view->sceneDialog();
    const QPoint scale1(100, 400), scale2(300, 420);
    video->EnableReticle(true);
    video->SetReticlePosition(scale1);
    scene->OnSetPoint(1);
    video->SetReticlePosition(scale2);
    scene->OnSetPoint(2);
    scene->hide();

    // Two features: feature 1 picked with "Select", feature 2 accepted as a template whose region
    // was dragged after "Create" (its point is the region's centre).
    panel->OnFeatureCountChanged(1);
    view->retained().scale = view->retained().distance = 1;
    a.options.autoAdvance = a.options.autoAdvanceFrame = false;
    click(panel, 3010);  // Enable
    ASSERT_TRUE(a.trackingEnabled);
    const QPoint pick1(60, 80);
    video->SetReticlePosition(pick1);
    click(panel, 1029);
    fw::control<QSpinBox>(panel, 3008)->stepUp();
    ASSERT_EQ(a.currentFeature, 2);
    click(panel, 1204);
    dragRegion(video, {140, 100}, {180, 140});
    CZoomView* zoom = video->magnifier();
    ASSERT_TRUE(zoom);
    const QRect region = video->zoomRegion();
    const QPoint pick2 = *video->reticlePosition();
    click(panel, 1205);
    ASSERT_EQ(a.data().point(1, video->currentFrame()), (CAnalysisData::Point{10 * pick2.x(), 10 * pick2.y()}));
    // The reticle's lines would cross the marks.
    video->EnableReticle(false);

    struct Case {
        int show;  // "All", "Current Feature" (feature 2), "None"
        bool pick1, pick2;  // and feature 2's region
    };
    auto* show = fw::control<QComboBox>(panel, 1114);
    ASSERT_TRUE(show);
    for (const Case c : {Case{0, true, true}, Case{1, false, true}, Case{2, false, false}, Case{0, true, true}}) {
        show->setCurrentIndex(c.show);
        emit show->activated(c.show);
        const QImage shown = video->viewport()->grab().toImage();
        // The scale points whatever is chosen: yellow crosses, centred on their pixels.
        EXPECT_EQ(pixel(shown, video->ImageToClient(scale1, 1)), kYellow) << c.show;
        EXPECT_EQ(pixel(shown, video->ImageToClient(scale2, 1)), kYellow) << c.show;
        EXPECT_EQ(pixel(shown, video->ImageToClient(pick1, 1)) == kGreen, c.pick1) << c.show;
        EXPECT_EQ(pixel(shown, video->ImageToClient(pick2, 1)) == kGreen, c.pick2) << c.show;
        // The region's outline in red, along the window pixels of its edge pixels.
        EXPECT_EQ(pixel(shown, video->ImageToClient(region.topLeft(), 0)) == kRed, c.pick2) << c.show;
        EXPECT_EQ(pixel(shown, video->ImageToClient(region.bottomRight(), 2) - QPoint(1, 1)) == kRed, c.pick2)
            << c.show;
        // The magnifier shows the points of its region, enlarged with it.
        const QImage enlarged = zoom->grab().toImage();
        const QPoint inZoom = zoomregion::ImageToClient(pick2, region, zoom->size(), zoomregion::kCentre);
        EXPECT_EQ(pixel(enlarged, inZoom) == kGreen, c.pick2) << c.show;
    }
}

TEST_F(StartedSheetOverlaysTest, RegionMagnifierShowsTheTrackedFeaturesOfTheFrame)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CAnalysisBasicDoc* doc = trackingDocument(video);
    ASSERT_TRUE(doc);
    video->SetCurrentFrame(0);
    const QPoint feature(160, 120);
    doc->SetPointAndRegion(0, 0, true, CFeaturePoint{10 * feature.x(), 10 * feature.y(), CFeaturePoint::kByHand},
                           false, CFeatureRegion{});

    video->executeCommand(CAVIView::ID_SELECT_ZOOM_REGION);
    dragRegion(video, {140, 100}, {180, 140});
    CZoomView* zoom = video->magnifier();
    ASSERT_TRUE(zoom);
    video->EnableReticle(false);
    const QRect region = video->zoomRegion();
    ASSERT_TRUE(region.contains(feature));

    // The current frame's highlight ring (red 0, green 2, blue 255) around the feature's enlarged
    // point, and nowhere else.
    const QImage enlarged = zoom->grab().toImage();
    const QPoint centre = zoomregion::ImageToClient(feature, region, zoom->size(), zoomregion::kCentre);
    CFeatureDef def;
    ASSERT_TRUE(doc->GetFeatureDef(0, def));
    const int reach = 3 * def.halfSize + 2;
    int near = 0, far = 0;
    for (int y = 0; y < enlarged.height(); ++y)
        for (int x = 0; x < enlarged.width(); ++x)
            if (pixel(enlarged, {x, y}) == qRgb(0, 2, 255))
                ++(std::abs(x - centre.x()) <= reach && std::abs(y - centre.y()) <= reach ? near : far);
    EXPECT_GT(near, 0);
    EXPECT_EQ(far, 0);
}
