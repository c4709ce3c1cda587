#include "video/PanZoomGeometry.h"
#include "video/PanZoomView.h"

#include "platform/avi/BitmapInfo.h"
#include "platform/framework/ChildFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A geometry in a known state: image size, regime, fit, zoom and pan.
PanZoomGeometry geometry(int w, int h, bool windowZoom, double fit, double zoom, QPoint pan = {})
{
    PanZoomGeometry g;
    g.SetImageSize(w, h);
    g.SetWindowZoom(windowZoom);
    g.SetFit(fit);
    g.SetZoomAndPan(zoom, pan);
    return g;
}

TEST(PanZoomGeometry, ClientPointsOutsideTheImageMapToTheNearestEdgePixel)
{
    const PanZoomGeometry g = geometry(100, 80, false, 2.0, 1.5, {-10, -5});
    struct Case {
        QPoint client, image;
    } cases[] = {
        {{0, 0}, {10, 5}},
        {{31, 7}, {20, 7}},      // trunc(31 / 3) + 10, trunc(7 / 3) + 5
        {{-50, -50}, {0, 0}},    // before the image
        {{5000, 5000}, {99, 79}},
        {{-2, 400}, {10, 79}},   // trunc toward zero: -0.67 -> 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.ClientToImage(c.client), c.image) << c.client.x() << "," << c.client.y();

    // Without a usable scale (a window of width 0) no division happens.
    const PanZoomGeometry zero = geometry(100, 80, true, 0.0, 1.0);
    EXPECT_EQ(zero.ClientToImage({40, 40}), QPoint(0, 0));
    PanZoomGeometry empty;
    EXPECT_EQ(empty.ClientToImage({40, 40}), QPoint(0, 0));
}

TEST(PanZoomGeometry, ImageAndClientPointsRoundTrip)
{
    const struct {
        double fit, zoom;
        QPoint pan;
    } configs[] = {{1.0, 1.0, {0, 0}}, {2.0, 1.5, {-10, -5}}, {1.25, 3.3, {-40, -30}}, {3.0, 1.0, {12, 7}}};
    for (const auto& c : configs) {
        const PanZoomGeometry g = geometry(200, 150, true, c.fit, c.zoom, c.pan);
        const int step = int(std::floor(g.Scale()));
        for (int y = 0; y < 150; y += 7) {
            for (int x = 0; x < 200; x += 9) {
                const QPoint corner = g.ImageToClient({x, y}, PanZoomGeometry::kCorner);
                const QPoint centre = g.ImageToClient({x, y}, PanZoomGeometry::kCentre);
                const QPoint far = g.ImageToClient({x, y}, PanZoomGeometry::kFarCorner);
                if (corner.x() < 0 || corner.y() < 0)
                    continue;  // left of or above the window
                ASSERT_EQ(far - corner, QPoint(step, step));
                ASSERT_EQ(g.ClientToImage(centre), QPoint(x, y)) << "scale " << g.Scale();
            }
        }
    }
}

TEST(PanZoomGeometry, WheelKeepsThePixelUnderTheCursor)
{
    // Window-zoom: no pan limits, so the pixel stays exactly.
    PanZoomGeometry g = geometry(640, 480, true, 1.0, 1.0);
    const QPoint cursor(200, 160);
    const QPoint before = g.ClientToImage(cursor);
    EXPECT_TRUE(g.OnMouseWheel(120, cursor));
    EXPECT_DOUBLE_EQ(g.Zoom(), 1.6);
    EXPECT_EQ(g.Pan(), QPoint(-75, -60));
    EXPECT_EQ(g.ClientToImage(cursor), before);

    // Frame-sized, at several points and notches: truncation may move it by one pixel at most.
    for (const QPoint p : {QPoint(10, 10), QPoint(480, 360), QPoint(900, 700), QPoint(333, 17)}) {
        PanZoomGeometry f = geometry(640, 480, false, 1.5, 1.0);
        const QPoint was = f.ClientToImage(p);
        f.OnMouseWheel(240, p);
        const QPoint now = f.ClientToImage(p);
        EXPECT_LE(std::abs(now.x() - was.x()), 1) << p.x();
        EXPECT_LE(std::abs(now.y() - was.y()), 1) << p.y();
    }
    // The pan limit wins at the image's far edge: zooming out there pans back in.
    PanZoomGeometry f = geometry(640, 480, false, 1.5, 3.0, {-400, -300});
    f.OnMouseWheel(-120 * 20, {900, 700});
    EXPECT_EQ(f.Zoom(), 1.0);
    EXPECT_EQ(f.Pan(), QPoint(0, 0));
    EXPECT_FALSE(f.OnMouseWheel(-120, {5, 5})) << "already at the floor";

    // A maximised window may zoom out to 0.1.
    PanZoomGeometry w = geometry(640, 480, true, 1.0, 1.0);
    w.OnMouseWheel(-120, {0, 0});
    EXPECT_DOUBLE_EQ(w.Zoom(), 0.4);
    w.OnMouseWheel(-120, {0, 0});
    EXPECT_DOUBLE_EQ(w.Zoom(), 0.1);
}

TEST(PanZoomGeometry, DragZoomFloorsAndTemporaryModes)
{
    // Dragging down from 1.0: stays 1.0 in a normal window, falls to 0.1 when maximised.
    for (const bool maximised : {false, true}) {
        PanZoomGeometry g = geometry(320, 240, maximised, 1.0, 1.0);
        g.OnLButtonDown(true, false, {50, 50});
        EXPECT_TRUE(g.ZoomDragMode());
        g.OnMouseMove({50, 250});
        EXPECT_DOUBLE_EQ(g.Zoom(), maximised ? 0.1 : 1.0);
    }

    // Shift-drag: 1 % per pixel upward, and no mode left after the release.
    PanZoomGeometry g = geometry(320, 240, false, 1.0, 1.0);
    g.OnLButtonDown(true, false, {100, 100});
    EXPECT_TRUE(g.OnMouseMove({100, 50}));
    EXPECT_DOUBLE_EQ(g.Zoom(), 1.5);
    EXPECT_FALSE(g.OnLButtonUp({100, 40}));
    EXPECT_DOUBLE_EQ(g.Zoom(), 1.5) << "a temporary mode does not apply the release point";
    EXPECT_FALSE(g.ZoomDragMode());
    EXPECT_FALSE(g.PanMode());
    EXPECT_FALSE(g.OnMouseMove({100, 0})) << "no mode, no zoom";

    // Shift+Ctrl chooses pan for one drag.
    g.OnLButtonDown(true, true, {0, 0});
    EXPECT_TRUE(g.PanMode());
    g.OnLButtonUp({0, 0});
    EXPECT_FALSE(g.PanMode());

    // A mode from the menu stays, and the release point is applied once more.
    g.SetZoomDragMode();
    g.OnLButtonDown(false, false, {100, 100});
    g.OnMouseMove({100, 90});
    EXPECT_TRUE(g.OnLButtonUp({100, 80}));
    EXPECT_DOUBLE_EQ(g.Zoom(), 1.7);
    EXPECT_TRUE(g.ZoomDragMode());
    EXPECT_FALSE(g.DragActive());

    // Without a mode a press does nothing.
    PanZoomGeometry idle = geometry(320, 240, false, 1.0, 1.0);
    idle.OnLButtonDown(false, false, {10, 10});
    EXPECT_FALSE(idle.DragActive());
}

TEST(PanZoomGeometry, PanDragStaysInsideTheImageInAFrameSizedWindow)
{
    PanZoomGeometry g = geometry(100, 100, false, 1.0, 2.0);
    g.SetPanMode();
    g.OnLButtonDown(false, false, {50, 50});
    EXPECT_TRUE(g.OnMouseMove({30, 40}));
    EXPECT_EQ(g.Pan(), QPoint(-10, -5));
    EXPECT_FALSE(g.OnMouseMove({29, 40})) << "less than a displayed pixel is no pan";
    g.OnMouseMove({-1000, -1000});
    EXPECT_EQ(g.Pan(), QPoint(-50, -50));  // trunc(100 x (1 - 2) / 2)
    g.OnMouseMove({1000, 1000});
    EXPECT_EQ(g.Pan(), QPoint(0, 0));

    // Maximised: no limits.
    PanZoomGeometry w = geometry(100, 100, true, 1.0, 2.0);
    w.SetPanMode();
    w.OnLButtonDown(false, false, {0, 0});
    w.OnMouseMove({100, 60});
    EXPECT_EQ(w.Pan(), QPoint(50, 30));
}

TEST(PanZoomGeometry, SmallImagesAreCentredWhenMaximised)
{
    PanZoomGeometry g = geometry(100, 50, true, 1.0, 1.0);
    g.CenterSmallImage({300, 200});
    EXPECT_EQ(g.Pan(), QPoint(100, 75));
    g.SetZoomAndPan(2.0, {});
    g.CenterSmallImage({300, 200});
    EXPECT_EQ(g.Pan(), QPoint(25, 25));
    // An image wider than the window keeps its horizontal pan.
    g.SetZoomAndPan(4.0, {-7, 0});
    g.CenterSmallImage({300, 300});
    EXPECT_EQ(g.Pan(), QPoint(-7, 12));

    // Frame-sized windows are sized to the image; nothing is centred there.
    PanZoomGeometry f = geometry(100, 50, false, 1.0, 1.0);
    f.CenterSmallImage({300, 200});
    EXPECT_EQ(f.Pan(), QPoint(0, 0));

    // Fit In Window while maximised: zoom 1 and centred, and the painted rectangle is centred.
    PanZoomGeometry m = geometry(100, 50, true, 1.0, 3.0, {-20, -20});
    const QRect client(0, 0, 300, 200);
    m.GetDrawRects(100, 50, client);
    EXPECT_FALSE(m.FitToWindow(client.size(), {}).resize);
    const QRect dest = m.GetDrawRects(100, 50, client);
    EXPECT_EQ(dest.size(), QSize(300, 150));
    EXPECT_EQ(dest.left(), 0);
    EXPECT_NEAR(dest.top(), 25, 1);
}

TEST(PanZoomGeometry, ZoomPercentInAFrameSizedWindow)
{
    PanZoomGeometry::FrameContext frame;
    frame.available = QSize(1024, 800);
    frame.overhead = QSize(10, 30);
    frame.barHeight = 20;

    // 200 % of 320x240 fits: the frame is resized in place and the zoom stays 1.
    PanZoomGeometry g = geometry(320, 240, false, 1.0, 1.0);
    PanZoomGeometry::FrameRequest r = g.SetZoomPercent(200, QRect(0, 0, 320, 240), frame);
    EXPECT_TRUE(r.resize);
    EXPECT_FALSE(r.moveToTopLeft);
    EXPECT_EQ(r.frameSize, QSize(640 + 10, 480 + 30 + 20));
    EXPECT_EQ(g.Zoom(), 1.0);

    // 400 % does not: the largest frame of the image's proportions at the top-left, zoom above 1.
    r = g.SetZoomPercent(400, QRect(0, 0, 640, 480), frame);
    EXPECT_TRUE(r.moveToTopLeft);
    EXPECT_DOUBLE_EQ(g.Zoom(), 1.25);  // max(1280 / 1024, 960 / 800)
    EXPECT_EQ(r.frameSize, QSize(1024 + 10, 768 + 30 + 20));
    // The old client centre kept, with the fit 1024 / 320 = 3; 1 / 1.25 - 1 is a hair above -0.2,
    // so 80 x that truncates to -15.
    EXPECT_EQ(g.Pan(), QPoint(-21, -15));

    // A large image at 25 %: the whole-number fit is 0; the pan must still come out finite.
    PanZoomGeometry big = geometry(8000, 4000, false, 1.0, 1.0);
    frame.available = QSize(1600, 1000);
    r = big.SetZoomPercent(25, QRect(0, 0, 1800, 900), frame);
    EXPECT_TRUE(r.moveToTopLeft);
    EXPECT_DOUBLE_EQ(big.Zoom(), 1.25);
    EXPECT_EQ(r.frameSize, QSize(1600 + 10, 800 + 30 + 20));
    EXPECT_EQ(big.Pan(), QPoint(-899, -449));  // with the real fit 1600 / 8000

    // Maximised: one image pixel shows as percent / 100 window pixels.
    PanZoomGeometry w = geometry(320, 240, true, 0.5, 1.0);
    EXPECT_FALSE(w.SetZoomPercent(100, QRect(0, 0, 1000, 800), frame).resize);
    EXPECT_DOUBLE_EQ(w.Scale(), 1.0);
}

TEST(PanZoomGeometry, FitInWindowEnlargesASmallImageToTheMainWindow)
{
    PanZoomGeometry g = geometry(320, 240, false, 1.0, 2.5, {-30, -30});
    PanZoomGeometry::FrameContext frame;
    frame.available = QSize(1280, 1200);
    frame.overhead = QSize(8, 28);
    const PanZoomGeometry::FrameRequest r = g.FitToWindow({640, 480}, frame);
    EXPECT_TRUE(r.resize && r.moveToTopLeft);
    EXPECT_EQ(r.frameSize, QSize(1280 + 8, 960 + 28));
    EXPECT_EQ(g.Zoom(), 1.0);
    EXPECT_EQ(g.Pan(), QPoint(0, 0));

    // No MDI client to measure: nothing is asked of the frame.
    PanZoomGeometry h = geometry(320, 240, false, 1.0, 1.0);
    EXPECT_FALSE(h.FitToWindow({640, 480}, {}).resize);
}

TEST(PanZoomGeometry, AFrameIsScaledAndMovedIntoItsMdiClient)
{
    const struct {
        QSize content, room, fitted;
    } sizes[] = {
        {{640, 480}, {1000, 700}, {640, 480}},     // fits: one to one
        {{1000, 700}, {1000, 700}, {1000, 700}},   // exactly
        {{1280, 1024}, {966, 648}, {810, 648}},    // too high: the height is cut
        {{2000, 300}, {966, 648}, {966, 144}},     // too wide: the width is cut, 144.9 truncated
        {{3000, 3000}, {966, 648}, {648, 648}},    // both: width first, then the height
        {{640, 480}, {0, 0}, {640, 480}},          // no room measured: left alone
    };
    for (const auto& c : sizes)
        EXPECT_EQ(PanZoomGeometry::FitInside(c.content, c.room), c.fitted)
            << c.content.width() << "x" << c.content.height();

    const QSize area(974, 720);
    const struct {
        QRect frame;
        QPoint at;
    } places[] = {
        {{10, 20, 300, 200}, {10, 20}},      // inside: stays
        {{533, 0, 818, 720}, {156, 0}},      // past the right edge: moved left just enough
        {{100, 600, 300, 200}, {100, 520}},  // past the bottom
        {{-40, -10, 300, 200}, {0, 0}},      // above and left of the client
        {{200, 100, 1200, 900}, {0, 0}},     // larger than the client: its top-left corner shows
    };
    for (const auto& c : places)
        EXPECT_EQ(PanZoomGeometry::PlaceInside(c.frame, area), c.at) << c.frame.x() << "," << c.frame.y();
}

TEST(PanZoomGeometry, DrawRectanglesAndTheReturnToAWindowZoomView)
{
    PanZoomGeometry g = geometry(100, 50, false, 1.0, 1.0);
    EXPECT_EQ(g.GetDrawRects(100, 50, QRect(0, 0, 200, 100)), QRect(0, 0, 200, 100));
    EXPECT_EQ(g.Fit(), 2.0);
    g.SetZoomAndPan(2.0, {-25, -10});
    EXPECT_EQ(g.GetDrawRects(100, 50, QRect(0, 0, 200, 100)), QRect(-100, -40, 400, 200));
    EXPECT_EQ(g.GetDrawRects(0, 50, QRect(0, 0, 200, 100)), QRect()) << "no bitmap, no rectangle";

    // Maximise: the first paint remembers the client; the next one with the maximised size
    // centres (nothing remembered yet).
    g.SetZoomAndPan(1.0, {});
    g.SetWindowZoom(true);
    g.GetDrawRects(100, 50, QRect(0, 0, 200, 100));
    QRect dest = g.GetDrawRects(100, 50, QRect(0, 0, 400, 400));
    EXPECT_EQ(dest, QRect(0, 100, 400, 200));  // bars above and below

    // The user zooms out in the maximised window, then restores the frame: zoom back to 1 and the
    // pan pulled to the image edge; the window-zoom view is remembered.
    g.SetZoomAndPan(0.5, {100, 100});
    g.SetWindowZoom(false);
    dest = g.GetDrawRects(100, 50, QRect(0, 0, 200, 100));
    EXPECT_EQ(g.Zoom(), 1.0);
    EXPECT_EQ(g.Pan(), QPoint(0, 0));
    EXPECT_EQ(dest, QRect(0, 0, 200, 100));

    // Maximised again: the remembered zoom and pan come back once the new size arrives.
    g.SetWindowZoom(true);
    g.GetDrawRects(100, 50, QRect(0, 0, 200, 100));
    EXPECT_EQ(g.Zoom(), 1.0);
    dest = g.GetDrawRects(100, 50, QRect(0, 0, 400, 400));
    EXPECT_EQ(g.Zoom(), 0.5);
    EXPECT_EQ(g.Pan(), QPoint(100, 100));
    EXPECT_EQ(dest.size(), QSize(200, 100));
    // ...and only then: later size changes keep the view.
    g.SetZoomAndPan(0.7, {3, 3});
    g.GetDrawRects(100, 50, QRect(0, 0, 500, 500));
    EXPECT_EQ(g.Zoom(), 0.7);
}

TEST(PanZoomGeometry, NavigatorBox)
{
    // Not at zoom 1 in a normal window.
    EXPECT_TRUE(geometry(100, 50, false, 5.0, 1.0).NavigatorBox({500, 400}, 0).isEmpty());
    EXPECT_TRUE(geometry(100, 50, false, 5.0, 2.0).NavigatorBox({500, 400}, -1).isEmpty());

    // Zoom 2, bottom-right: a 100x50 box 5 pixels in, the visible part outlined.
    const PanZoomGeometry g = geometry(100, 50, false, 5.0, 2.0, {-20, -5});
    const PanZoomGeometry::Navigator nav = g.NavigatorBox({500, 400}, 2);
    ASSERT_EQ(nav.brackets.size(), 8u);
    EXPECT_EQ(nav.brackets[0], QPolygon({QPoint(415, 345), QPoint(395, 345), QPoint(395, 355)}));
    EXPECT_EQ(nav.brackets[6], QPolygon({QPoint(476, 396), QPoint(496, 396), QPoint(496, 386)}));
    EXPECT_EQ(nav.visible, QRect(415, 350, 50, 40));
    EXPECT_EQ(g.NavigatorBox({500, 400}, 0).visible.topLeft(), QPoint(25, 10));

    // Maximised: only while part of the image is out of view.
    EXPECT_TRUE(geometry(100, 50, true, 4.0, 1.0, {0, 0}).NavigatorBox({400, 200}, 0).isEmpty());
    EXPECT_FALSE(geometry(100, 50, true, 4.0, 1.0, {-10, 0}).NavigatorBox({400, 200}, 0).isEmpty());
    EXPECT_FALSE(geometry(100, 50, true, 4.0, 1.5, {0, 0}).NavigatorBox({400, 200}, 3).isEmpty());
}

TEST(PanZoomGeometry, ScrollRangesFollowThePan)
{
    PanZoomGeometry g = geometry(100, 50, false, 2.0, 2.0, {-25, -10});
    const PanZoomGeometry::ScrollState st = g.ScrollRanges({200, 100});
    EXPECT_EQ(st.maxX, 200);
    EXPECT_EQ(st.maxY, 100);
    EXPECT_EQ(st.valueX, 100);
    EXPECT_EQ(st.valueY, 40);
    g.ScrollTo(150, 40, {200, 100});
    EXPECT_EQ(g.Pan(), QPoint(-37, -10));
    g.ScrollTo(10000, 40, {200, 100});
    EXPECT_EQ(g.Pan(), QPoint(-50, -10)) << "pan limits apply";

    // A centred image keeps its centring on the axis that was not scrolled.
    PanZoomGeometry w = geometry(100, 400, true, 1.0, 1.0, {50, 0});
    w.ScrollTo(0, 100, {200, 100});
    EXPECT_EQ(w.Pan(), QPoint(50, -100));
}

// A view that paints a test pattern and counts its paints.
class TestView : public CPanZoomView {
public:
    int paints = 0;

protected:
    void OnDraw(QPainter& painter) override
    {
        ++paints;
        BitmapInfoHeader h;
        h.biWidth = Geometry().ImageWidth();
        h.biHeight = Geometry().ImageHeight();
        painter.fillRect(GetDrawRects(h, clientRect()), Qt::gray);
    }
    void OnDrawn() override {}
};

TEST(PanZoomView, FitAndWheelInAnMdiWindow)
{
    QMdiArea mdi;
    mdi.resize(1000, 800);
    mdi.show();
    auto* frame = new fw::ChildFrame;
    auto* view = new TestView;
    frame->setView(view);
    QMdiSubWindow* sub = mdi.addSubWindow(frame);
    sub->move(50, 60);
    sub->resize(300, 250);
    sub->show();
    QApplication::processEvents();

    view->SetImageSize(320, 240);
    view->MeasureFrameOverhead();
    view->FitToWindow();
    QApplication::processEvents();
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    const QSize available = mdi.viewport()->size() - (sub->size() - view->viewport()->size());
    const double r = std::max(320.0 / available.width(), 240.0 / available.height());
    EXPECT_EQ(view->viewport()->size(), QSize(int(320 / r), int(240 / r)));

    // A zoom that fits the MDI client resizes in place, unless the frame would then reach past it.
    sub->move(40, 30);
    view->SetZoomPercent(100);
    QApplication::processEvents();
    EXPECT_EQ(view->viewport()->size(), QSize(320, 240));
    EXPECT_EQ(sub->pos(), QPoint(40, 30));
    sub->move(mdi.viewport()->width() - 100, mdi.viewport()->height() - 100);
    view->SetZoomPercent(200);
    QApplication::processEvents();
    EXPECT_EQ(view->viewport()->size(), QSize(640, 480));
    EXPECT_TRUE(mdi.viewport()->rect().contains(sub->geometry()));
    view->FitToWindow();
    QApplication::processEvents();

    // One notch forward around a point: zoom 1.6, repainted, the pixel kept.
    const QPoint at(100, 80);
    const QPoint pixel = view->ClientToImage(at);
    const int paints = view->paints;
    QWheelEvent wheel(QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_DOUBLE_EQ(view->Geometry().Zoom(), 1.6);
    EXPECT_GT(view->paints, paints);
    EXPECT_LE(std::abs(view->ClientToImage(at).x() - pixel.x()), 1);

    // The arrow keys pan through the hidden scroll bars.
    const QPoint pan = view->Geometry().Pan();
    QWidget* area = view->viewport()->parentWidget();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(area, &right);
    EXPECT_LT(view->Geometry().Pan().x(), pan.x());
    EXPECT_EQ(view->Geometry().Pan().y(), pan.y());
}

} // namespace
