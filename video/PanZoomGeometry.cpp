/*
 * Maps points between client pixels and image pixels for a zoomable, pannable view. A client point
 * is the image point plus the pan, times Scale(), so the pan is in image pixels and is negative
 * when the image is moved left or up. Mouse drags and the wheel change zoom and pan while keeping
 * the point under the mouse fixed. SetZoomPercent and FitToWindow either set the zoom or return a
 * FrameRequest for the caller to resize the frame. GetDrawRects, on each paint, yields the
 * destination rectangle and switches between window-zoom and frame-sized views, remembering the
 * window-zoom view across the switch.
 */
#include "video/PanZoomGeometry.h"

#include "platform/util/Numeric.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Sums of two ints are formed in long long and pulled back into int range here.
int clampInt(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

} // namespace

void PanZoomGeometry::SetImageSize(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
}

void PanZoomGeometry::SetZoomAndPan(double zoom, QPoint pan)
{
    m_zoom = zoom;
    m_panX = pan.x();
    m_panY = pan.y();
}

QPoint PanZoomGeometry::ClientToImage(QPoint client) const
{
    const double s = Scale();
    // Divides by the scale, then undoes the pan. With scale 2 and pan -50, client x 40 gives 50 +
    // 20 = 70. With no positive scale the client point is ignored.
    long long x = -(long long)m_panX, y = -(long long)m_panY;
    if (s > 0) {
        x += saturatingTrunc(client.x() / s);
        y += saturatingTrunc(client.y() / s);
    }
    // Points beyond the image map to the nearest edge pixel.
    x = std::max(0LL, std::min<long long>(x, m_width - 1));
    y = std::max(0LL, std::min<long long>(y, m_height - 1));
    return {int(x), int(y)};
}

QPoint PanZoomGeometry::ImageToClient(QPoint image, int anchor) const
{
    return ImageToClientF(image.x(), image.y(), anchor);
}

QPoint PanZoomGeometry::ImageToClientF(double x, double y, int anchor) const
{
    const double s = Scale();
    int cx = saturatingTrunc((m_panX + x) * s);
    int cy = saturatingTrunc((m_panY + y) * s);
    int extra = 0;
    // A centre anchor adds half a scaled pixel, a far corner a whole one; with scale 4 that is 2
    // or 4.
    if (anchor == kCentre)
        extra = saturatingTrunc(0.5 * s);
    else if (anchor == kFarCorner)
        extra = saturatingTrunc(s);
    return {clampInt((long long)cx + extra), clampInt((long long)cy + extra)};
}

void PanZoomGeometry::SetZoomDragMode()
{
    m_dragZoomMode = true;
    m_panMode = false;
}

void PanZoomGeometry::SetPanMode()
{
    m_panMode = true;
    m_dragZoomMode = false;
}

void PanZoomGeometry::ClearModes()
{
    m_dragZoomMode = m_panMode = false;
    m_dragZoomActive = m_panActive = false;
    m_temporaryMode = false;
}

void PanZoomGeometry::ApplyPanLimits()
{
    if (m_windowZoom || !(m_zoom > 0))
        return;
    // Pan is held between width * (1 - zoom) / zoom and 0. For width 640 at zoom 2 that is -320 to
    // 0, enough to show the right half and no further.
    const int lowX = saturatingTrunc(m_width * (1.0 - m_zoom) / m_zoom);
    const int lowY = saturatingTrunc(m_height * (1.0 - m_zoom) / m_zoom);
    if (m_panX > 0)
        m_panX = 0;
    if (m_panX < lowX)
        m_panX = lowX;
    if (m_panY > 0)
        m_panY = 0;
    if (m_panY < lowY)
        m_panY = lowY;
}

