#pragma once
// An event a thread waits on and another sets: manual reset stays set until reset, auto reset lets
// one waiter through and clears itself.
#include <condition_variable>
#include <mutex>

namespace sorn {

class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false)
        : m_manual(manualReset), m_set(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Wakes the waiters under the lock: a waiter that sees the event set may destroy it at once,
    // so nothing of it is touched after the lock is let go.
    void set()
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
        m_wake.notify_all();
    }
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_set = false;
    }
    // True when set within the time; a negative time waits for ever.
    bool wait(int timeoutMs = -1)
    {
        std::unique_lock lock(m_mutex);
        auto isSet = [this] { return m_set; };
        if (timeoutMs < 0)
            m_wake.wait(lock, isSet);
        else if (!m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
            return false;
        if (!m_manual)
            m_set = false;
        return true;
    }
    bool isSet() const
    {
        std::lock_guard lock(m_mutex);
        return m_set;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_manual;
    bool m_set;
};

}  // namespace sorn
