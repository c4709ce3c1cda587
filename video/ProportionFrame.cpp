#include "video/ProportionFrame.h"

#include "video/ChildFrm.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>

CProportionFrame::~CProportionFrame()
{
    // Destroyed with its window, the frame finds the window no longer a sub-window: the filter goes
    // with it, and the pointer to it is not read.
    if (QMdiSubWindow* sub = subWindow(); sub && sub == m_sub)
        sub->removeEventFilter(this);
}

QMdiSubWindow* CProportionFrame::followedWindow() const { return m_sub; }

void CProportionFrame::attachToSubWindow()
{
    QMdiSubWindow* sub = subWindow();
    if (sub == m_sub)
        return;
    if (m_sub)
        m_sub->removeEventFilter(this);
    m_sub = sub;
    if (!sub)
        return;
    onAttached(sub);
    m_lastGeometry = sub->geometry();
    sub->installEventFilter(this);
}

void CProportionFrame::ResizeByDrag()
{
    attachToSubWindow();
    if (!m_sub)
        return;
    m_lastGeometry = m_sub->geometry();
    onSizing(CChildFrame::EdgeRight);
}

void CProportionFrame::onSizing(int edge)
{
    if (!m_sub || m_sub->isMaximized() || m_sub->isMinimized())
        return;
    double ratio = 0;
    QSize overhead;
    if (!pictureShape(ratio, overhead))
        return;
    const QRect snapped = CChildFrame::SnapToAspect(edge, m_sub->geometry(), ratio, overhead, 0);
    m_lastGeometry = snapped;
    if (snapped != m_sub->geometry()) {
        m_snapping = true;
        m_sub->setGeometry(snapped);
        m_snapping = false;
    }
}

bool CProportionFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The window's last events arrive while it is destroyed, when it is no longer a sub-window: only a
    // whole one is followed, and the pointer to it is not read before that is known.
    auto* sub = qobject_cast<QMdiSubWindow*>(watched);
    if (sub && sub == m_sub && !m_snapping) {
        switch (event->type()) {
        case QEvent::Move:
            // A move of the whole window; a border drag moves and resizes at once.
            if (m_sub->size() == m_lastGeometry.size())
                m_lastGeometry = m_sub->geometry();
            break;
        case QEvent::Resize:
            // Only the user's drags are snapped; the program sizes its windows itself.
            if ((QApplication::mouseButtons() & Qt::LeftButton) && !m_sub->isMaximized() && !m_sub->isMinimized())
                onSizing(CChildFrame::DraggedEdge(m_lastGeometry, m_sub->geometry()));
            else
                m_lastGeometry = m_sub->geometry();
            break;
        case QEvent::WindowStateChange:
            onStateChanged();
            break;
        default:
            break;
        }
    }
    return fw::ChildFrame::eventFilter(watched, event);
}
