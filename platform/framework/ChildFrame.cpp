/*
 * Hosts one view with optional bars below it and runs the close protocol through m_state. A close
 * event checks the refusal first, then the window's own question, then its document's. It moves
 * Open through Refusing and Asking to Agreed, Taken or Going. While a question is open,
 * closeWindow hides ("takes") the window instead of nesting a second close. closeTogether puts
 * every refusal and every question of several windows and documents before anything goes, and puts
 * Agreed windows back to Open when one is cancelled.
 */
#include "platform/framework/ChildFrame.h"

#include "platform/framework/Document.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "platform/framework/WindowLifetime.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace fw {

ChildFrame::ChildFrame(QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_born(detail::nextWindowSerial())
{
    // No margins or spacing, so the view and bars fill the frame edge to edge.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void ChildFrame::setView(View* view)
{
    // Index 0 with stretch 1 keeps the view above any bar added earlier and gives it all spare
    // height; addBottomBar appends with stretch 0.
    m_layout->insertWidget(0, view, 1);
    // Only the first view set becomes active; later ones leave the active view unchanged.
    if (!m_activeView)
        m_activeView = view;
}

void ChildFrame::addBottomBar(QWidget* bar) { m_layout->addWidget(bar, 0); }

View* ChildFrame::activeView() const
{
    if (m_activeView)
        return m_activeView;
    // With none set, or the QPointer cleared by deletion, falls back to the first View descendant
    // found.
    return findChild<View*>();
}

void ChildFrame::setActiveView(View* view)
{
    // Read through activeView so a fallback child counts as the old view and is told it lost
    // activation, before the new one is told it gained it.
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
    // Answers the nearest QMdiSubWindow ancestor, however deep.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

void ChildFrame::onUpdateFrameTitle()
{
    const Document* doc = activeDocument();
    // With no document both the frame and its subwindow get an empty title.
    const QString title = doc ? doc->title() : QString();
    setWindowTitle(title);
    if (QMdiSubWindow* sub = subWindow())
        sub->setWindowTitle(title);
}

bool ChildFrame::closeWindow()
{
    switch (m_state) {
    case CloseState::Going:
    case CloseState::Taken:
        // Already closed or taken: answers success without closing again.
        return true;
    case CloseState::Refusing:
        return false;
    case CloseState::Asking:
        // Only a question is taken over; a refusal stands for every close.
        if (refusesCloseNow())
            return false;
        // Hidden now; once the pending question returns, mayClose sees Taken and lets it go
        // whatever the answer.
        m_state = CloseState::Taken;
        hideNow();
        return true;
    case CloseState::Open:
    case CloseState::Agreed:
        break;
    }
    // Open or Agreed: a real close through the subwindow when there is one; the result is whether
    // Qt closed it.
    if (QMdiSubWindow* sub = subWindow())
        return sub->close();
    return close();
}

void ChildFrame::postClose()
{
    // A zero-delay timer with this as context runs after the caller returns to the event loop and
    // is dropped if the frame is deleted first.
    QTimer::singleShot(0, this, [this] { closeWindow(); });
}

void ChildFrame::markClosed(bool hide)
{
    m_state = CloseState::Going;
    if (hide)
        hideNow();
}

void ChildFrame::hideNow()
{
    QMdiSubWindow* sub = subWindow();
    // The subwindow is hidden when there is one, not only the frame inside it.
    QWidget* window = sub ? static_cast<QWidget*>(sub) : this;
    // Already hidden: nothing to hide and no reactivation.
    if (!window->isVisible())
        return;
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    const bool wasActive = area && area->activeSubWindow() == sub;
    window->hide();
    // Only when it was the active window is activation cleared and moved on, so the hidden one
    // does not stay active.
    if (wasActive) {
        area->setActiveSubWindow(nullptr);
        area->activateNextSubWindow();
    }
}

void ChildFrame::reopen()
{
    // Only a Taken window was hidden by closeWindow, so only it is shown again; from any other
    // state this just resets to Open.
    const bool wasTaken = m_state == CloseState::Taken;
    m_state = CloseState::Open;
    if (!wasTaken)
        return;
    if (QMdiSubWindow* sub = subWindow())
        sub->show();
    else
        show();
}

bool ChildFrame::refuses()
{
    const CloseState was = m_state;
    // Refusing while the prompt or the document's check runs, so event ignores any close arriving
    // meanwhile.
    m_state = CloseState::Refusing;
    const std::optional<CloseRefusal> refusal = closeRefusal();
    bool refused = refusal.has_value();
    // The frame's own refusal is shown and the document is not asked; otherwise a document already
    // closing is not asked either.
    if (refused)
        prompt().show(refusal->text, refusal->caption, Prompt::Buttons::Ok, Prompt::Icon::Warning);
    else if (Document* doc = activeDocument(); doc && !doc->isClosing())
        refused = doc->refusesClose();
    // Closed meanwhile by its document: that stands.
    if (m_state == CloseState::Refusing)
        m_state = was;
    return refused;
}

bool ChildFrame::mayClose()
{
    // Going means it was already agreed.
    if (m_state == CloseState::Going)
        return true;
    // A refusal stands whatever was answered before.
    if (refuses())
        return false;
    // Agreed skips the questions (closeTogether asked them), but the refusal above still ran.
    if (m_state == CloseState::Agreed)
        return true;
    // Asking makes nested close events ignored and turns closeWindow into a take.
    m_state = CloseState::Asking;
    bool go = askBeforeClose();
    // The document is asked only when the window said yes and nothing took or closed it meanwhile.
    if (go && m_state == CloseState::Asking)
        if (Document* doc = activeDocument(); doc && !doc->isClosing())
            go = doc->agreesToClose(this);
    switch (m_state) {
    case CloseState::Taken:
        // It goes whatever was answered, unless it refuses now (a camera armed meanwhile).
        if (refuses()) {
            reopen();
            return false;
        }
        return true;
    case CloseState::Asking:
        // A No goes back to Open, so the next close asks again.
        m_state = go ? CloseState::Agreed : CloseState::Open;
        return go;
    default:
        return m_state == CloseState::Going;  // its document closed it meanwhile
    }
}

bool ChildFrame::event(QEvent* event)
{
    // Close is handled here, before QWidget::event reaches closeEvent, so refusal and questions
    // come first.
    if (event->type() != QEvent::Close)
        return QWidget::event(event);
    // A close inside its own close changes nothing: the program's closes take it instead.
    if (m_state == CloseState::Refusing || m_state == CloseState::Asking) {
        event->ignore();
        return true;
    }
    const CallOn call(this);
    CloseAgreements agreements;
    if (!mayClose()) {
        // keep() runs on every path where the window stays, never when it goes.
        agreements.keep();
        event->ignore();
        return true;
    }
    // Accepted first, so a closeEvent override starts from yes and can ignore to keep the window.
    event->accept();
    const bool handled = QWidget::event(event);
    // Accepted: Going. Ignored by closeEvent: back to Open and shown again if it was taken, unless
    // its document closed it meanwhile.
    if (event->isAccepted()) {
        m_state = CloseState::Going;
    } else if (m_state != CloseState::Going) {
        agreements.keep();
        reopen();
    }
    return handled;
}

void ChildFrame::closeEvent(QCloseEvent* event) { event->accept(); }

bool ChildFrame::closeTogether(const QList<ChildFrame*>& frames, const QList<Document*>& documents,
                              const std::function<void()>& beforeGoing)
{
    // Guarded pointers, since a question may delete a frame or document; null ones are skipped
    // throughout.
    QList<QPointer<ChildFrame>> windows;
    for (ChildFrame* f : frames)
        if (f && !f->isClosed())
            windows.append(f);
    const QList<QPointer<Document>> docs(documents.begin(), documents.end());
    // Refusals of Open frames only; the first refusal stops everything before any question is
    // asked.
    for (const QPointer<ChildFrame>& f : windows)
        if (f && f->m_state == CloseState::Open && f->refuses())
            return false;
    CloseAgreements agreements;
    // Agreed frames go back to Open so the next close asks them again; returns false for the
    // callers' return.
    const auto keepAll = [&] {
        for (const QPointer<ChildFrame>& f : windows)
            if (f && f->m_state == CloseState::Agreed)
                f->m_state = CloseState::Open;
        agreements.keep();
        return false;
    };
    for (const QPointer<ChildFrame>& f : windows) {
        if (!f || f->m_state != CloseState::Open)
            continue;
        f->m_state = CloseState::Asking;
        const bool go = f->askBeforeClose();
        if (!f)
            continue;
        // Taken while asking: closed now as Agreed, so its close event checks the refusal but asks
        // nothing.
        if (f->m_state == CloseState::Taken) {
            // Taken meanwhile: it goes whatever was answered.
            f->m_state = CloseState::Agreed;
            f->closeWindow();
        } else if (f->m_state == CloseState::Asking) {
            f->m_state = go ? CloseState::Agreed : CloseState::Open;
        }
        // The first No stops; frames asked before it are reset by keepAll.
        if (!go)
            return keepAll();
    }
    // Documents are asked only after every window said yes, skipping any already closing.
    for (const QPointer<Document>& doc : docs)
        if (doc && !doc->isClosing() && !doc->askToSave())
            return keepAll();
    // Nothing was cancelled: everything goes, asking nothing more; a window that only hides on
    // its own close goes with its document.
    if (beforeGoing)
        beforeGoing();
    // Each frame is now Agreed, so its close event asks nothing more.
    for (const QPointer<ChildFrame>& f : windows)
        if (f && !f->isClosed())
            f->closeWindow();
    for (const QPointer<Document>& doc : docs)
        if (doc && !doc->isClosing())
            doc->onCloseDocument();
    // True only when every frame is closed or deleted; one whose closeEvent ignored the close
    // makes it false.
    return std::all_of(windows.begin(), windows.end(), [](const QPointer<ChildFrame>& f) { return !f || f->isClosed(); });
}

} // namespace fw
