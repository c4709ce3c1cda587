/*
 * Implements the gated worker thread declared in VANTThread.h. All copies of a wrapper share one
 * State, which holds the worker, a mutex, a condition variable used as the start gate, the suspend
 * count, the opened and cancelled flags and the procedure's result. The worker is created at once
 * and blocks at the gate. Run lowers the count and opens the gate when it reaches zero. Wait joins
 * only a worker whose gate has opened, and the State destructor, run when the last copy goes,
 * cancels the gate and joins.
 */
#include "sorn/VANTThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct VANTThread::State {
    std::mutex mutex;
    std::condition_variable gate;
    // Starts at one, so a single Run brings it to zero and opens the gate.
    unsigned long suspendCount = 1;
    bool cancelled = false;
    bool opened = false;  // the gate opened once: the procedure runs
    unsigned int result = 0;
    // Joining is serialised by a mutex of its own. The worker still needs mutex to store its
    // result while a Wait is blocked in join.
    std::mutex joinMutex;
    std::thread thread;

    void join()
    {
        std::lock_guard lock(joinMutex);
        // A thread cannot join itself, so a call made on the worker skips the join.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
    }

    ~State()
    {
        {
            std::lock_guard lock(mutex);
            // Cancelling releases a worker still at the gate, and it returns without calling the
            // procedure. A worker already past the gate runs to its end and is joined below.
            cancelled = true;
        }
        gate.notify_all();
        // A procedure that lets go of its own wrapper cannot wait for itself.
        if (thread.joinable() && thread.get_id() == std::this_thread::get_id())
            thread.detach();
        join();
    }
};

VANTThread::VANTThread() = default;

VANTThread::VANTThread(void* parameter, Procedure procedure) : VANTThread(parameter, procedure, 15) {}

VANTThread::VANTThread(void* parameter, Procedure procedure, int) : m_thread(std::make_shared<State>())
{
    State* state = m_thread.get();
    try {
        // The lambda holds a raw State pointer. This works because State's destructor joins the
        // worker, or detaches it when running on the worker itself, before the State is freed.
        state->thread = std::thread([state, parameter, procedure] {
            {
                std::unique_lock lock(state->mutex);
                state->gate.wait(lock, [state] { return state->opened || state->cancelled; });
                // If the gate opened before a cancel, opened wins and the procedure still runs.
                if (!state->opened)
                    return;
            }
            const unsigned int result = procedure ? procedure(parameter) : 0;
            std::lock_guard lock(state->mutex);
            state->result = result;
        });
    } catch (const std::system_error&) {
        // If creating the thread fails, m_thread is left null. Run then gives (unsigned long)-1,
        // and Suspend and Wait give 0.
        m_thread.reset();
    }
}

VANTThread::VANTThread(const VANTThread& other) = default;
VANTThread& VANTThread::operator=(const VANTThread& other) = default;
VANTThread::~VANTThread() = default;

unsigned long VANTThread::Run()
{
    if (!m_thread)
        return static_cast<unsigned long>(-1);
    unsigned long previous;
    {
        std::lock_guard lock(m_thread->mutex);
        previous = m_thread->suspendCount;
        if (m_thread->suspendCount > 0)
            --m_thread->suspendCount;
        if (m_thread->suspendCount == 0)
            m_thread->opened = true;
    }
    m_thread->gate.notify_all();
    // Example: previous 2 leaves the count at 1, not running; previous 1 takes it to 0 and opens
    // the gate; previous 0 leaves it at 0, still running.
    m_running = previous <= 1;
    return previous;
}

unsigned long VANTThread::Suspend()
{
    if (!m_running || !m_thread)
        return 0;
    std::lock_guard lock(m_thread->mutex);
    // Once the gate is open, raising the count does not reach the worker. A later Run only takes
    // the count back down.
    const unsigned long previous = m_thread->suspendCount++;
    if (previous == 0)
        m_running = false;
    return previous;
}

bool VANTThread::IsThreadSuspended() { return !m_running; }

unsigned int VANTThread::Wait()
{
    if (!m_thread)
        return 0;
    {
        std::lock_guard lock(m_thread->mutex);
        // A worker never released is still blocked at the gate, so joining it would never return.
        if (!m_thread->opened)
            return 0;
    }
    // Joined outside mutex, because the worker takes mutex to store its result.
    m_thread->join();
    std::lock_guard lock(m_thread->mutex);
    return m_thread->result;
}
