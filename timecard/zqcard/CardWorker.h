#pragma once
// One thread for everything that goes through the card's mailbox, so a receiver that never
// answers (a hundred asks of two seconds each) holds this thread and not the caller's. Jobs run
// one at a time in order; cancel() makes the running job's mailbox waits and retry loops give up
// at once (they return -1) and drops the jobs still queued.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace zq {

class CardWorker {
public:
    CardWorker();
    ~CardWorker();  // cancels and joins
    CardWorker(const CardWorker&) = delete;
    CardWorker& operator=(const CardWorker&) = delete;

    // The job's result, or -1 when it was cancelled before it ran.
    std::future<int> submit(std::function<int()> job);
    void cancel();
    bool idle() const;

private:
    struct Job {
        std::function<int()> run;
        std::promise<int> result;
    };
    void loop();

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::unique_ptr<Job>> m_queue;
    bool m_running = false;
    bool m_stop = false;
    std::atomic<bool> m_cancel {false};
    std::thread m_thread;
};

// True on a card worker whose running job was cancelled; mailbox waits and retry loops check it.
bool cancelled();

} // namespace zq
