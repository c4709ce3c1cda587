#pragma once
// CPanZoomView: base of the two image views (video view, camera view). It maps image pixels to
// window pixels with a zoom, a fit and a pan, converts points both ways, says where a frame is
// painted, handles the zoom and pan gestures and commands, and draws the navigator box. It paints
// no image: the derived view draws its frame in OnDraw into the rectangle GetDrawRects gives.
//
// The client area is the viewport of a QAbstractScrollArea inside the view (the framework's view
// base is a plain widget, so the scroll area is a child rather than the base). Its scroll bars are
// kept hidden, because the fit follows the client width and bars appearing would change it, but
// their ranges follow the pan, so the keyboard's arrow and page keys pan the image.
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "video/PanZoomGeometry.h"

#include <QPoint>
#include <QRect>

class QAbstractScrollArea;
class QMdiSubWindow;
class QPainter;
struct BitmapInfoHeader;

class CPanZoomView : public fw::View {
    Q_OBJECT
public:
    explicit CPanZoomView(QWidget* parent = nullptr);
    ~CPanZoomView() override;

    // The widget whose client area shows the image.
    QWidget* viewport() const;
    QRect clientRect() const;

    // Set by the derived view when it opens its source and after its frame exists.
    void SetImageSize(int width, int height);
    // Measures the frame overhead: frame window size less client size.
    void MeasureFrameOverhead();
    // Window-zoom (the frame is maximised) or frame-sized.
    void SetWindowZoom(bool on);
    bool IsWindowZoom() const { return m_geometry.WindowZoom(); }

    const PanZoomGeometry& Geometry() const { return m_geometry; }
    PanZoomGeometry& Geometry() { return m_geometry; }

    QPoint ClientToImage(QPoint client) const { return m_geometry.ClientToImage(client); }
    QPoint ImageToClient(QPoint image, int anchor = 0) const
    {
        return m_geometry.ImageToClient(image, anchor);
    }
    QPoint ImageToClientF(double x, double y, int anchor = 0) const
    {
        return m_geometry.ImageToClientF(x, y, anchor);
    }
    // The rectangle the whole frame is stretched into, for this paint.
    QRect GetDrawRects(const BitmapInfoHeader& header, const QRect& client);

    void FitToWindow();
    void SetZoomPercent(int percent);
    void CenterSmallImage();
    void SetZoomDragMode();
    void SetPanMode();
    // Navigator box at a corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, -1 none),
    // drawn with an inverting pen. Without a painter it is drawn on the viewport at once, which Qt
    // only allows while painting, so outside a paint it asks for a repaint instead.
    void DrawNavigatorBox(QPainter* painter, int corner);

    // Repaints the client area now, without erasing.
    void RedrawNow();

    // What a zoom command may make of a frame in its MDI client: the client less the frame's
    // borders (overhead) and a bar under the view.
    static PanZoomGeometry::FrameContext FrameContextOf(QMdiSubWindow* sub, QSize overhead, int barHeight);
    // Sizes and places a frame as a zoom command asks; false when it asks nothing.
    static bool ApplyFrameRequest(QMdiSubWindow* sub, const PanZoomGeometry::FrameRequest& request);

    // Sizes the frame so its client shows `content` pixels: as they are when the MDI client can
    // hold the frame, else scaled down with their proportions kept. The frame is then moved into
    // the MDI client where it sticks out, so its title bar and its bars stay within reach. With
    // keepPlace, a frame whose place leaves it half the MDI client each way or more is fitted into
    // the room from there instead, so that a window opened a step from another stays a step away.
    void SizeFrameToClient(const QSize& content, bool keepPlace = false);
    // A frame that reaches past the MDI client (one restored from minimised with the size it was
    // given there) is scaled down and moved back inside it.
    void KeepFrameInWorkspace();

protected:
    // Paints the client area; the base paints nothing.
    virtual void OnDraw(QPainter& painter);
    // The paint of the client area has ended (its painter is closed).
    virtual void OnDrawn() = 0;
    // Mouse handlers of the client area. Derived views call the base first, then do their own work.
    virtual void OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point);
    virtual void OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint point);
    virtual void OnLButtonUp(Qt::KeyboardModifiers modifiers, QPoint point);
    // The right button's click. Called as the button goes down: the context menu, which may read
    // what this sets, follows the press on some platforms and the release on others.
    virtual void OnRButtonUp(Qt::KeyboardModifiers modifiers, QPoint point);
    virtual void OnMouseWheel(Qt::KeyboardModifiers modifiers, int delta, QPoint point);
    // Chooses the cursor of the current mouse mode.
    virtual void OnSetCursor();
    // Height of a bar the child frame keeps under the view (the video view's information bar).
    virtual int InfoBarHeight() const { return 0; }

    QMdiSubWindow* subWindow() const;

private:
    class Area;
    friend class Area;

    PanZoomGeometry::FrameContext frameContext() const;
    void applyFrameRequest(const PanZoomGeometry::FrameRequest& request);
    void keepFrameInsideMdi();
    void syncScrollBars();
    void scrolled();

    Area* m_area = nullptr;
    PanZoomGeometry m_geometry;
    QSize m_overhead;
    bool m_syncingScrollBars = false;
};