void PanZoomGeometry::keepPointFixed(QPoint p, double fit, double z0, double z)
{
    // Each call starts from the pan at drag start, so repeated moves do not pile up. Example: p.x
    // 100, fit 1, zoom 1 to 2 gives k -0.5 and pan -50, and (-50 + 100) * 2 puts image x 100 back
    // at client x 100.
    m_panX = m_dragStartPan.x();
    m_panY = m_dragStartPan.y();
    if (!(fit > 0) || !(z0 > 0) || !(z > 0))
        return;
    const double k = 1.0 / z - 1.0 / z0;
    m_panX = clampInt((long long)m_panX + saturatingTrunc(p.x() / fit * k));
    m_panY = clampInt((long long)m_panY + saturatingTrunc(p.y() / fit * k));
}

void PanZoomGeometry::OnLButtonDown(bool shift, bool ctrl, QPoint point)
{
    // Shift picks a mode for this drag only, pan with ctrl and zoom without, marked temporary.
    if (shift) {
        if (ctrl)
            SetPanMode();
        else
            SetZoomDragMode();
        m_temporaryMode = true;
    }
    if (!m_dragZoomMode && !m_panMode)
        return;
    m_dragStart = point;
    m_startZoom = m_zoom;
    m_dragStartPan = Pan();
    m_dragZoomActive = m_dragZoomMode;
    m_panActive = m_panMode;
}

bool PanZoomGeometry::applyDrag(QPoint point)
{
    if (m_dragZoomActive) {
        const double before = m_zoom;
        // Each client pixel upward adds 0.01 to the zoom: 50 pixels up from 1.0 gives 1.5, never
        // below ZoomFloor.
        m_zoom = std::max(ZoomFloor(), m_startZoom + 0.01 * (m_dragStart.y() - point.y()));
        keepPointFixed(m_dragStart, m_fit, m_startZoom, m_zoom);
        ApplyPanLimits();
        return m_zoom != before;
    }
    if (m_panActive) {
        const QPoint before = Pan();
        const double s = Scale();
        if (s > 0) {
            // The client movement divided by the scale shifts the start pan: with scale 2, a
            // 40-pixel move right adds 20.
            m_panX = clampInt((long long)m_dragStartPan.x() - saturatingTrunc((m_dragStart.x() - point.x()) / s));
            m_panY = clampInt((long long)m_dragStartPan.y() - saturatingTrunc((m_dragStart.y() - point.y()) / s));
        }
        ApplyPanLimits();
        return Pan() != before;
    }
    return false;
}

bool PanZoomGeometry::OnMouseMove(QPoint point)
{
    if (!m_dragZoomMode && !m_panMode)
        return false;
    return applyDrag(point);
}

bool PanZoomGeometry::OnLButtonUp(QPoint point)
{
    if (!m_dragZoomMode && !m_panMode)
        return false;
    // The mouse moves already applied this drag; the release only ends the temporary mode and
    // reports no change.
    if (m_temporaryMode) {
        // A mode chosen with the modifier keys lasts one drag.
        ClearModes();
        return false;
    }
    const double zoom = m_zoom;
    const QPoint pan = Pan();
    applyDrag(point);
    m_dragZoomActive = m_panActive = false;
    return m_zoom != zoom || Pan() != pan;
}

bool PanZoomGeometry::OnMouseWheel(int delta, QPoint point)
{
    m_dragStart = point;
    m_startZoom = m_zoom;
    m_dragStartPan = Pan();
    // Each wheel unit adds 0.005, so a standard 120 step adds 0.6.
    m_zoom = std::max(ZoomFloor(), m_startZoom + delta * 0.005);
    keepPointFixed(point, m_fit, m_startZoom, m_zoom);
    ApplyPanLimits();
    return m_zoom != m_startZoom;
}

