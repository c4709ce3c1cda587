/*
 * Keeps every event in one process-wide table, under one mutex, mapping a 32-bit handle to a
 * shared Event record. Signalling sets a flag and wakes one waiter; a wait consumes the flag;
 * closing marks the record closed, wakes all waiters and removes the handle.
 */
#include "emulators/timecard/ZqEvents.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace zq {
namespace {

struct Event {
    bool signalled = false;
    bool closed = false;
    std::condition_variable cv;
};

struct Table {
    std::mutex mutex;
    std::map<EventHandle, std::shared_ptr<Event>> events;
    // Handles start at 0x100, and 0 is never handed out.
    EventHandle next = 0x100;
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

EventHandle createEvent()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    EventHandle h = t.next++;
    // After the counter wraps past the top of the 32-bit range it skips 0 and starts again at
    // 0x100.
    if (t.next == 0)
        t.next = 0x100;
    t.events[h] = std::make_shared<Event>();
    return h;
}

bool signalEvent(EventHandle event)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.events.find(event);
    if (it == t.events.end())
        return false;
    // When no one is waiting, the flag stays set and the next wait returns at once.
    it->second->signalled = true;
    it->second->cv.notify_one();
    return true;
}

WaitResult waitEvent(EventHandle event, int timeoutMs)
{
    Table& t = table();
    std::unique_lock lock(t.mutex);
    auto it = t.events.find(event);
    if (it == t.events.end())
        return WaitResult::Invalid;
    // The waiter holds its own reference, so the record outlives its removal by closeEvent during
    // the wait.
    std::shared_ptr<Event> e = it->second;
    auto ready = [&] { return e->signalled || e->closed; };
    if (timeoutMs < 0)
        e->cv.wait(lock, ready);
    else if (!e->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return WaitResult::TimedOut;
    if (e->closed)
        return WaitResult::Invalid;
    // Clearing the flag makes the event reset itself: one signal releases one wait.
    e->signalled = false;
    return WaitResult::Signalled;
}

void closeEvent(EventHandle event)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.events.find(event);
    if (it == t.events.end())
        return;
    it->second->closed = true;
    it->second->cv.notify_all();
    t.events.erase(it);
}

} // namespace zq
