#pragma once
// The two worker threads of a camera. The live thread fetches the newest frame through the
// camera's callbacks at a fixed period, renders it (CLiveRenderer) and posts the picture to the
// camera view; the event thread polls the camera's state and reports changes. Neither touches a
// widget or calls a camera operation: they see the camera only through plain callback functions
// whose first arguments are the sync object, the board number, the callback word (live thread)
// and the camera.
//
// Pausing is cooperative (acknowledged at the end of a tick) and stopping is a request followed by
// a join with no lock held, so no thread's state is freed while it runs. The loop body runs on a
// Ticker: a steady-clock one for the thread, a counted one for tests that run it inline.
#include "camera/LiveDisplay.h"
#include "camera/LiveRenderer.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fw {
class MessageSink;
}
class CCameraAbstract;

// The lock an implementation holds around its hardware access.
using CameraSync = std::recursive_mutex;

using FrameReadyFn = int (*)(CameraSync* sync, int board, int word, CCameraAbstract* camera, int* ready);
using FrameFormatFn = int (*)(CameraSync* sync, int board, int word, CCameraAbstract* camera, int* bits, int* width,
                              int* height, int* byteSize);
using CopyFrameFn = int (*)(CameraSync* sync, int board, int word, CCameraAbstract* camera, void* buffer,
                            int* byteSize);
using PollFn = int (*)(CameraSync* sync, int board, CCameraAbstract* camera, int* state);
// (owner, new state, old state) -> non-zero to go on watching.
using StateChangeFn = int (*)(const std::shared_ptr<fw::MessageSink>& owner, int newState, int oldState);

// Timer resolution for a period: half of it, at least the timer's minimum, at most its maximum.
int TimerResolution(int period_ms, int minimum, int maximum);

// Memory in use in bytes, physical and swap, from /proc/meminfo's text; 0 when it says neither.
long UsedMemoryBytes(const QByteArray& meminfo);
long UsedMemoryBytes();

class Ticker {
public:
    virtual ~Ticker() = default;
    // Waits for the next tick; false once woken to leave.
    virtual bool WaitTick() = 0;
    // Makes a waiting or the next WaitTick answer false.
    virtual void Wake() = 0;
};

// Ticks every period on the steady clock; a late tick is not made up for.
class SteadyTicker : public Ticker {
public:
    explicit SteadyTicker(std::chrono::milliseconds period) : m_period(period) {}
    bool WaitTick() override;
    void Wake() override;

private:
    std::chrono::milliseconds m_period;
    std::chrono::steady_clock::time_point m_next{};
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_woken = false;
};

// Ticks a given number of times at once (tests).
class CountedTicker : public Ticker {
public:
    explicit CountedTicker(int ticks) : m_left(ticks) {}
    bool WaitTick() override { return !m_woken && m_left-- > 0; }
    void Wake() override { m_woken = true; }

private:
    int m_left;
    std::atomic<bool> m_woken{false};
};

// What the two threads share: the thread, its pause and stop, the owner.
class CCameraWorker {
public:
    CCameraWorker() = default;
    virtual ~CCameraWorker();
    CCameraWorker(const CCameraWorker&) = delete;
    CCameraWorker& operator=(const CCameraWorker&) = delete;

    void SetOwnerWindow(std::shared_ptr<fw::MessageSink> owner);
    void SetBoardNumber(int board) { m_board = board; }
    void SetSyncObject(CameraSync* sync) { m_sync = sync; }
    void SetPeriod(int period_ms) { m_period_ms = period_ms; }
    void SetCamera(CCameraAbstract* camera) { m_camera = camera; }

    // Lets the thread run (starting it the first time); false when it had ended and cannot.
    bool Resume();
    // Pauses the thread at the end of its current tick and waits until it has.
    void Suspend();
    // Requests the stop, clears the owner and the board number.
    void RequestStop();
    // Requests the stop and joins the thread. Call with no camera lock held.
    void End();
    // The same, saying text (caption) when the thread has not left its loop within wait; false then.
    bool End(std::chrono::milliseconds wait, const QString& text, const QString& caption);
    bool IsStopRequested() const { return m_stop.load(); }
    bool IsFinished() const { return m_finished.load(); }
    bool IsRunning() const { return m_thread.joinable() && !m_finished.load(); }
    // Its thread ran and has left its loop (stopped, or ended on its own): it cannot run again.
    bool HasEnded() const { return m_thread.joinable() && m_finished.load(); }
    // -1 when the loop ended on a failure, else 0.
    int ExitCode() const { return m_exitCode.load(); }

