/*
 * Keeps one QTimer per id in m_timers, created on the first setTimer as a child of the owner and
 * reused afterwards. Each timeout reaches m_onTimer with its id through a connection whose context
 * is the owner. Stopping a timer only stops it, so the map keeps one entry for every id ever set.
 */
#include "platform/framework/TimerSet.h"

#include <algorithm>

namespace fw {

TimerSet::TimerSet(QObject* owner, Handler onTimer) : m_owner(owner), m_onTimer(std::move(onTimer))
{
}

TimerSet::~TimerSet()
{
    for (auto& [id, timer] : m_timers)
        delete timer.data();  // null when the owner already took it down
}

QTimer* TimerSet::find(int id) const
{
    const auto it = m_timers.find(id);
    return it == m_timers.end() ? nullptr : it->second.data();
}

void TimerSet::setTimer(int id, int period_ms, bool precise)
{
    // Once the owner is gone, no timer can be parented, so the call does nothing.
    if (!m_owner)
        return;
    QTimer* timer = find(id);
    if (!timer) {
        timer = new QTimer(m_owner);
        QObject::connect(timer, &QTimer::timeout, m_owner, [this, id] {
            if (m_onTimer)
                m_onTimer(id);
        });
        m_timers[id] = timer;
    }
    timer->setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer);
    // For example, setTimer(5, 0) runs at 10 ms. Starting a running QTimer restarts it with the
    // new interval.
    timer->start(std::max(period_ms, kMinimumPeriod_ms));
}

bool TimerSet::killTimer(int id)
{
    QTimer* timer = find(id);
    if (!timer || !timer->isActive())
        return false;
    timer->stop();
    return true;
}

void TimerSet::killAll()
{
    for (auto& [id, timer] : m_timers)
        if (timer)
            timer->stop();
}

bool TimerSet::isActive(int id) const
{
    const QTimer* timer = find(id);
    return timer && timer->isActive();
}

int TimerSet::period(int id) const
{
    const QTimer* timer = find(id);
    // A stopped timer keeps its last interval, but the answer is -1.
    return timer && timer->isActive() ? timer->interval() : -1;
}

} // namespace fw
