/*
 * Runs registered idle handlers once whenever the GUI thread's event dispatcher is about to block
 * and the dirty flag is set. An application-wide event filter sets the flag for input, activation,
 * close, own-timer, queued-call and posted-message events, and lets every event pass. runIfDirty
 * clears the flag and runs a copy of the handlers in (order, id) key order.
 */
#include "platform/framework/IdleDispatcher.h"

#include "platform/framework/PostedMessage.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace fw {

IdleDispatcher* IdleDispatcher::instance()
{
    // The QPointer notices when the dispatcher has been destroyed, and the next call then creates
    // a fresh one.
    static QPointer<IdleDispatcher> self;
    if (!self) {
        self = new IdleDispatcher;
        self->setParent(QCoreApplication::instance());
    }
    return self;
}

IdleDispatcher::IdleDispatcher()
{
    QCoreApplication::instance()->installEventFilter(this);
    hookDispatcher();
}

void IdleDispatcher::hookDispatcher()
{
    // If the application thread has no event dispatcher yet, no aboutToBlock hook is made and
    // passes run only through explicit runIfDirty calls.
    auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (dispatcher)
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { runIfDirty(); });
}

int IdleDispatcher::addHandler(int order, std::function<void()> handler)
{
    const int id = m_nextId++;
    // The key (order, id) sorts by order; ids only grow, so ties run in registration order.
    m_handlers.emplace(std::make_pair(order, id), std::move(handler));
    m_dirty = true;
    return id;
}

void IdleDispatcher::removeHandler(int id)
{
    // A linear search is needed because the map is keyed by order first; an unknown id is ignored.
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it)
        if (it->first.second == id) {
            m_handlers.erase(it);
            return;
        }
}

bool IdleDispatcher::runIfDirty()
{
    if (!m_dirty || m_running)
        return false;
    m_running = true;
    // The flag is cleared before the handlers run, so a handler calling markDirty makes the next
    // pass due.
    m_dirty = false;
    ++m_passes;
    // Copy the handler list: a handler may add or remove handlers.
    std::vector<std::function<void()>> handlers;
    handlers.reserve(m_handlers.size());
    for (auto& entry : m_handlers)
        handlers.push_back(entry.second);
    for (auto& h : handlers)
        h();
    m_running = false;
    return true;
}

bool IdleDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    // While a pass runs, events do not set the flag, so a pass does not schedule another; once
    // dirty there is nothing more to record.
    if (m_running || m_dirty)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MetaCall:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Close:
    case QEvent::Drop:
    case QEvent::FocusIn:
        m_dirty = true;
        break;
    case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // Only real motion counts; the start value (-1,-1) lets the first move count.
        if (p != m_lastMouse) {
            m_lastMouse = p;
            m_dirty = true;
        }
        break;
    }
    case QEvent::Timer:
        // Our timers are QTimers; Qt's own basic timers (caret blink, animations) are not input.
        if (qobject_cast<QTimer*>(watched))
            m_dirty = true;
        break;
    default:
        if (event->type() == PostedMessage::eventType())
            m_dirty = true;
        break;
    }
    // The filter always answers false, so no event is consumed.
    return false;
}

} // namespace fw
