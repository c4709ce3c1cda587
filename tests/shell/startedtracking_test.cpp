// Auto-tracking in the program as it ships, on the bundled sample: the thrown ball, marked once at
// frame 0 with a region around it, is followed through the frames by the tracker's own reader of
// the file, its positions stored as tracked points, the video following the run; Abort ends a run
// early. The measurements window's grid is laid out again by its "Test" button.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisBasicView.h"
#include "analysis/VideoTrackingLink.h"
#include "platform/framework/ControlMap.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace {

// The sample's ball centre at frame k (1000 frames a second), in pixel-index coordinates: its
// generator draws pixel x over [x, x + 1).
QPointF trackedBallAt(int k) { return {40 + 7.0 * k - 0.5, 390 - 10.0 * k + k * k / 6.0 - 0.5}; }

class StartedTrackingTest : public StartedAppTest {
protected:
    StartedTrackingTest() { withSubsystems = true; }


    // Marks the ball at frame 0 with a 31 x 31 region and starts tracking forward from there.
    static bool startOnBall(CAnalysisBasicDoc& doc, CAVIView& view)
    {
        view.SetCurrentFrame(0);
        const QPoint c(int(std::lround(trackedBallAt(0).x())), int(std::lround(trackedBallAt(0).y())));
        CFeatureRegion region;
        region.left = c.x() - 15;
        region.top = c.y() - 15;
        // Right and bottom exclusive: 31 x 31 pixels centred on the pick.
        region.right = c.x() + 16;
        region.bottom = c.y() + 16;
        region.kind = 2;
        region.state = CFeaturePoint::kByHand;
        doc.SetPointAndRegion(0, 0, true, CFeaturePoint{10 * c.x(), 10 * c.y(), CFeaturePoint::kByHand}, true, region);
        return doc.PrepareTrackRange(0, false) && doc.StartAutoTracking();
    }

    static void waitWhileTracking(CAnalysisBasicDoc& doc)
    {
        for (int i = 0; i < 6000 && doc.IsTracking(); ++i) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
};

} // namespace

TEST_F(StartedTrackingTest, TrackForwardFollowsTheBallAndAbortStops)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    auto* link = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
    ASSERT_TRUE(link);
    link->switchAnalysisOn();
    CAnalysisBasicDoc* doc = link->document();
    ASSERT_TRUE(doc);
    // Its Measurements window is named for what it shows, not as the video's own window.
    EXPECT_EQ(doc->title(), QStringLiteral("sample.avi - Measurements"));

    ASSERT_TRUE(startOnBall(*doc, *view));
    EXPECT_TRUE(link->isAutoTracking());
    waitWhileTracking(*doc);
    ASSERT_FALSE(doc->IsTracking());
    // The template was cut centred on whole pixels; the ball was half a pixel off them.
    const QPointF start(std::lround(trackedBallAt(0).x()), std::lround(trackedBallAt(0).y()));
    const QPointF offset = start - trackedBallAt(0);
    double sum = 0;
    int n = 0;
    for (int k = 1; k <= 40; ++k) {
        CFeaturePoint p;
        ASSERT_TRUE(doc->GetPoint(k, 0, p)) << k;
        EXPECT_EQ(p.state, CFeaturePoint::kByTracker);
        sum += std::pow(p.x / 10.0 - trackedBallAt(k).x() - offset.x(), 2)
            + std::pow(p.y / 10.0 - trackedBallAt(k).y() - offset.y(), 2);
        ++n;
    }
    EXPECT_LT(std::sqrt(sum / n), 0.5);
    // The markers followed: the frames shown went with the run and the regions with the points.
    EXPECT_GT(view->currentFrame(), 40);
    CFeatureRegion r;
    ASSERT_TRUE(doc->GetRegion(20, 0, r));
    EXPECT_NEAR((r.left + r.right) / 2.0, trackedBallAt(20).x(), 1.0);
    EXPECT_TRUE(doc->isModified());

    // The measurements window's "Test" button lays its grid out anew at the video's frame.
    ShowMeasurementsWindow(*doc);
    CAnalysisBasicView* measurements = MeasurementsView(*doc);
    ASSERT_TRUE(measurements);
    const int rows = measurements->grid()->rowCount();
    const QString coordinates = measurements->grid()->item(0, 0) ? measurements->grid()->item(0, 0)->text() : QString();
    measurements->grid()->setRowCount(0);
    auto* test = fw::control<QPushButton>(measurements, CAnalysisBasicView::IDC_TEST);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->text(), "Test");
    test->click();
    EXPECT_EQ(measurements->grid()->rowCount(), rows);
    ASSERT_TRUE(measurements->grid()->item(0, 0));
    EXPECT_EQ(measurements->grid()->item(0, 0)->text(), coordinates);

    // Abort: the run ends long before the last frame.
    doc->ClearAllAutoTracked();
    ASSERT_TRUE(startOnBall(*doc, *view));
    link->abortAutoTracking();
    waitWhileTracking(*doc);
    EXPECT_FALSE(doc->IsTracking());
    CFeaturePoint late;
    EXPECT_FALSE(doc->GetPoint(view->frameCount() - 1, 0, late));
}
