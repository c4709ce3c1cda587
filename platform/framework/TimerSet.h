#pragma once
// Numbered timers of one owner, as SetTimer/KillTimer/OnTimer: one QTimer per id, parented to the
// owner so it runs in the owner's thread and never outlives it. Setting an id that exists re-arms
// it with the new period; a late tick never queues up behind another. Use from the owner's thread.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <unordered_map>

namespace fw {

class TimerSet {
public:
    using Handler = std::function<void(int id)>;

    // onTimer is called with the id of each tick (the owner's OnTimer).
    TimerSet(QObject* owner, Handler onTimer);
    ~TimerSet();
    TimerSet(const TimerSet&) = delete;
    TimerSet& operator=(const TimerSet&) = delete;

    // Starts or restarts timer id. Periods below 10 ms are raised to 10 ms (as Windows does) so a
    // zero period cannot spin the event loop. precise asks for a precise timer (playback).
    void setTimer(int id, int period_ms, bool precise = false);
    // Stops timer id; false when it was not running. Safe inside its own tick.
    bool killTimer(int id);
    void killAll();
    bool isActive(int id) const;
    // The period of a running timer, -1 when it is not running.
    int period(int id) const;

    static constexpr int kMinimumPeriod_ms = 10;

private:
    QTimer* find(int id) const;

    QPointer<QObject> m_owner;
    Handler m_onTimer;
    std::unordered_map<int, QPointer<QTimer>> m_timers;  // stopped timers are kept for reuse
};

} // namespace fw
