#include "video/ZoomFrame.h"

#include "video/ChildFrm.h"
#include "video/ZoomView.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>

CZoomFrame::CZoomFrame(QWidget* parent) : fw::ChildFrame(parent) {}

CZoomFrame::~CZoomFrame()
{
    // Destroyed with its window, the frame finds the window no longer a sub-window: the filter goes
    // with it, and the pointer to it is not read.
    if (QMdiSubWindow* sub = subWindow(); sub && sub == m_sub)
        sub->removeEventFilter(this);
}

CZoomView* CZoomFrame::zoomView() const { return qobject_cast<CZoomView*>(activeView()); }

void CZoomFrame::attachToSubWindow()
{
    QMdiSubWindow* sub = subWindow();
    if (sub == m_sub)
        return;
    if (m_sub)
        m_sub->removeEventFilter(this);
    m_sub = sub;
    if (!sub)
        return;
    // A magnifier is as large as its region asks; filling the main window would only blur it.
    const bool shown = sub->isVisible();
    sub->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (shown)
        sub->show();
    m_lastGeometry = sub->geometry();
    sub->installEventFilter(this);
}

bool CZoomFrame::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attachToSubWindow();
    return fw::ChildFrame::event(event);
}

void CZoomFrame::onSizing(int edge)
{
    CZoomView* view = zoomView();
    if (!m_sub || !view || !(view->aspect() > 0) || m_sub->isMaximized() || m_sub->isMinimized())
        return;
    QSize overhead = view->frameOverhead();
    if (!overhead.isValid())
        overhead = m_sub->size() - view->size();
    const QRect snapped = CChildFrame::SnapToAspect(edge, m_sub->geometry(), view->aspect(), overhead, 0);
    m_lastGeometry = snapped;
    if (snapped != m_sub->geometry()) {
        m_snapping = true;
        m_sub->setGeometry(snapped);
        m_snapping = false;
    }
}

bool CZoomFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The window's last events arrive while it is destroyed, when it is no longer a sub-window: only
    // a whole one is followed, and the pointer to it is not read before that is known.
    auto* sub = qobject_cast<QMdiSubWindow*>(watched);
    if (sub && sub == m_sub && !m_snapping) {
        if (event->type() == QEvent::Move) {
            if (m_sub->size() == m_lastGeometry.size())
                m_lastGeometry = m_sub->geometry();
        } else if (event->type() == QEvent::Resize) {
            // Only the user's drags are snapped; the program sizes the window itself.
            if ((QApplication::mouseButtons() & Qt::LeftButton) && !m_sub->isMaximized() && !m_sub->isMinimized())
                onSizing(CChildFrame::DraggedEdge(m_lastGeometry, m_sub->geometry()));
            else
                m_lastGeometry = m_sub->geometry();
        }
    }
    return fw::ChildFrame::eventFilter(watched, event);
}
