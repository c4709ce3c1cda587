#pragma once
// Idle processing: when the event loop is about to wait and something happened since the last pass
// (input, a timer of our own, a posted message, a queued call), run the idle handlers once, in
// order. Paint and layout traffic, unmoved mouse moves and Qt's internal timers (caret blink) do not
// count, and events the pass itself causes do not start another one, so a pass that changed nothing
// is followed by no further pass.
#include <QObject>
#include <QPoint>

#include <functional>
#include <map>

namespace fw {

class IdleDispatcher : public QObject {
    Q_OBJECT
public:
    // The dispatcher of the application's GUI thread; created on first use.
    static IdleDispatcher* instance();

    // Handlers run in ascending order (ties in registration order); the id removes it again.
    int addHandler(int order, std::function<void()> handler);
    void removeHandler(int id);

    void markDirty() { m_dirty = true; }
    bool isDirty() const { return m_dirty; }
    // Runs a pass now if one is due; answers whether it ran. Never re-entrant.
    bool runIfDirty();
    quint64 passCount() const { return m_passes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IdleDispatcher();
    void hookDispatcher();

    std::multimap<std::pair<int, int>, std::function<void()>> m_handlers;
    int m_nextId = 1;
    bool m_dirty = true;
    bool m_running = false;
    quint64 m_passes = 0;
    QPoint m_lastMouse{-1, -1};
};

} // namespace fw
