#include "platform/framework/ChildFrame.h"

#include "platform/framework/Document.h"
#include "platform/framework/View.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace fw {

ChildFrame::ChildFrame(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void ChildFrame::setView(View* view)
{
    m_layout->insertWidget(0, view, 1);
    if (!m_activeView)
        m_activeView = view;
}

void ChildFrame::addBottomBar(QWidget* bar) { m_layout->addWidget(bar, 0); }

View* ChildFrame::activeView() const
{
    if (m_activeView)
        return m_activeView;
    return findChild<View*>();
}

void ChildFrame::setActiveView(View* view)
{
    View* old = activeView();
    if (old == view)
        return;
    m_activeView = view;
    if (old)
        old->onActivateView(false, view, old);
    if (view)
        view->onActivateView(true, view, old);
}

Document* ChildFrame::activeDocument() const
{
    View* v = activeView();
    return v ? v->document() : nullptr;
}

QMdiSubWindow* ChildFrame::subWindow() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

void ChildFrame::onUpdateFrameTitle()
{
    const Document* doc = activeDocument();
    const QString title = doc ? doc->title() : QString();
    setWindowTitle(title);
    if (QMdiSubWindow* sub = subWindow())
        sub->setWindowTitle(title);
}

bool ChildFrame::closeWindow()
{
    if (m_inClose) {
        // Only a question is taken over; a refusal stands for every close.
        if (m_refusing || refusesCloseNow())
            return false;
        m_taken = true;
        markClosed(true);
        return true;
    }
    if (QMdiSubWindow* sub = subWindow())
        return sub->close();
    return close();
}

void ChildFrame::postClose()
{
    QTimer::singleShot(0, this, [this] { closeWindow(); });
}

void ChildFrame::markClosed(bool hideNow)
{
    m_closed = true;
    QMdiSubWindow* sub = subWindow();
    QWidget* window = sub ? static_cast<QWidget*>(sub) : this;
    if (!hideNow || !window->isVisible())
        return;
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    const bool wasActive = area && area->activeSubWindow() == sub;
    window->hide();
    if (wasActive) {
        area->setActiveSubWindow(nullptr);
        area->activateNextSubWindow();
    }
}

bool ChildFrame::event(QEvent* event)
{
    if (event->type() != QEvent::Close || m_inClose)
        return QWidget::event(event);
    // Its own close and every question it asks (the derived frames' too) run inside this.
    m_inClose = true;
    bool handled = QWidget::event(event);
    if (m_taken && !event->isAccepted()) {
        // What refused was the question the program's close took over: the close runs again,
        // asking nothing, so that it does all a close does.
        event->accept();
        handled = QWidget::event(event);
    }
    m_inClose = false;
    if (m_taken) {
        m_closed = true;
        event->accept();
    }
    return handled;
}

void ChildFrame::closeEvent(QCloseEvent* event)
{
    if (m_taken) {
        m_closed = true;
        event->accept();
        return;
    }
    Document* doc = activeDocument();
    if (doc && !doc->isClosing() && !doc->canCloseFrame(this)) {
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
}

} // namespace fw
