/*
 * Runs submitted jobs one at a time, in submission order, on a single thread that the object owns.
 * submit queues a job and returns its future. loop takes jobs from the queue under the mutex,
 * marks one as running, runs it without the lock held and then fulfils its promise. cancel empties
 * the queue and raises the flag that cancelled() reads through a thread-local pointer, which only
 * the worker thread sets. The destructor sets stop, cancels and then joins.
 */
#include "timecard/zqcard/CardWorker.h"

namespace zq {
namespace {
// This is null on every thread except a worker's, so cancelled() is false for any caller outside a
// job.
thread_local const std::atomic<bool>* t_cancel = nullptr;
}

bool cancelled()
{
    return t_cancel && t_cancel->load(std::memory_order_relaxed);
}

CardWorker::CardWorker() : m_thread(&CardWorker::loop, this) {}

CardWorker::~CardWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    cancel();
    m_cv.notify_all();
    m_thread.join();
}

std::future<int> CardWorker::submit(std::function<int()> job)
{
    auto j = std::make_unique<Job>();
    j->run = std::move(job);
    std::future<int> f = j->result.get_future();
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(j));
    }
    m_cv.notify_one();
    return f;
}

void CardWorker::cancel()
{
    std::deque<std::unique_ptr<Job>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_queue);
        if (m_running)
            m_cancel = true;
    }
    // Dropped promises are fulfilled after the lock is released, so a thread woken by the future
    // never waits on m_mutex.
    for (auto& j : dropped)
        j->result.set_value(-1);
}

bool CardWorker::idle() const
{
    std::lock_guard lock(m_mutex);
    return !m_running && m_queue.empty();
}

void CardWorker::loop()
{
    t_cancel = &m_cancel;
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_running = true;
            m_cancel = false;
        }
        // A job that throws resolves to -1, the same as a cancelled one.
        int r = -1;
        try {
            r = job->run();
        } catch (...) {
        }
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
            m_cancel = false;
        }
        job->result.set_value(r);
    }
}

} // namespace zq
