// The camera window's zoom and pan: the zoom commands, the zoom-image and pan-image modes, the
// wheel, and the mouse tools that pick image pixels on the live picture (reticle, selection).
#include "camera/CameraView.h"

#include "platform/framework/ChildFrame.h"
#include "video/PanZoomView.h"

#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// The rectangle of two corners, whichever way round they were dragged.
QRect ordered(const QRect& corners)
{
    const QPoint a = corners.topLeft(), b = corners.bottomRight();
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

LiveGeometry CCameraView::liveGeometry() const
{
    // The live drawing's own settings: they hold what its fitting made of the view's zoom and pan.
    LiveDisplay d;
    d.fitToWindow = m_fitToWindow;
    d.zoom = m_imageZoom;
    d.panX = m_pan.x();
    d.panY = m_pan.y();
    if (const auto drawn = display().drawing())
        d = *drawn;
    // The picture is drawn the window's size.
    return LiveGeometry(orientedImageSize(), size(), d.fitToWindow, d.zoom, QPoint(d.panX, d.panY));
}

QPoint CCameraView::panOffset() const
{
    if (const auto d = display().drawing())
        return {d->panX, d->panY};
    return m_pan;
}

QPoint CCameraView::imagePoint(const QPoint& at) const { return liveGeometry().imagePixel(at); }

void CCameraView::takeLiveView()
{
    if (const auto d = display().drawing()) {
        m_imageZoom = d->zoom;
        m_pan = QPoint(d->panX, d->panY);
    }
    m_panZoom.SetImageSize(cfg().imageWidth, cfg().imageHeight);
    m_panZoom.SetWindowZoom(m_fitToWindow);
    m_panZoom.SetFit(liveGeometry().scale());
    m_panZoom.SetZoomAndPan(m_imageZoom, m_pan);
}

void CCameraView::giveLiveView()
{
    m_imageZoom = m_panZoom.Zoom();
    m_pan = m_panZoom.Pan();
    LivePicture live = display();
    live.SetZoom(m_imageZoom);
    live.SetPanOffset(m_pan.x(), m_pan.y());
    // No live picture comes to show the change: the still one is drawn again.
    if (!showsLivePicture())
        update();
}

void CCameraView::showPanZoomCursor()
{
    if (m_panZoom.ZoomDragMode())
        setCursor(Qt::SizeVerCursor);
    else if (m_panZoom.PanMode())
        setCursor(Qt::SizeAllCursor);
    else
        unsetCursor();
}

QMdiSubWindow* CCameraView::panZoomFrame() const
{
    QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr;
    return sub && !sub->isMaximized() && !sub->isMinimized() ? sub : nullptr;
}

PanZoomGeometry::FrameContext CCameraView::frameContext() const
{
    QMdiSubWindow* sub = panZoomFrame();
    return CPanZoomView::FrameContextOf(sub, sub ? sub->size() - size() : QSize(), 0);
}

void CCameraView::OnViewZoom(int percent)
{
    takeLiveView();
    CPanZoomView::ApplyFrameRequest(panZoomFrame(), m_panZoom.SetZoomPercent(percent, rect(), frameContext()));
    KeepFrameInClient();
    giveLiveView();
}

void CCameraView::OnViewMax()
{
    takeLiveView();
    CPanZoomView::ApplyFrameRequest(panZoomFrame(), m_panZoom.FitToWindow(size(), frameContext()));
    giveLiveView();
}

void CCameraView::ResetZoom()
{
    takeLiveView();
    m_panZoom.SetZoomAndPan(1.0, QPoint());
    // Fitting the window, the whole picture shows in the middle of it.
    if (m_fitToWindow)
        m_panZoom.CenterSmallImage(size());
    giveLiveView();
    update();
}

void CCameraView::KeepFrameInClient()
{
    QMdiSubWindow* sub = panZoomFrame();
    if (!sub)
        return;
    const QPoint at = sub->pos();
    const QPoint inside(std::max(at.x(), 2), std::max(at.y(), 2));
    if (inside != at)
        sub->move(inside);
}

// The pan and zoom gestures go first; with neither mode the left button moves the reticle, or
// drags the selection.
void CCameraView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !display().hasPicture()) {
        fw::View::mousePressEvent(event);
        return;
    }
    takeLiveView();
    m_panZoom.OnLButtonDown(event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::ControlModifier,
                            event->position().toPoint());
    showPanZoomCursor();
    if (m_panZoom.ZoomDragMode() || m_panZoom.PanMode()) {
        giveLiveView();
        return;
    }
    const QPoint p = imagePoint(event->position().toPoint());
    if (m_reticleShown) {
        m_reticlePos = p;
        display().SetReticlePosition(p.x(), p.y());
        m_reticleDragging = true;
    } else if (m_selectionMode) {
        m_selection = QRect(p, p);
        display().SetSelectionRect(p.x(), p.y(), p.x(), p.y());
        m_selectionDragging = true;
    }
}

void CCameraView::dragTo(const QPoint& at)
{
    const QPoint p = imagePoint(at);
    if (m_reticleDragging) {
        m_reticlePos = p;
        display().SetReticlePosition(p.x(), p.y());
    } else if (m_selectionDragging) {
        m_selection.setBottomRight(p);
        const QRect r = ordered(m_selection);
        display().SetSelectionRect(r.left(), r.top(), r.right(), r.bottom());
    }
}

void CCameraView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panZoom.DragActive()) {
        if (m_panZoom.OnMouseMove(event->position().toPoint()))
            giveLiveView();
    } else if (display().hasPicture() && (m_reticleDragging || m_selectionDragging)) {
        dragTo(event->position().toPoint());
    }
    fw::View::mouseMoveEvent(event);
}

void CCameraView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_panZoom.DragActive()) {
        if (m_panZoom.OnLButtonUp(event->position().toPoint()))
            giveLiveView();
        showPanZoomCursor();
    } else if (display().hasPicture() && (m_reticleDragging || m_selectionDragging)) {
        dragTo(event->position().toPoint());
        m_selection = ordered(m_selection);
    }
    m_reticleDragging = m_selectionDragging = false;
    fw::View::mouseReleaseEvent(event);
}

void CCameraView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0 && display().hasPicture()) {
        takeLiveView();
        if (m_panZoom.OnMouseWheel(delta, event->position().toPoint()))
            giveLiveView();
    }
    event->accept();
}
