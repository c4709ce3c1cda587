/*
 * Runs a camera's live and event loops on their own thread, or inline on a ticker for tests, and
 * supplies the timer and memory helpers they use. CCameraWorker::Run repeats a pause check,
 * WaitTick and Tick until a stop request, a woken ticker or a Tick result of 0 or below. Resume
 * starts the thread, Suspend waits for the loop to acknowledge its pause, and End requests the
 * stop and joins. m_pauseLock guards the pause flags and the ticker pointer, so RequestStop can
 * wake a waiting tick from another thread. The live Tick copies a frame under the camera's sync
 * lock, renders it into one of three pictures and posts it, while the event Tick polls the state
 * and hands changes to the state-change callback.
 */
#include "camera/CameraThreads.h"

#include "camera/CameraTypes.h"
#include "platform/framework/MessageSink.h"
#include "platform/framework/ThreadEnd.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>

// Per-tick traces of the camera threads; off unless asked for (QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcCameraThreads, "tavro.camera.threads", QtWarningMsg)

int TimerResolution(int period_ms, int minimum, int maximum)
{
    // Example: 50 ms with minimum 1 and maximum 10 gives max(25, 1) = 25, capped to 10; a 1 ms
    // period gives 0, raised to 1.
    const int resolution = std::max(period_ms / 2, minimum);
    return resolution >= maximum ? maximum : resolution;
}

long UsedMemoryBytes(const QByteArray& meminfo)
{
    long total = 0, available = 0, swapTotal = 0, swapFree = 0;
    for (const QByteArray& line : meminfo.split('\n')) {
        // simplified collapses runs of spaces, so "MemTotal:   16000 kB" splits into "MemTotal:",
        // "16000" and "kB".
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        // A word that is not a number reads as 0.
        const long kb = words[1].toLong();
        if (words[0] == "MemTotal:")
            total = kb;
        else if (words[0] == "MemAvailable:")
            available = kb;
        else if (words[0] == "SwapTotal:")
            swapTotal = kb;
        else if (words[0] == "SwapFree:")
            swapFree = kb;
    }
    // Values are in kB: MemTotal 8000 and MemAvailable 3000 with no swap give 5000 x 1024 =
    // 5,120,000 bytes; a missing line counts as 0.
    return ((total - available) + (swapTotal - swapFree)) * 1024;
}

long UsedMemoryBytes()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    // An unreadable file gives 0.
    return file.open(QIODevice::ReadOnly) ? UsedMemoryBytes(file.readAll()) : 0;
}

// ---- Tickers ----

bool SteadyTicker::WaitTick()
{
    std::unique_lock lock(m_lock);
    const auto now = std::chrono::steady_clock::now();
    // More than one period behind (next at 100 ms, period 50, now 160) restarts from now, so
    // missed ticks are not fired in a burst.
    if (m_next == std::chrono::steady_clock::time_point{} || m_next + m_period < now)
        m_next = now + m_period;  // first tick, or too late: start the rhythm again
    else
        m_next += m_period;
    // Returns early only on Wake; m_woken is never cleared, so every later WaitTick returns false
    // at once.
    m_cv.wait_until(lock, m_next, [this] { return m_woken; });
    return !m_woken;
}

void SteadyTicker::Wake()
{
    {
        std::lock_guard lock(m_lock);
        m_woken = true;
    }
    m_cv.notify_all();
}

// ---- Worker ----

CCameraWorker::~CCameraWorker()
{
    // A derived class ends the thread before its own members go; this is the last resort.
    End();
}

void CCameraWorker::SetOwnerWindow(std::shared_ptr<fw::MessageSink> owner)
{
    // The worker thread reads the owner during its ticks while the UI thread sets or clears it.
    std::lock_guard lock(m_ownerLock);
    m_owner = std::move(owner);
}

std::shared_ptr<fw::MessageSink> CCameraWorker::owner() const
{
    std::lock_guard lock(m_ownerLock);
    // Returned as a copy, so a tick keeps its sink alive even if RequestStop clears the owner
    // meanwhile.
    return m_owner;
}

bool CCameraWorker::Resume()
{
    if (m_thread.joinable() && m_finished.load()) {
        // Ended on its own (a failed poll, a gone window): it cannot run again.
        return false;
    }
    {
        std::lock_guard lock(m_pauseLock);
        // Clearing the request before notifying lets a loop paused in Run leave its wait.
        m_pauseRequested = false;
    }
    m_pauseCv.notify_all();
    // When no thread is joinable (never started, or joined by End), a new one starts; m_stop and
    // m_finished are reset first, since both start true.
    if (!m_thread.joinable()) {
        m_stop = false;
        m_finished = false;
        m_thread = std::thread([this] { threadMain(); });
    }
    return true;
}

