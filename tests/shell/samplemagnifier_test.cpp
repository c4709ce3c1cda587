// The program as it ships, with the bundled sample: Zoom on the play bar and a region dragged on
// the video open a magnifier beside it, titled after the video, whose picture is the region's
// pixels enlarged as the rules say.
#include "platform/AviTestSupport.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"
#include "video/ZoomRegion.h"
#include "video/ZoomView.h"

#include <QAbstractButton>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <string>

namespace {

class SampleMagnifierTest : public StartedAppTest {
protected:
    // This is set in the constructor so that the base fixture's set-up, which runs afterwards,
    // already sees it.
    SampleMagnifierTest() { withSubsystems = true; }
};

// Walks up the parent chain to the nearest MDI sub-window, or returns null when the widget is not
// inside one.
QMdiSubWindow* subOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub;
    return nullptr;
}

} // namespace

TEST_F(SampleMagnifierTest, ZoomAndADraggedRegionOpenAMagnifierShowingTheRegion)
{
    showMainWindow(QSize(1280, 900));
    const QString path = dir.file("sample.avi");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + QStringLiteral("/sample.avi"), path));
    fw::Document* doc = app->OpenDocumentFile(path);
    QApplication::processEvents();
    // A second pass runs the events that the first pass posted, before the view is looked up.
    QApplication::processEvents();
    CAVIView* view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(view && view->hasSource());
    // The reticle is switched on so that the magnifier draws its cross-hair, which the expected
    // picture below inverts.
    view->EnableReticle(true);

    auto* child = qobject_cast<CChildFrame*>(view->parentFrame());
    ASSERT_TRUE(child);
    child->playBar()->button(CPlayDialogBar::IDC_ZOOM_REGION)->click();
    QWidget* vp = view->viewport();
    const QPoint from(310, 180), to(370, 221);
    // Image points are mapped to viewport coordinates at scale 1, and the drag passes through a
    // middle point before the release.
    QTest::mousePress(vp, Qt::LeftButton, {}, view->ImageToClient(from, 1));
    QTest::mouseMove(vp, view->ImageToClient(QPoint(340, 200), 1));
    QTest::mouseMove(vp, view->ImageToClient(to, 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, view->ImageToClient(to, 1));
    QApplication::processEvents();

    CZoomView* zoom = view->magnifier();
    ASSERT_TRUE(zoom);
    // No message box was recorded while the magnifier opened.
    EXPECT_TRUE(rec.calls().empty());
    const QRect region = view->zoomRegion();
    // Both ends of the drag are included in the region: 370 - 310 + 1 = 61 wide and 221 - 180 + 1
    // = 42 high.
    EXPECT_EQ(region, QRect(310, 180, 61, 42));  // every pixel from the press to the release
    QMdiSubWindow* video = subOf(view);
    QMdiSubWindow* sub = subOf(zoom);
    ASSERT_TRUE(video && sub);
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("sample.avi Zoom"));
    // geometry().right() is the video's last column, so the magnifier starts 2 pixels inside the
    // video's right edge, overlapping it.
    EXPECT_EQ(sub->x(), video->geometry().right() + 1 - 2);
    // Opening the magnifier leaves the video as the active sub-window.
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), video);
    EXPECT_GE(zoom->height(), 100);

    // The picture: frame 0's region stretched over the client by pixel centres, through the
    // sample's own colour table, under the reticle's inverting cross-hair at the region's centre.
    const std::vector<avitest::FrameRead> frames = avitest::readAllFrames(path);
    ASSERT_FALSE(frames.empty());
    const avitest::FrameRead& f0 = frames[0];
    const int h = f0.header.biHeight;
    const int64_t stride = avitest::stride(f0.header.biWidth, f0.header.biBitCount);
    ASSERT_EQ(f0.header.biBitCount, 8);
    ASSERT_EQ(view->reticlePosition(), zoomregion::CentreOf(region));
    const QSize c = zoom->size();
    const QPoint cross = zoomregion::ImageToClient(QPointF(*view->reticlePosition()), region, c, zoomregion::kCentre);
    QImage want(c, QImage::Format_RGB32);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Each client pixel samples the source at its centre. For example, with a 61-pixel
            // region over 122 columns, x = 0 and x = 1 give 61/244 = 0 and 183/244 = 0, and x = 2
            // gives 305/244 = 1.
            const int sx = region.x() + (2 * x + 1) * region.width() / (2 * c.width());
            const int sy = region.y() + (2 * y + 1) * region.height() / (2 * c.height());
            // The rows of the frame are stored bottom-up with padded strides, so image row sy sits
            // at row h - 1 - sy.
            const uint8_t index = f0.bits[size_t((h - 1 - sy) * stride + sx)];
            const uint8_t* q = f0.palette.data() + 4 * index;
            // The colour table holds blue, green, red and one spare byte per entry, so red is
            // q[2].
            QRgb colour = qRgb(q[2], q[1], q[0]);
            if (x == cross.x() || y == cross.y())
                colour = qRgb(255 - q[2], 255 - q[1], 255 - q[0]);
            want.setPixel(x, y, colour);
        }
    const QImage got = zoom->grab().toImage();
    ASSERT_EQ(got.size(), want.size());
    int differing = 0;
    std::string first;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) != (want.pixel(x, y) & 0xFFFFFF) && differing++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(differing, 0) << "first at " << first;
}