    // The loop on a ticker, on the calling thread, as a resumed thread runs it on a SteadyTicker
    // (no pausing: the caller is the thread). For a worker that has no thread of its own.
    int RunInline(Ticker& ticker);

protected:
    // One tick: 1 go on, 0 leave, -1 leave with a failure.
    virtual int Tick() = 0;
    // The owner, or none once stopped.
    std::shared_ptr<fw::MessageSink> owner() const;

    int m_board = 255;
    CameraSync* m_sync = nullptr;
    CCameraAbstract* m_camera = nullptr;
    int m_period_ms = 50;

private:
    void threadMain();
    int Run(Ticker& ticker, bool threaded);

    mutable std::mutex m_ownerLock;
    std::shared_ptr<fw::MessageSink> m_owner;
    std::thread m_thread;
    std::atomic<bool> m_stop{true};
    std::atomic<bool> m_finished{true};
    std::atomic<int> m_exitCode{0};
    mutable std::mutex m_pauseLock;
    std::condition_variable m_pauseCv;
    bool m_pauseRequested = true;  // created suspended
    bool m_paused = false;
    Ticker* m_ticker = nullptr;  // under m_pauseLock
};

class CCameraLiveThread : public CCameraWorker {
public:
    CCameraLiveThread();
    ~CCameraLiveThread() override;

    void SetCallbackFlag(int word) { m_word = word; }
    void SetFrameReadyCallback(FrameReadyFn f) { m_ready = f; }
    void SetFrameFormatCallback(FrameFormatFn f) { m_format = f; }
    void SetCopyFrameCallback(CopyFrameFn f) { m_copy = f; }
    // Everything an ended thread was set up with (owner, camera, callbacks, period, display), for
    // the new thread that takes its place. Call before this thread runs.
    void TakeSettingsOf(const CCameraLiveThread& ended);

    // The UI's display settings: changed as one value under the lock.
    template <class F>
    void ChangeDisplay(F&& change)
    {
        std::lock_guard lock(m_displayLock);
        change(m_display);
    }
    LiveDisplay Display() const;
    LiveViewBack ViewBack() const;

    // Frames rendered and posted, and ticks that found no frame or no room for a picture.
    int64_t FramesPosted() const { return m_posted.load(); }
    int64_t TicksSkipped() const { return m_skipped.load(); }
    // Buffer allocations so far (the frame buffer and the pictures): stays put while the format does.
    int64_t Allocations() const { return m_allocations.load(); }

protected:
    int Tick() override;

private:
    QImage* freePicture(int width, int height);

    int m_word = 0;
    FrameReadyFn m_ready = nullptr;
    FrameFormatFn m_format = nullptr;
    CopyFrameFn m_copy = nullptr;

    mutable std::mutex m_displayLock;
    LiveDisplay m_display;
    LiveViewBack m_back;

    // Owned by the thread's ticks only.
    std::vector<uint8_t> m_buffer;
    int m_bits = 0, m_width = 0, m_height = 0, m_bytes = 0;
    CLiveRenderer m_renderer;
    QImage m_pictures[3];

    std::atomic<int64_t> m_posted{0};
    std::atomic<int64_t> m_skipped{0};
    std::atomic<int64_t> m_allocations{0};
};

class CCameraEventThread : public CCameraWorker {
public:
    ~CCameraEventThread() override;

    void SetPollCallback(PollFn f) { m_poll = f; }
    void SetStateChangeCallback(StateChangeFn f) { m_change = f; }
    // The state known when the watch starts (the camera was just armed): a change away from it in
    // the first period is reported too. -1 takes the first poll as the start.
    void SetLastState(int state) { m_last = state; }
    int LastState() const { return m_last; }

protected:
    int Tick() override;

private:
    PollFn m_poll = nullptr;
    StateChangeFn m_change = nullptr;
    int m_last = -1;  // the thread's own after Resume
};