PanZoomGeometry::FrameRequest PanZoomGeometry::SetZoomPercent(double percent, const QRect& client,
                                                              const FrameContext& frame)
{
    FrameRequest request;
    // In window zoom the percent is taken relative to the fit: fit 0.5 at 100 percent gives zoom
    // 2. The pan restarts at 0 and is then centred.
    if (m_windowZoom) {
        m_panX = m_panY = 0;
        if (m_fit > 0)
            m_zoom = (percent / 100.0) / m_fit;
        CenterSmallImage(client.size());
        return request;
    }
    const double p = percent / 100.0;
    const int wantW = saturatingTrunc(m_width * p);
    const int wantH = saturatingTrunc(m_height * p);
    if (wantW <= 0 || wantH <= 0 || frame.available.width() <= 0 || frame.available.height() <= 0)
        return request;
    // r above 1 means the wanted size exceeds the room. Wanting 1280 by 960 in 1000 by 800 gives r
    // = max(1.28, 1.2) = 1.28, a 1000 by 750 image and zoom 1.28.
    const double r = std::max(double(wantW) / frame.available.width(),
                              double(wantH) / frame.available.height());
    request.resize = true;
    // The wanted size fits, so the frame is sized to it plus overhead and bar, at zoom 1 with no
    // pan.
    if (r <= 1.0) {
        m_zoom = 1.0;
        m_panX = m_panY = 0;
        request.frameSize = QSize(wantW + frame.overhead.width(),
                                  wantH + frame.overhead.height() + frame.barHeight);
        return request;
    }
    const int fitW = saturatingTrunc(wantW / r);
    const int fitH = saturatingTrunc(wantH / r);
    m_startZoom = m_zoom;
    m_dragStartPan = Pan();
    m_zoom = r;
    // The whole-number quotient as the view has always used it; when the frame is narrower than
    // the image that quotient is 0, and the real one stands in for it rather than a division by 0.
    m_fit = double(fitW / m_width);
    if (m_fit <= 0)
        m_fit = double(fitW) / m_width;
    // The client's centre stays fixed while the zoom changes.
    const QPoint centre((client.left() + client.left() + client.width()) / 2,
                        (client.top() + client.top() + client.height()) / 2);
    keepPointFixed(centre, m_fit, m_startZoom, m_zoom);
    ApplyPanLimits();
    request.moveToTopLeft = true;
    request.frameSize = QSize(fitW + frame.overhead.width(),
                              fitH + frame.overhead.height() + frame.barHeight);
    return request;
}

PanZoomGeometry::FrameRequest PanZoomGeometry::FitToWindow(const QSize& client,
                                                           const FrameContext& frame)
{
    FrameRequest request;
    if (m_windowZoom) {
        m_panX = m_panY = 0;
        m_zoom = 1.0;
        CenterSmallImage(client);
        return request;
    }
    if (m_width <= 0 || m_height <= 0 || frame.available.width() <= 0 ||
        frame.available.height() <= 0)
        return request;
    // r may be below 1, and the frame then grows: 320 by 240 in 1000 by 800 gives r 0.32 and a
    // 1000 by 750 image.
    const double r = std::max(double(m_width) / frame.available.width(),
                              double(m_height) / frame.available.height());
    m_zoom = 1.0;
    m_panX = m_panY = 0;
    request.resize = true;
    request.moveToTopLeft = true;
    request.frameSize = QSize(saturatingTrunc(m_width / r) + frame.overhead.width(),
                              saturatingTrunc(m_height / r) + frame.overhead.height() + frame.barHeight);
    return request;
}

QSize PanZoomGeometry::FitInside(const QSize& content, const QSize& room)
{
    QSize fitted = content;
    if (content.width() <= 0 || content.height() <= 0)
        return fitted;
    // Only shrinks, width first, keeping proportions: 800 by 600 in room 400 by 500 gives 400 by
    // 300. A room side that is zero or negative is ignored.
    if (room.width() > 0 && fitted.width() > room.width())
        fitted = QSize(room.width(), saturatingTrunc(double(room.width()) * content.height() / content.width()));
    if (room.height() > 0 && fitted.height() > room.height())
        fitted = QSize(saturatingTrunc(double(room.height()) * content.width() / content.height()), room.height());
    return fitted;
}

QPoint PanZoomGeometry::PlaceInside(const QRect& frame, const QSize& area)
{
    // Brings each axis back inside the area, but never above 0, even when the frame is larger than
    // the area.
    const auto axis = [](int at, int length, int room) { return std::max(0, std::min(at, room - length)); };
    return {axis(frame.x(), frame.width(), area.width()), axis(frame.y(), frame.height(), area.height())};
}

