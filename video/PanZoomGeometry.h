#pragma once
// The arithmetic of the pan/zoom views, without a widget: image <-> window mapping, the zoom and
// pan gestures, the zoom commands, where a frame is painted, the navigator box and the hidden
// scroll bars' ranges. CPanZoomView holds one and feeds it the window's sizes and mouse events.
//
// The displayed size of one image pixel is fit x zoom. The fit follows the window (client width
// over image width); the zoom is the user's, relative to that fit. Pan is in image pixels: the pixel
// at the window's top-left corner is (-panX, -panY). Two regimes: frame-sized (the frame is sized
// to the image, zoom >= 1, pans never positive) and window-zoom (a maximised frame keeps its size,
// the image is fitted with its proportions kept, zoom >= 0.1, no pan limits).
//
// Every double-to-int step truncates toward zero, as the view always has; values no int can hold
// saturate instead of overflowing.
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>

#include <vector>

class PanZoomGeometry {
public:
    enum Anchor { kCorner = 0, kCentre = 1, kFarCorner = 2 };

    // What a zoom command asks of the child frame in the frame-sized regime.
    struct FrameRequest {
        bool resize = false;         // size the frame to `frameSize`
        bool moveToTopLeft = false;  // and move it to the top-left corner of the MDI client
        QSize frameSize;
    };

    // The frame's surroundings, for the zoom commands of the frame-sized regime.
    struct FrameContext {
        QSize available;  // MDI client size less frame overhead and information bar
        QSize overhead;   // frame window size less view client size
        int barHeight = 0;  // information bar under the view
    };

    // Where the navigator box goes; empty when it is not drawn.
    struct Navigator {
        std::vector<QPolygon> brackets;  // L-shaped corner brackets, twice each (one pixel apart)
        QRect visible;                // outline of the part of the image in view
        bool isEmpty() const { return brackets.empty(); }
    };

    struct ScrollState {
        int maxX = 0, maxY = 0;    // ranges are 0..max, in window pixels
        int pageX = 0, pageY = 0;  // window size
        int valueX = 0, valueY = 0;
    };

    // --- state set by the owner
    void SetImageSize(int width, int height);
    int ImageWidth() const { return m_width; }
    int ImageHeight() const { return m_height; }
    void SetWindowZoom(bool on) { m_windowZoom = on; }
    bool WindowZoom() const { return m_windowZoom; }

    double Zoom() const { return m_zoom; }
    double Fit() const { return m_fit; }
    double FitX() const { return m_fitX; }
    double FitY() const { return m_fitY; }
    double Scale() const { return m_fit * m_zoom; }
    QPoint Pan() const { return {m_panX, m_panY}; }
    // For owners restoring a view and for tests; no limits are applied.
    void SetZoomAndPan(double zoom, QPoint pan);
    void SetFit(double fit) { m_fit = fit; }
    double ZoomFloor() const { return m_windowZoom ? 0.1 : 1.0; }

    // --- conversions
    QPoint ClientToImage(QPoint client) const;
    QPoint ImageToClient(QPoint image, int anchor = kCorner) const;
    QPoint ImageToClientF(double x, double y, int anchor = kCorner) const;

    // --- mouse modes and gestures; each answers whether the view must be redrawn
    void SetZoomDragMode();
    void SetPanMode();
    void ClearModes();
    bool ZoomDragMode() const { return m_dragZoomMode; }
    bool PanMode() const { return m_panMode; }
    bool DragActive() const { return m_dragZoomActive || m_panActive; }
    bool TemporaryMode() const { return m_temporaryMode; }
    // Shift chooses a mode for this drag only: drag-zoom, or pan with Ctrl too.
    void OnLButtonDown(bool shift, bool ctrl, QPoint point);
    bool OnMouseMove(QPoint point);
    bool OnLButtonUp(QPoint point);
    // `point` relative to the view; 120 per notch.
    bool OnMouseWheel(int delta, QPoint point);

    // --- commands (client = the view's current client rectangle)
    // Window-zoom: sets the zoom so one image pixel shows as percent/100 window pixels. Frame-sized:
    // answers how the frame must change.
    FrameRequest SetZoomPercent(double percent, const QRect& client, const FrameContext& frame);
    FrameRequest FitToWindow(const QSize& client, const FrameContext& frame);
    // Window-zoom only: centres an image narrower or lower than the window.
    void CenterSmallImage(const QSize& client);
    // Frame-sized only: pans back within the image.
    void ApplyPanLimits();

    // --- the frame in its MDI client
    // Content of `content` pixels as a window of `room` can hold it: unchanged when it fits, else
    // cut to the room's width and then to its height, the other side following the proportions.
    // A room with no area holds anything.
    static QSize FitInside(const QSize& content, const QSize& room);
    // Where a frame goes so that it lies inside an area of that size: where it is when it does,
    // else moved left and up just enough; a frame larger than the area goes to the area's edge.
    static QPoint PlaceInside(const QRect& frame, const QSize& area);

    // --- painting: called for every frame with the bitmap's size; gives the rectangle the whole
    // frame is stretched into (offset and size in client pixels).
    QRect GetDrawRects(int bitmapWidth, int bitmapHeight, const QRect& client);

    // corner 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, -1 none.
    Navigator NavigatorBox(const QSize& client, int corner) const;

    // Ranges of scroll bars that follow the pan, and a pan from their values; an axis whose value
    // is what ScrollRanges gives keeps its pan (a centred image stays centred).
    ScrollState ScrollRanges(const QSize& client) const;
    void ScrollTo(int valueX, int valueY, const QSize& client);

private:
    // pan += trunc(p / fit x (1/z - 1/z0)) on each axis, from the pan at the start of the gesture.
    void keepPointFixed(QPoint p, double fit, double z0, double z);
    bool applyDrag(QPoint point);

    int m_width = 0, m_height = 0;
    bool m_windowZoom = false;
    double m_zoom = 1.0;
    double m_fit = 1.0, m_fitX = 1.0, m_fitY = 1.0;
    int m_panX = 0, m_panY = 0;

    bool m_dragZoomMode = false, m_panMode = false;
    bool m_dragZoomActive = false, m_panActive = false;
    bool m_temporaryMode = false;
    QPoint m_dragStart;
    QPoint m_dragStartPan;
    double m_startZoom = 1.0;

    // Return to the last window-zoom view when the frame is maximised again.
    int m_windowZoomState = 0;
    QRect m_rememberedClient;
    double m_rememberedZoom = -1.0, m_rememberedFit = -1.0;
    QPoint m_rememberedPan;
    bool m_previousRegime = false;
};
