// A camera window's live picture zoomed by a menu command and the wheel, panned by a drag and
// fitted into a maximised window with bars around it, in the program as it ships on its emulated
// cameras: a click picks the sensor pixel drawn under it for the reticle, the video-trigger
// region and the white-balance region.
//
// Where a pixel shows comes from the sensor's size and the window's zoom and pan as a pan/zoom
// view defines them (the pixel at the window's top-left corner is minus the pan; one pixel spans
// the fitted width over the sensor width, times the zoom); the picture drawn there must show the
// value the emulated sensor made at that pixel.
#include "camera/CameraMenuModel.h"
#include "camera/CameraRig.h"
#include "emulators/camera/CameraHead.h"
#include "platform/framework/ChildFrame.h"
#include "StartedCameraProgram.h"
#include "video/CameraColorAdjustDlg.h"
#include "tests/common/camera/EmulatedBenchOf.h"

#include <QMdiSubWindow>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace cameracmd;

void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.left() << ", " << r.top() << ") to (" << r.right() << ", " << r.bottom() << ")";
}

namespace {

constexpr int kWidth = 256, kHeight = 128;

class StartedCameraZoomTest : public StartedCameraProgram {
protected:
    // The window of camera entry `index` showing kWidth x kHeight of its sensor.
    CCameraView* openSmall(int index)
    {
        CCameraView* view = open(index);
        if (!view || !view->recorder()->device())
            return nullptr;
        view->SetImageSize(kWidth, kHeight);
        view->FitWindowToImage(true);
        return newPictures(view) ? view : nullptr;
    }
    // Camera 1 with room for its picture at 400% beside the control panel, whatever width its
    // pages take, and its sensor held at one frame: what the sensor made is what every picture
    // shows. The window, its head and that frame.
    struct StillSensor {
        CCameraView* view = nullptr;
        std::shared_ptr<emu::CameraHead> head;
        std::vector<uint8_t> pixels;
        int at(QPoint p) const { return int(pixels[size_t(p.y()) * kWidth + size_t(p.x())]); }
    };
    std::optional<StillSensor> stillSensor()
    {
        frame->showNormal();
        frame->resize(1700, 1000);
        QApplication::processEvents();
        StillSensor still;
        still.view = openSmall(0);
        if (!still.view)
            return std::nullopt;
        still.head = BenchOf(still.view->rig()).Head(2, 0);
        emu::HeadFaults stopped;
        stopped.clockStopped = true;
        still.head->SetFaults(stopped);
        still.pixels.resize(size_t(kWidth) * kHeight);
        if (!newPictures(still.view) || !still.head->ReadLive(still.pixels.data()))
            return std::nullopt;
        return still;
    }
    // Waits for pictures drawn after now.
    bool newPictures(CCameraView* view, int count = 2)
    {
        const int64_t seen = view->liveFramesShown();
        return waitUntil([&] { return view->liveFramesShown() >= seen + count; });
    }
    void run(CCameraView* view, int id)
    {
        ASSERT_TRUE(view->executeCommand(id)) << id;
        QApplication::processEvents();
        ASSERT_TRUE(newPictures(view));
    }
    // Window pixels per sensor pixel, across and down: the window's width over the sensor's
    // (maximised: the largest box of the sensor's proportions) times the zoom.
    static QPointF unit(CCameraView* view)
    {
        const QSize sensor = view->orientedImageSize();
        const double fx = double(view->width()) / sensor.width(), fy = double(view->height()) / sensor.height();
        const bool fitted = view->fitToWindow();
        const double zoom = view->imageZoom();
        return fitted ? QPointF(std::min(fx, fy) * zoom, std::min(fx, fy) * zoom) : QPointF(fx * zoom, fy * zoom);
    }
    // The window point in the middle of sensor pixel p.
    static QPoint middleOf(CCameraView* view, QPoint p)
    {
        const QPointF u = unit(view);
        const QPoint pan = view->panOffset();
        return QPoint(int(std::floor((pan.x() + p.x() + 0.5) * u.x())), int(std::floor((pan.y() + p.y() + 0.5) * u.y())));
    }
    // Sensor pixels wholly in view: the first, one in the middle and the last.
    static std::vector<QPoint> pixelsInView(CCameraView* view)
    {
        const QPointF u = unit(view);
        const QPoint pan = view->panOffset();
        const QSize sensor = view->orientedImageSize();
        const QPoint first(std::max(0, -pan.x() + 1), std::max(0, -pan.y() + 1));
        const QPoint last(std::min(sensor.width() - 1, -pan.x() + int(view->width() / u.x()) - 2),
                          std::min(sensor.height() - 1, -pan.y() + int(view->height() / u.y()) - 2));
        return {first, (first + last) / 2, last};
    }
    static void click(CCameraView* view, QPoint at)
    {
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    static void drag(CCameraView* view, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(view, Qt::LeftButton, keys, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseRelease(view, Qt::LeftButton, keys, to);
        QApplication::processEvents();
    }
    static void wheel(CCameraView* view, QPoint at, int notches)
    {
        QWheelEvent event(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    }
};

} // namespace

TEST_F(StartedCameraZoomTest, ClicksPickTheSensorPixelUnderThemZoomedPannedAndMaximised)
{
    const std::optional<StillSensor> still = stillSensor();
    ASSERT_TRUE(still);
    CCameraView* view = still->view;
    QMdiSubWindow* sub = view->parentFrame()->subWindow();

    // Each step changes the view; its check says what it must have made of it and may add clicks
    // (window point, pixel) of its own.
    using Clicks = std::vector<std::pair<QPoint, QPoint>>;
    struct Case {
        const char* name;
        std::function<void()> enter;
        std::function<Clicks()> check;
    };
    const QPoint wheelAt(500, 250);
    QPointF underWheel;
    QPoint panBefore;
    const Case cases[] = {
        {"View 400%",
         [&] { run(view, ID_VIEW_400); },
         [&] {
             // 1024 x 512 fits the main window: the frame grows to show every pixel 4 x 4.
             EXPECT_EQ(view->size(), QSize(4 * kWidth, 4 * kHeight));
             EXPECT_EQ(view->panOffset(), QPoint(0, 0));
             underWheel = QPointF(wheelAt) / 4;
             return Clicks{};
         }},
        {"one wheel notch forward",
         [&] { wheel(view, wheelAt, 1); },
         [&] {
             EXPECT_NEAR(view->imageZoom(), 1.6, 1e-9);
             // The image under the wheel stays under it, to a pixel (the pan moves in whole pixels).
             const QPointF u = unit(view);
             panBefore = view->panOffset();
             EXPECT_NEAR(-panBefore.x() + wheelAt.x() / u.x(), underWheel.x(), 1.0);
             EXPECT_NEAR(-panBefore.y() + wheelAt.y() / u.y(), underWheel.y(), 1.0);
             EXPECT_LT(panBefore.x(), 0);
             EXPECT_LT(panBefore.y(), 0);
             return Clicks{};
         }},
        {"pan drag",
         [&] {
             run(view, ID_PAN_IMAGE);
             drag(view, QPoint(600, 300), QPoint(437, 217));
             run(view, ID_PAN_IMAGE);
         },
         [&] {
             // The picture follows the mouse in whole sensor pixels: 163 x 83 window pixels at 6.4.
             EXPECT_FALSE(view->panImageMode());
             EXPECT_EQ(view->panOffset() - panBefore, QPoint(-25, -12));
             return Clicks{};
         }},
        {"maximised, fitted",
         [&] {
             sub->showMaximized();
             QApplication::processEvents();
             run(view, ID_FIT_IN_WINDOW);
         },
         [&] {
             // The window is wider for its height than the sensor: bars above and below.
             EXPECT_TRUE(view->fitToWindow());
             EXPECT_EQ(view->imageZoom(), 1.0);
             const QPointF u = unit(view);
             EXPECT_EQ(view->panOffset().x(), 0);
             EXPECT_NEAR(view->panOffset().y(), (view->height() / u.y() - kHeight) / 2, 1.0);
             // A click on a bar takes the nearest row of the picture.
             const int x = view->width() / 2 + 2;
             return Clicks{{QPoint(x, 2), QPoint(int(x / u.x()), 0)},
                           {QPoint(0, view->height() - 2), QPoint(0, kHeight - 1)}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.enter();
        ASSERT_TRUE(newPictures(view));
        // A picture without the reticle's lines across it.
        const QImage picture = view->livePicture().copy();
        Clicks clicks = c.check();
        for (const QPoint p : pixelsInView(view)) {
            const QPoint at = middleOf(view, p);
            ASSERT_TRUE(QRect(QPoint(), view->size()).contains(at)) << at.x() << "," << at.y();
            EXPECT_EQ(qGray(picture.pixel(at)), still->at(p)) << "drawn at " << at.x() << "," << at.y();
            clicks.emplace_back(at, p);
        }
        run(view, ID_ENABLE_RETICLE);
        ASSERT_TRUE(view->reticleShown());
        for (const auto& [at, p] : clicks) {
            click(view, at);
            EXPECT_EQ(view->reticlePosition(), p) << "clicked at " << at.x() << "," << at.y();
        }
        // The video-trigger region is dragged with the same pick.
        const std::vector<QPoint> corners = pixelsInView(view);
        run(view, ID_ENABLE_RETICLE);
        run(view, ID_VIDEO_TRIGGER_REGION);
        drag(view, middleOf(view, corners[2]), middleOf(view, corners[0]));
        run(view, ID_VIDEO_TRIGGER_REGION);
        EXPECT_EQ(view->videoTriggerRegion(), QRect(corners[0], corners[2]));
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// The colour camera's white balance measures the region dragged on its picture, zoomed and panned
// or maximised with bars around the picture.
TEST_F(StartedCameraZoomTest, TheWhiteBalanceRegionIsTheSensorPixelsDraggedOver)
{
    CCameraView* view = openSmall(1);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->isColour());
    QMdiSubWindow* sub = view->parentFrame()->subWindow();
    run(view, ID_COLOR_ADJUSTMENT);
    CCameraColorAdjustDlg* dialog = view->colorAdjustDialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"View 400%, wheel",
         [&] {
             run(view, ID_VIEW_400);
             wheel(view, QPoint(300, 100), 2);
         }},
        {"maximised, fitted",
         [&] {
             sub->showMaximized();
             QApplication::processEvents();
             run(view, ID_FIT_IN_WINDOW);
         }},
    };
    for (const auto& [name, enter] : cases) {
        SCOPED_TRACE(name);
        enter();
        ASSERT_TRUE(newPictures(view));
        const std::vector<QPoint> pixels = pixelsInView(view);
        dialog->press(1482);  // select a region
        ASSERT_TRUE(view->selectionMode());
        drag(view, middleOf(view, pixels[2]), middleOf(view, pixels[1]));
        EXPECT_EQ(view->selectionRect(), QRect(pixels[1], pixels[2]));
        rec.clear();
        dialog->press(1488);  // balance on it
        EXPECT_FALSE(rec.texts().contains(QStringLiteral("Region not selected."))) << rec.texts().join('|').toStdString();
        EXPECT_FALSE(view->selectionMode()) << "balanced, the selection ends";
    }
}

// At 400% the whole sensor does not fit the main window: the frame takes what there is, shows
// every pixel 4 window pixels wide, and Ctrl+Shift drags pan it to the sensor's far corner.
TEST_F(StartedCameraZoomTest, FourHundredPercentOfTheWholeSensorPansToItsFarCorner)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view && view->recorder()->device());
    const QSize sensor = view->orientedImageSize();
    ASSERT_EQ(sensor, QSize(1280, 1024));
    ASSERT_TRUE(newPictures(view));
    run(view, ID_VIEW_400);
    EXPECT_NEAR(unit(view).x(), 4.0, 0.02);
    EXPECT_NEAR(unit(view).y(), 4.0, 0.02);
    const QPoint panAt400 = view->panOffset();
    EXPECT_LT(panAt400.x(), 0) << "not the top-left corner";
    EXPECT_LT(panAt400.y(), 0);
    const QPoint corner(view->width() - 2, view->height() - 2);
    for (int i = 0; i < 10; ++i)
        drag(view, corner, QPoint(1, 1), Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(newPictures(view));
    EXPECT_FALSE(view->panImageMode()) << "a Ctrl+Shift drag pans once";
    EXPECT_FALSE(view->zoomImageMode());
    run(view, ID_ENABLE_RETICLE);
    click(view, corner);
    // The pan stops in whole pixels where the sensor's edge reaches the window's: the last pixel
    // may show only in part, the one before it wholly.
    ASSERT_TRUE(view->reticlePosition());
    EXPECT_NEAR(view->reticlePosition()->x(), sensor.width() - 1, 1);
    EXPECT_NEAR(view->reticlePosition()->y(), sensor.height() - 1, 1);
    // And back to the first pixel.
    for (int i = 0; i < 10; ++i)
        drag(view, QPoint(1, 1), corner, Qt::ShiftModifier | Qt::ControlModifier);
    click(view, QPoint(1, 1));
    EXPECT_EQ(view->reticlePosition(), QPoint(0, 0));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// A camera that is not live shows its last picture still: View 400% draws that picture at 400%
// at once, each sensor pixel where a live picture would put it, not 1:1 until Live is pressed.
TEST_F(StartedCameraZoomTest, AZoomOnACameraNotLiveDrawsItsStillPictureAtThatZoom)
{
    const std::optional<StillSensor> still = stillSensor();
    ASSERT_TRUE(still);
    CCameraView* view = still->view;
    // A recording ends live pictures: the window keeps the last one with its text over it. The
    // sensor runs again once that picture is kept.
    ASSERT_TRUE(view->StartRecording());
    still->head->SetFaults({});
    view->SendTrigger();
    ASSERT_TRUE(waitUntil([&] { return !view->isRecording() && view->playbackView(); }));
    ASSERT_FALSE(view->showsLivePicture());
    const int64_t shown = view->liveFramesShown();

    ASSERT_TRUE(view->executeCommand(ID_VIEW_400));
    QApplication::processEvents();
    EXPECT_EQ(view->size(), QSize(4 * kWidth, 4 * kHeight));
    EXPECT_EQ(view->liveFramesShown(), shown) << "no live picture came";
    const QImage drawn = view->grab().toImage();
    // Pixels in the upper left quarter, clear of the text in the middle.
    for (const QPoint p : {QPoint(1, 1), QPoint(kWidth / 8, kHeight / 8), QPoint(kWidth / 4, kHeight / 5)}) {
        const QPoint at = middleOf(view, p);
        EXPECT_EQ(at, QPoint(4 * p.x() + 2, 4 * p.y() + 2));
        EXPECT_EQ(qGray(drawn.pixel(at)), still->at(p)) << "drawn at " << at.x() << "," << at.y();
    }
}
