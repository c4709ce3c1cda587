/*
 * Connects a Qt widget to the PanZoomGeometry arithmetic. A scroll-area child, whose viewport is
 * the client area, forwards paint, mouse, wheel, scroll and resize events to the view, which
 * passes them to the geometry and repaints when the geometry answers true. Zoom commands get a
 * FrameRequest from the geometry, apply it to the enclosing MDI subwindow, and then move the frame
 * back inside the MDI client. After each pan or zoom change, syncScrollBars copies the geometry's
 * scroll ranges into the hidden bars. A flag keeps the scroll notifications this causes from
 * coming back as a new pan.
 */
#include "video/PanZoomView.h"

#include "platform/avi/BitmapInfo.h"

#include <QAbstractScrollArea>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>

// The scroll area whose viewport is the view's client area; it hands every client event to the view.
class CPanZoomView::Area : public QAbstractScrollArea {
public:
    explicit Area(CPanZoomView* owner) : QAbstractScrollArea(owner), m_owner(owner)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        viewport()->setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // The painter lives in its own block so it is destroyed, which ends the paint, before OnDrawn
    // runs.
    void paintEvent(QPaintEvent*) override
    {
        {
            QPainter painter(viewport());
            m_owner->OnDraw(painter);
        }
        m_owner->OnDrawn();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Only the left button starts a drag or a temporary mode.
        if (e->button() == Qt::LeftButton)
            m_owner->OnLButtonDown(e->modifiers(), e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        m_owner->OnMouseMove(e->modifiers(), e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_owner->OnLButtonUp(e->modifiers(), e->position().toPoint());
        else if (e->button() == Qt::RightButton)
            m_owner->OnRButtonUp(e->modifiers(), e->position().toPoint());  // the menu follows, queued
    }
    // Horizontal-only wheel motion has a zero y delta and is dropped. The event is still accepted,
    // so it does not propagate to parent widgets.
    void wheelEvent(QWheelEvent* e) override
    {
        const int delta = e->angleDelta().y();
        if (delta != 0)
            m_owner->OnMouseWheel(e->modifiers(), delta, e->position().toPoint());
        e->accept();
    }
    // Runs when a hidden bar's value changes, for example from an arrow or page key. The view
    // turns the new values into a pan.
    void scrollContentsBy(int, int) override { m_owner->scrolled(); }
    // The page step is the client size, so a resize needs fresh ranges.
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        m_owner->syncScrollBars();
    }

private:
    CPanZoomView* m_owner;
};

// A margin-free layout makes the scroll area fill the view. The focus proxy sends keyboard focus
// to the area, where the arrow and page keys reach its scroll bars.
CPanZoomView::CPanZoomView(QWidget* parent) : fw::View(parent), m_area(new Area(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    setFocusProxy(m_area);
}

CPanZoomView::~CPanZoomView() = default;

QWidget* CPanZoomView::viewport() const { return m_area->viewport(); }

QRect CPanZoomView::clientRect() const { return m_area->viewport()->rect(); }

QMdiSubWindow* CPanZoomView::subWindow() const
{
    // Walks up the parent chain and returns nullptr when the view is not inside an MDI subwindow.
    // Every caller checks for that.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

void CPanZoomView::SetImageSize(int width, int height)
{
    m_geometry.SetImageSize(width, height);
    syncScrollBars();
}

void CPanZoomView::MeasureFrameOverhead()
{
    // For example, a 820x660 subwindow with an 800x600 viewport gives an overhead of 20x60.
    // Without a subwindow the previous value is kept.
    if (QMdiSubWindow* sub = subWindow())
        m_overhead = sub->size() - viewport()->size();
}

void CPanZoomView::SetWindowZoom(bool on)
{
    if (m_geometry.WindowZoom() == on)
        return;
    m_geometry.SetWindowZoom(on);
    viewport()->update();
}

QRect CPanZoomView::GetDrawRects(const BitmapInfoHeader& header, const QRect& client)
{
    // std::abs keeps a negative bitmap height counting as its number of rows.
    const QRect dest = m_geometry.GetDrawRects(header.biWidth, std::abs(header.biHeight), client);
    syncScrollBars();
    return dest;
}

PanZoomGeometry::FrameContext CPanZoomView::FrameContextOf(QMdiSubWindow* sub, QSize overhead, int barHeight)
{
    PanZoomGeometry::FrameContext ctx;
    ctx.overhead = overhead;
    ctx.barHeight = barHeight;
    // For example, a 1200x900 MDI viewport, a 20x60 overhead and a 24-pixel bar leave 1180x816.
    // With no subwindow or MDI area, `available` keeps its default value.
    if (QMdiArea* mdi = sub ? sub->mdiArea() : nullptr)
        ctx.available = mdi->viewport()->size() - overhead - QSize(0, barHeight);
    return ctx;
}

PanZoomGeometry::FrameContext CPanZoomView::frameContext() const
{
    return FrameContextOf(subWindow(), m_overhead, InfoBarHeight());
}

bool CPanZoomView::ApplyFrameRequest(QMdiSubWindow* sub, const PanZoomGeometry::FrameRequest& request)
{
    if (!sub || !request.resize)
        return false;
    // The frame is moved to the corner before it is resized, so the new size is measured from the
    // origin.
    if (request.moveToTopLeft)
        sub->move(0, 0);
    sub->resize(request.frameSize);
    return true;
}

void CPanZoomView::applyFrameRequest(const PanZoomGeometry::FrameRequest& request)
{
    if (!ApplyFrameRequest(subWindow(), request))
        return;
    // A size that fits the MDI client can still reach past it from where the frame stands.
    keepFrameInsideMdi();
}

void CPanZoomView::SizeFrameToClient(const QSize& content, bool keepPlace)
{
    QMdiSubWindow* sub = subWindow();
    // Maximised and minimised frames keep the size their state gives them.
    if (!sub || sub->isMaximized() || sub->isMinimized())
        return;
    // The overhead is measured here from the live sizes rather than taken from m_overhead.
    const QSize overhead = sub->size() - clientRect().size();
    QSize client = content;
    if (QMdiArea* mdi = sub->mdiArea()) {
        QSize room = mdi->viewport()->size();
        const QSize fromHere = room - QSize(sub->x(), sub->y());
        // For example, in a 1000x800 room, a frame at (300,200) leaves 700x600, at least half each
        // way, so it is fitted into 700x600. A frame at (600,0) leaves only 400 of 1000 wide, so
        // the whole room is used.
        if (keepPlace && sub->x() >= 0 && sub->y() >= 0 && fromHere.width() * 2 >= room.width() &&
            fromHere.height() * 2 >= room.height())
            room = fromHere;
        client = PanZoomGeometry::FitInside(content, room - overhead);
    }
    sub->resize(client + overhead);
    keepFrameInsideMdi();
}

void CPanZoomView::KeepFrameInWorkspace()
{
    QMdiSubWindow* sub = subWindow();
    QMdiArea* mdi = sub ? sub->mdiArea() : nullptr;
    // A frame already lying wholly inside the MDI viewport is left as it is. Otherwise it is
    // refitted at its current client size, which shrinks it if needed and moves it inside.
    if (!mdi || sub->isMaximized() || sub->isMinimized() || mdi->viewport()->rect().contains(sub->geometry()))
        return;
    SizeFrameToClient(clientRect().size());
}

void CPanZoomView::keepFrameInsideMdi()
{
    QMdiSubWindow* sub = subWindow();
    QMdiArea* mdi = sub ? sub->mdiArea() : nullptr;
    if (!mdi || sub->isMaximized() || sub->isMinimized())
        return;
    const QPoint at = PanZoomGeometry::PlaceInside(sub->geometry(), mdi->viewport()->size());
    if (at != sub->pos())
        sub->move(at);
}

void CPanZoomView::FitToWindow()
{
    applyFrameRequest(m_geometry.FitToWindow(clientRect().size(), frameContext()));
    syncScrollBars();
    viewport()->update();
}

void CPanZoomView::SetZoomPercent(int percent)
{
    applyFrameRequest(m_geometry.SetZoomPercent(percent, clientRect(), frameContext()));
    syncScrollBars();
    viewport()->update();
}

void CPanZoomView::CenterSmallImage()
{
    m_geometry.CenterSmallImage(clientRect().size());
    syncScrollBars();
}

void CPanZoomView::SetZoomDragMode()
{
    m_geometry.SetZoomDragMode();
    OnSetCursor();
}

void CPanZoomView::SetPanMode()
{
    m_geometry.SetPanMode();
    OnSetCursor();
}

void CPanZoomView::DrawNavigatorBox(QPainter* painter, int corner)
{
    // Without a painter, only a repaint is scheduled.
    if (!painter) {
        viewport()->update();
        return;
    }
    const PanZoomGeometry::Navigator nav = m_geometry.NavigatorBox(clientRect().size(), corner);
    if (nav.isEmpty())
        return;
    painter->save();
    // Drawing twice restores the picture, as the inverting pen always did.
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // A zero-width pen is cosmetic, always one pixel wide whatever the transform.
    painter->setPen(QPen(Qt::white, 0));
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const QPolygon& bracket : nav.brackets)
        painter->drawPolyline(bracket);
    if (nav.visible.width() > 0 && nav.visible.height() > 0)
        painter->drawRect(nav.visible.adjusted(0, 0, -1, -1));
    painter->restore();
}

void CPanZoomView::RedrawNow()
{
    // The bars are synced first so their ranges match the pan being painted. repaint() then paints
    // at once, unlike the queued update().
    syncScrollBars();
    viewport()->repaint();
}

void CPanZoomView::OnDraw(QPainter&) {}

void CPanZoomView::OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point)
{
    m_geometry.OnLButtonDown(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier, point);
    OnSetCursor();
}

void CPanZoomView::OnMouseMove(Qt::KeyboardModifiers, QPoint point)
{
    if (m_geometry.OnMouseMove(point))
        RedrawNow();
}

void CPanZoomView::OnLButtonUp(Qt::KeyboardModifiers, QPoint point)
{
    if (m_geometry.OnLButtonUp(point))
        RedrawNow();
    // The cursor is re-read after every release, since a drag's temporary mode may have changed
    // what is current.
    OnSetCursor();
}

void CPanZoomView::OnRButtonUp(Qt::KeyboardModifiers, QPoint) {}

void CPanZoomView::OnMouseWheel(Qt::KeyboardModifiers, int delta, QPoint point)
{
    if (m_geometry.OnMouseWheel(delta, point))
        RedrawNow();
}

void CPanZoomView::OnSetCursor()
{
    if (m_geometry.ZoomDragMode())
        viewport()->setCursor(Qt::SizeVerCursor);
    else if (m_geometry.PanMode())
        viewport()->setCursor(Qt::SizeAllCursor);
    else
        viewport()->unsetCursor();
}

void CPanZoomView::syncScrollBars()
{
    const PanZoomGeometry::ScrollState st = m_geometry.ScrollRanges(clientRect().size());
    m_syncingScrollBars = true;
    QScrollBar* h = m_area->horizontalScrollBar();
    QScrollBar* v = m_area->verticalScrollBar();
    h->setRange(0, st.maxX);
    // Zero or tiny clients still get steps of at least one. An 800-pixel page pans 40 pixels per
    // arrow key, a twentieth of the page.
    h->setPageStep(std::max(1, st.pageX));
    h->setSingleStep(std::max(1, st.pageX / 20));
    // setValue can fire scrollContentsBy; m_syncingScrollBars keeps scrolled() from treating that
    // as user input.
    h->setValue(st.valueX);
    v->setRange(0, st.maxY);
    v->setPageStep(std::max(1, st.pageY));
    v->setSingleStep(std::max(1, st.pageY / 20));
    v->setValue(st.valueY);
    m_syncingScrollBars = false;
}

void CPanZoomView::scrolled()
{
    // Values set by syncScrollBars already match the pan, so they are not fed back.
    if (m_syncingScrollBars)
        return;
    // Both axes are passed together. An axis whose value equals its synced one keeps its pan, so a
    // centred image stays centred.
    m_geometry.ScrollTo(m_area->horizontalScrollBar()->value(), m_area->verticalScrollBar()->value(),
                        clientRect().size());
    RedrawNow();
}