void PanZoomGeometry::CenterSmallImage(const QSize& client)
{
    const double s = Scale();
    if (!m_windowZoom || !(s > 0))
        return;
    const int shownW = saturatingTrunc(m_width * s);
    const int shownH = saturatingTrunc(m_height * s);
    // Only an axis where the shown image is smaller than the client is centred; the other axis
    // keeps its pan.
    if (shownW < client.width())
        m_panX = saturatingTrunc(((client.width() - shownW) / 2) / s);
    if (shownH < client.height())
        m_panY = saturatingTrunc(((client.height() - shownH) / 2) / s);
}

QRect PanZoomGeometry::GetDrawRects(int bitmapWidth, int bitmapHeight, const QRect& client)
{
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || client.width() <= 0 || client.height() <= 0)
        return {};
    const double fitBefore = m_fit;
    const double aspect = double(bitmapWidth) / bitmapHeight;
    int cw = client.width(), ch = client.height();
    // Per-axis fits first, then the client box is cut to the bitmap's proportions. An 800 by 600
    // client with a 640 by 360 bitmap gives height 800 / 1.78, about 450.
    if (m_windowZoom) {
        m_fitX = double(cw) / bitmapWidth;
        m_fitY = double(ch) / bitmapHeight;
        // The box the image fills with its proportions kept.
        if (aspect <= double(cw) / ch)
            cw = saturatingTrunc(ch * aspect);
        else
            ch = saturatingTrunc(cw / aspect);
    }
    m_fit = double(cw) / bitmapWidth;
    const auto destSize = [&](double zoom) {
        const int w = saturatingTrunc(cw * zoom);
        return QSize(w, saturatingTrunc(w / aspect));
    };
    QSize dest = destSize(m_zoom);

    if (m_windowZoom) {
        // Entering window zoom remembers the client and waits in state 1. The next, different
        // client size restores the last window-zoom view, or centres the image, and ends in state
        // 3.
        if (!m_previousRegime) {
            m_rememberedClient = client;
            m_windowZoomState = 1;
        } else if (m_windowZoomState == 1 && client != m_rememberedClient) {
            // The maximised size has arrived: back to the last window-zoom view, or centred.
            m_windowZoomState = 2;
            if (m_rememberedZoom >= 0) {
                m_zoom = m_rememberedZoom;
                m_fit = m_rememberedFit;
                m_panX = m_rememberedPan.x();
                m_panY = m_rememberedPan.y();
                dest = destSize(m_zoom);
            } else {
                CenterSmallImage(client.size());
            }
            m_windowZoomState = 3;
        }
    } else if (m_previousRegime) {
        // Leaving window zoom remembers the zoom, the fit from before this call and the pan, so
        // returning can restore them.
        m_rememberedZoom = m_zoom;
        m_rememberedFit = fitBefore;
        m_rememberedPan = Pan();
        if (m_zoom < 1.0) {
            m_zoom = 1.0;
            // The rectangle follows the raised zoom at once, not one paint later.
            dest = destSize(m_zoom);
        }
        const double s = m_zoom * m_fit;
        const int right = client.left() + client.width();
        const int bottom = client.top() + client.height();
        // A pan past the left or top goes to 0; when the image's right or bottom edge falls short
        // of the client's, the pan aligns that edge with the client's.
        if (m_panX > 0)
            m_panX = 0;
        else if (right >= m_panX * s + dest.width())
            m_panX = saturatingTrunc((right - dest.width()) / s);
        if (m_panY > 0)
            m_panY = 0;
        else if (bottom >= m_panY * s + dest.height())
            m_panY = saturatingTrunc((bottom - dest.height()) / s);
        m_windowZoomState = 0;
    }
    // Whether this call was in window zoom decides which of the branches above runs next time.
    m_previousRegime = m_windowZoom;
    const double s = m_zoom * m_fit;
    return QRect(QPoint(saturatingTrunc(m_panX * s), saturatingTrunc(m_panY * s)), dest);
}

