/*
 * Ties a magnifier's frame to its MDI sub-window. On parent change or show it attaches, which
 * drops the maximise box. It then answers the view's aspect and the frame's overhead so that
 * border drags keep the client's proportions.
 */
#include "video/ZoomFrame.h"

#include "video/ZoomView.h"

#include <QEvent>
#include <QMdiSubWindow>

CZoomFrame::CZoomFrame(QWidget* parent) : CProportionFrame(parent) {}

CZoomFrame::~CZoomFrame() = default;

CZoomView* CZoomFrame::zoomView() const { return qobject_cast<CZoomView*>(activeView()); }

void CZoomFrame::onAttached(QMdiSubWindow* sub)
{
    // A magnifier is as large as its region asks; filling the main window would only blur it.
    const bool shown = sub->isVisible();
    sub->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // In Qt, changing a window flag hides a visible widget, so the window is shown again only if
    // it was visible before.
    if (shown)
        sub->show();
}

bool CZoomFrame::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attachToSubWindow();
    return CProportionFrame::event(event);
}

bool CZoomFrame::pictureShape(double& aspect, QSize& overhead) const
{
    CZoomView* view = zoomView();
    QMdiSubWindow* sub = followedWindow();
    if (!sub || !view || !(view->aspect() > 0))
        return false;
    overhead = view->frameOverhead();
    // Until the view has measured the overhead, it is taken from the current sizes: for example, a
    // 420x330 window minus a 400x300 view gives 20x30.
    if (!overhead.isValid())
        overhead = sub->size() - view->size();
    aspect = view->aspect();
    return true;
}