void CCameraWorker::Suspend()
{
    std::unique_lock lock(m_pauseLock);
    m_pauseRequested = true;
    // On the worker thread itself, or with no thread, only the request is set: waiting would never
    // end.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    // Returns once the loop has acknowledged the pause in Run or has finished.
    m_pauseCv.wait(lock, [this] { return m_paused || m_finished.load(); });
}

void CCameraWorker::RequestStop()
{
    m_stop = true;
    SetOwnerWindow(nullptr);
    {
        std::lock_guard lock(m_pauseLock);
        // Run sets and clears m_ticker under this same lock, so Wake reaches only a ticker that
        // Run still holds.
        if (m_ticker)
            m_ticker->Wake();
    }
    m_pauseCv.notify_all();
}

void CCameraWorker::End()
{
    RequestStop();
    // Skipped on the worker thread itself, where join cannot succeed.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void CCameraWorker::threadMain()
{
    // A period below 1 ms is raised to 1.
    SteadyTicker ticker{std::chrono::milliseconds(std::max(1, m_period_ms))};
    Run(ticker, true);
}

int CCameraWorker::RunInline(Ticker& ticker)
{
    // m_stop starts true, so an inline run must clear it or the loop would leave before its first
    // tick.
    m_stop = false;
    return Run(ticker, false);
}

bool CCameraWorker::End(std::chrono::milliseconds wait, const QString& text, const QString& caption)
{
    RequestStop();
    return fw::JoinStoppedThread(
        m_thread, wait,
        [this](std::chrono::milliseconds within) {
            std::unique_lock lock(m_pauseLock);
            // Tells JoinStoppedThread whether the loop has left within the given time.
            return m_pauseCv.wait_for(lock, within, [this] { return m_finished.load(); });
        },
        text, caption);
}

int CCameraWorker::Run(Ticker& ticker, bool threaded)
{
    {
        std::lock_guard lock(m_pauseLock);
        m_ticker = &ticker;
    }
    m_finished = false;
    int code = 0;
    while (!m_stop.load()) {
        {
            // Pause here, between ticks, until resumed or stopped.
            std::unique_lock lock(m_pauseLock);
            // Inline runs ignore pause requests, since the caller would wait on itself.
            if (m_pauseRequested && threaded) {
                m_paused = true;
                // Wakes a Suspend that is waiting for m_paused.
                m_pauseCv.notify_all();
                m_pauseCv.wait(lock, [this] { return !m_pauseRequested || m_stop.load(); });
                m_paused = false;
            }
        }
        if (m_stop.load())
            break;
        // A woken ticker leaves with code 0.
        if (!ticker.WaitTick())
            break;
        const int result = Tick();
        if (result <= 0) {
            // Any negative Tick result is reported as -1.
            code = result < 0 ? -1 : 0;
            break;
        }
    }
    {
        std::lock_guard lock(m_pauseLock);
        m_ticker = nullptr;
        m_paused = false;
    }
    m_exitCode = code;
    // Set after m_exitCode, so a reader that sees the loop finished reads its final code.
    m_finished = true;
    // Wakes both a Suspend waiting for the pause and End's timed wait.
    m_pauseCv.notify_all();
    return code;
}

// ---- Live thread ----

CCameraLiveThread::CCameraLiveThread() = default;

CCameraLiveThread::~CCameraLiveThread()
{
    End();
}

void CCameraLiveThread::TakeSettingsOf(const CCameraLiveThread& ended)
{
    SetOwnerWindow(ended.owner());
    m_camera = ended.m_camera;
    m_board = ended.m_board;
    m_sync = ended.m_sync;
    m_period_ms = ended.m_period_ms;
    m_word = ended.m_word;
    m_ready = ended.m_ready;
    m_format = ended.m_format;
    m_copy = ended.m_copy;
    // Read through the ended thread's lock, then stored under this one's, so the two locks are
    // never held together.
    const LiveDisplay display = ended.Display();
    std::lock_guard lock(m_displayLock);
    m_display = display;
}

LiveDisplay CCameraLiveThread::Display() const
{
    std::lock_guard lock(m_displayLock);
    return m_display;
}

LiveViewBack CCameraLiveThread::ViewBack() const
{
    std::lock_guard lock(m_displayLock);
    return m_back;
}

QImage* CCameraLiveThread::freePicture(int width, int height)
{
    // A picture the view no longer holds is drawn again; one still shown is left alone.
    for (QImage& picture : m_pictures) {
        // A picture of the wrong size is replaced even while shown; the view keeps its own
        // reference to the old data.
        if (picture.isNull() || picture.width() != width || picture.height() != height) {
            ++m_allocations;
            picture = QImage(width, height, QImage::Format_RGB32);
            return &picture;
        }
        // True when no posted copy still shares the picture's data.
        if (picture.isDetached())
            return &picture;
    }
    // All three pictures still shown: the tick is skipped.
    return nullptr;
}

int CCameraLiveThread::Tick()
{
    // Memory before and after each drawing, read only while the trace is on.
    const bool tracing = lcCameraThreads().isDebugEnabled();
    if (tracing)
        qCDebug(lcCameraThreads).noquote() << QString::asprintf("%s  PRE: %ld", "***** LOOP START *****", UsedMemoryBytes());
    if (IsStopRequested())
        return 0;
    // Without all three frame callbacks and a sync lock, the tick only keeps the loop going.
    if (!m_ready || !m_format || !m_copy || !m_sync)
        return 1;
    {
        // The check and the copy under one hold: a mode change in between (the head idled for a
        // new setup or a recording) would leave the copy asking for a picture the head no longer
        // makes, and a board waits its whole deadline before it says so.
        std::lock_guard lock(*m_sync);
        int ready = 0;
        // A frame not ready skips the tick without ending the loop.
        if (!m_ready(m_sync, m_board, m_word, m_camera, &ready) || !ready) {
            ++m_skipped;
            return 1;
        }
        if (IsStopRequested())
            return 0;
        int bits = 0, width = 0, height = 0, bytes = 0;
        if (!m_format(m_sync, m_board, m_word, m_camera, &bits, &width, &height, &bytes) || bytes <= 0) {
            ++m_skipped;
            return 1;
        }
        // The buffer is reallocated only when the format changes, which Allocations counts.
        if (bits != m_bits || width != m_width || height != m_height || m_buffer.empty() || bytes != m_bytes) {
            m_bits = bits;
            m_width = width;
            m_height = height;
            m_bytes = bytes;
            m_buffer.assign(size_t(bytes), 0);
            ++m_allocations;
        }
        // Carries the buffer size in; its value on return is not used.
        int copied = m_bytes;
        if (!m_copy(m_sync, m_board, m_word, m_camera, m_buffer.data(), &copied)) {
            ++m_skipped;
            return 1;
        }
    }
    const std::shared_ptr<fw::MessageSink> sink = owner();
    // A gone or closed window ends the loop.
    if (!sink || !sink->isOpen() || IsStopRequested())
        return 0;

    LiveDisplay display = Display();
    // An unset drawing area (0 or less) falls back to the frame's own size.
    const int aw = display.areaWidth > 0 ? display.areaWidth : m_width;
    const int ah = display.areaHeight > 0 ? display.areaHeight : m_height;
    QImage* picture = freePicture(aw, ah);
    if (!picture) {
        ++m_skipped;
        return 1;
    }
    LiveViewBack back;
    {
        std::lock_guard lock(m_displayLock);
        back = m_back;
    }
    const int generation = display.viewGeneration;
    const LiveFrame frame{m_buffer.data(), m_width, m_height, m_bits};
    const long before = tracing ? UsedMemoryBytes() : 0;
    if (tracing)
        qCDebug(lcCameraThreads).noquote() << QString::asprintf("%s  PRE: %ld", "DrawFrame", before);
    // Render works on the copies display and back, so the view can change its settings during the
    // draw.
    const bool drawn = m_renderer.Render(frame, display, back, *picture);
    if (tracing) {
        const long after = UsedMemoryBytes();
        qCDebug(lcCameraThreads).noquote() << QString::asprintf("%s POST: %ld\t[%ld]", "DrawFrame", after, after - before);
    }
    if (drawn) {
        std::lock_guard lock(m_displayLock);
        m_back = back;
        // The drawing's zoom and pan stand unless the view set its own meanwhile.
        if (m_display.viewGeneration == generation) {
            m_display.zoom = display.zoom;
            m_display.panX = display.panX;
            m_display.panY = display.panY;
        }
    }
    // A failed post ends the loop; the posted copy shares the picture's data, so freePicture
    // leaves it alone until the view lets go.
    if (!sink->post(cammsg::WM_CAMERA_LIVE_IMAGE, 0, 0, QVariant::fromValue(*picture)))
        return 0;
    ++m_posted;
    return 1;
}

// ---- Event thread ----

CCameraEventThread::~CCameraEventThread()
{
    End();
}

int CCameraEventThread::Tick()
{
    if (IsStopRequested())
        return 0;
    if (!m_poll)
        return 1;
    int state = 0;
    // A failed poll ends the loop with -1, and Resume then refuses to restart it.
    if (!m_poll(m_sync, m_board, m_camera, &state))
        return -1;
    // With no starting state set, the first poll becomes the start and reports no change.
    if (m_last == -1)
        m_last = state;
    if (IsStopRequested())
        return 0;
    if (state != m_last) {
        const std::shared_ptr<fw::MessageSink> sink = owner();
        if (!sink || !sink->isOpen())
            return 0;
        // The status message goes out for every change, before the callback decides what it means.
        sink->post(cammsg::WM_CAMERA_STATUS, 0, 0);
        const int old = m_last;
        m_last = state;
        // The callback's 0 (recording done) ends the watch.
        if (m_change && !m_change(sink, state, old))
            return 0;
    }
    m_last = state;
    return 1;
}