PanZoomGeometry::Navigator PanZoomGeometry::NavigatorBox(const QSize& client, int corner) const
{
    Navigator nav;
    const double s = Scale();
    // Corners run 0 top-left, 1 top-right, 2 bottom-right and 3 bottom-left. Nothing is drawn at
    // zoom 1 or below outside window zoom.
    if (corner < 0 || corner > 3 || m_width <= 0 || m_height <= 0 || !(s > 0))
        return nav;
    const int cw = client.width(), ch = client.height();
    if (!m_windowZoom && m_zoom <= 1.0)
        return nav;
    if (m_windowZoom) {
        // A slack of about one client pixel, in image pixels, so an image visible all but its
        // rounding still counts as whole.
        const int k = s < 1.0 ? saturatingTrunc(1.0 / s) : 1;
        const bool wholeImageVisible = m_panX >= -k && m_panY >= -k &&
                                       cw / s > double(m_width) - k + m_panX &&
                                       ch / s > double(m_height) - k + m_panY;
        if (wholeImageVisible)
            return nav;
    }
    // A fifth of the client height, at most 50: a 300-high client gives 50, a 150-high one gives
    // 30. The width follows the image's proportions.
    const int bh = std::min(ch / 5, 50);
    const int bw = saturatingTrunc(double(bh) * m_width / m_height);
    if (bh <= 0 || bw <= 0)
        return nav;
    const int margin = m_windowZoom ? 20 : 5;
    const int left = (corner == 1 || corner == 2) ? cw - margin - bw : margin;
    const int top = (corner == 2 || corner == 3) ? ch - margin - bh : margin;
    const int right = left + bw, bottom = top + bh;
    const int ax = bw / 5, ay = bh / 5;
    // Two rings of corner brackets, the second one pixel further out.
    for (int out = 0; out <= 1; ++out) {
        const int l = left - out, t = top - out, r = right + out, b = bottom + out;
        nav.brackets.push_back(QPolygon({QPoint(l + ax, t), QPoint(l, t), QPoint(l, t + ay)}));
        nav.brackets.push_back(QPolygon({QPoint(r - ax, t), QPoint(r, t), QPoint(r, t + ay)}));
        nav.brackets.push_back(QPolygon({QPoint(r - ax, b), QPoint(r, b), QPoint(r, b - ay)}));
        nav.brackets.push_back(QPolygon({QPoint(l + ax, b), QPoint(l, b), QPoint(l, b - ay)}));
    }
    const double perPixel = double(bh) / m_height;
    // The client's view, converted to image pixels, is scaled into the box and offset by the pan.
    nav.visible = QRect(left + saturatingTrunc(0.5 - m_panX * perPixel), top + saturatingTrunc(0.5 - m_panY * perPixel),
                        saturatingTrunc(cw / s * perPixel + 0.5), saturatingTrunc(ch / s * perPixel + 0.5));
    return nav;
}

PanZoomGeometry::ScrollState PanZoomGeometry::ScrollRanges(const QSize& client) const
{
    ScrollState st;
    const double s = Scale();
    st.pageX = client.width();
    st.pageY = client.height();
    if (!(s > 0))
        return st;
    // The range is the shown size less the client: an image 1000 wide at scale 2 in an 800-wide
    // client gives 1200, and pan -100 gives position 200.
    st.maxX = std::max(0, saturatingTrunc(m_width * s) - client.width());
    st.maxY = std::max(0, saturatingTrunc(m_height * s) - client.height());
    st.valueX = std::clamp(saturatingTrunc(-m_panX * s), 0, st.maxX);
    st.valueY = std::clamp(saturatingTrunc(-m_panY * s), 0, st.maxY);
    return st;
}

void PanZoomGeometry::ScrollTo(int valueX, int valueY, const QSize& client)
{
    const double s = Scale();
    if (!(s > 0))
        return;
    const ScrollState now = ScrollRanges(client);
    // Only an axis whose position changed is rewritten, so the other axis keeps its pan instead of
    // being re-rounded from its position.
    if (valueX != now.valueX)
        m_panX = -saturatingTrunc(valueX / s);
    if (valueY != now.valueY)
        m_panY = -saturatingTrunc(valueY / s);
    ApplyPanLimits();
}
