// Motion analysis in the program as it ships, on the bundled sample: "Analysis On", Ctrl-clicks on
// the thrown ball over a few frames mark it, the markers are drawn, and "Video Measurements..."
// shows its coordinates and velocity; the measurements window hides when closed; every analysis
// command of the video's menu then runs once.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisBasicView.h"
#include "analysis/VideoTrackingLink.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/ViewCommandIds.h"

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// Where the sample's ball is at frame k (1000 frames a second): thrown from (40, 390).
QPointF ballAt(int k) { return {40 + 7.0 * k, 390 - 10.0 * k + k * k / 6.0}; }

class StartedAnalysisTest : public StartedAppTest {
protected:
    StartedAnalysisTest() { withSubsystems = true; }

    void run(int id)
    {
        frame->commandAction(id)->trigger();
        QApplication::processEvents();
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
    }
};

} // namespace

TEST_F(StartedAnalysisTest, ClicksOnTheBallMarkItAndTheMeasurementsShowIt)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    QMdiSubWindow* videoWindow = view->parentFrame()->subWindow();
    videoWindow->showMaximized();
    QApplication::processEvents();

    run(vcmd::ID_ANALYSIS_ON);
    auto* link = dynamic_cast<VideoTrackingLink*>(view->trackingLink());
    ASSERT_TRUE(link);
    CAnalysisBasicDoc* doc = link->document();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->IsAnalysisOn());
    EXPECT_TRUE(view->IsReticleOn());
    // The video stays in front, maximised; the measurements window waits hidden.
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), videoWindow);
    EXPECT_TRUE(videoWindow->isMaximized());
    CAnalysisBasicView* measurements = MeasurementsView(*doc);
    ASSERT_TRUE(measurements);
    QMdiSubWindow* measurementsWindow = measurements->parentFrame()->subWindow();
    EXPECT_FALSE(measurementsWindow->isVisible());

    // A plain click moves the reticle only; a click with Ctrl marks the ball.
    const auto clickBall = [&](int k, Qt::KeyboardModifiers modifiers) {
        view->SetCurrentFrame(k);
        view->ShowCurrentFrame(true);
        const QPointF ball = ballAt(k);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->ImageToClientF(ball.x(), ball.y(), 1));
        QApplication::processEvents();
    };
    clickBall(0, Qt::NoModifier);
    EXPECT_FALSE(doc->AnyPoint());
    for (int k : {0, 5, 10})
        clickBall(k, Qt::ControlModifier);
    for (int k : {0, 5, 10}) {
        CFeaturePoint p;
        ASSERT_TRUE(doc->GetPoint(k, 0, p)) << k;
        EXPECT_NEAR(p.x / 10.0, ballAt(k).x(), 1.5) << k;
        EXPECT_NEAR(p.y / 10.0, ballAt(k).y(), 1.5) << k;
    }

    // Every frame's marker (feature 1: a red plus) over the picture, with the current one's circle.
    const QImage shown = view->viewport()->grab().toImage();
    for (int k : {0, 5, 10}) {
        CFeaturePoint p;
        doc->GetPoint(k, 0, p);
        const QPoint c = view->ImageToClientF(p.x / 10.0, p.y / 10.0, 1);
        EXPECT_EQ(shown.pixelColor(c + QPoint(2, 0)), QColor(255, 0, 0)) << k;
    }

    // "Video Measurements...": the ball's coordinates and its velocity since frame 5.
    run(vcmd::ID_MEASUREMENTS);
    EXPECT_TRUE(measurementsWindow->isVisible());
    QTableWidget* grid = measurements->grid();
    ASSERT_EQ(grid->rowCount(), 4);
    ASSERT_EQ(grid->columnCount(), 1);
    EXPECT_EQ(grid->verticalHeaderItem(0)->text(), "Coordinates");
    EXPECT_EQ(grid->verticalHeaderItem(3)->text(), "Velocity");
    CFeaturePoint p10, p5;
    doc->GetPoint(10, 0, p10);
    doc->GetPoint(5, 0, p5);
    EXPECT_EQ(grid->item(0, 0)->text(), QString::asprintf("%1.1f, %1.1f", p10.x / 10.0, p10.y / 10.0));
    const double gap = std::hypot((p10.x - p5.x) / 10.0, (p10.y - p5.y) / 10.0);
    // Per second at the recorded rate; the sample's is not known, so per frame.
    EXPECT_EQ(grid->item(3, 0)->text(), QString::asprintf("%6.3f", gap * std::max(view->recordedRate(), 1) / 5));
    // The grid follows the frame shown.
    view->SetCurrentFrame(5);
    view->ShowCurrentFrame(true);
    const QString at5 = QString::asprintf("%1.1f, %1.1f", p5.x / 10.0, p5.y / 10.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->item(0, 0)->text() == at5; }, 2000));

    // Closing the measurements window hides it; the command shows it again.
    measurementsWindow->close();
    QApplication::processEvents();
    EXPECT_FALSE(measurementsWindow->isVisible());
    EXPECT_EQ(MeasurementsView(*doc), measurements);
    frame->mdiArea()->setActiveSubWindow(videoWindow);
    run(vcmd::ID_MEASUREMENTS);
    EXPECT_TRUE(measurementsWindow->isVisible());

    // Every analysis command of the video's menu runs once, silently; the clears come last.
    frame->mdiArea()->setActiveSubWindow(videoWindow);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    answer.start(5);
    using namespace vcmd;
    for (int id : {ID_ADVANCE_FEATURE, ID_ADVANCE_FRAME, ID_SKIP_FRAMES, ID_SELECT_SINGLE_LEFT, ID_SELECT_LEFT_RIGHT,
                   ID_TRACK, ID_TRACK_BACK, ID_SELECT, ID_SELECT_AND_TRACK, ID_SHOW_ALL_FRAMES, ID_SHOW_CURRENT_FRAME,
                   ID_LINES_ALL_FRAMES, ID_LINES_CURRENT_FRAME, ID_CALIBRATION_INFO, ID_NEXT_FEATURE_INDICATOR,
                   ID_CALIBRATION, ID_CLEAR_FEATURE_AT_FRAME, ID_CLEAR_CURRENT_FRAME, ID_CLEAR_FORWARD, ID_CLEAR_ALL}) {
        rec.clear();
        QAction* action = frame->commandAction(id);
        ASSERT_TRUE(action) << id;
        frame->updateAction(action);
        EXPECT_TRUE(action->isEnabled()) << id;
        run(id);
        EXPECT_TRUE(rec.texts().isEmpty()) << id << rec.texts().join('|').toStdString();
    }
    EXPECT_EQ(doc->GetSelectStyle(), CAnalysisBasicDoc::kLeftThenRight);
    EXPECT_FALSE(doc->GetShowAllFramesFeatures());
    EXPECT_TRUE(doc->GetLinesAllFrames());
    EXPECT_TRUE(doc->GetShowCalibrationInfo());
    EXPECT_FALSE(doc->AnyPoint());

    // "Analysis On" again switches analysis off; the document stays with the video until it closes.
    run(ID_ANALYSIS_ON);
    EXPECT_FALSE(doc->IsAnalysisOn());
    QPointer<CAnalysisBasicDoc> kept(doc);
    // Its tracking changed: the close offers the track file first; No lets the video go.
    rec.clear();
    rec.script(fw::Answer::No);
    videoWindow->close();
    EXPECT_EQ(rec.texts().size(), 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(kept);
}
