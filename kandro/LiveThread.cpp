/*
 * Turns camera frames into upright QImages and runs the live loop. start launches run on a worker
 * thread, which sleeps until each period tick (or, while paused, until resumed or stopped) and
 * calls tick. tick polls the source, copies the frame into a reused buffer under the camera's
 * lock, maps it through the display table under its own lock and publishes the image. m_wakeMutex
 * guards the source pointers and the stop and ended flags against the calling thread, and the
 * condition variable lets resume, requestStop and end wake the loop at once.
 */
#include "kandro/LiveThread.h"

#include "platform/framework/ThreadEnd.h"

#include <algorithm>
#include <chrono>

namespace kandro {

// Example with fit: view 1000x600, image 640x480. 1000*480 >= 640*600, so drawnW = 600*640/480 =
// 800, fitFactor 1.25, drawnH 600, panX = (1000-800)/2/1.25 = 80, panY 0, drawn = (100,0,800,600).
// Any size of zero or below returns the default layout.
LiveLayout ComputeLiveLayout(int w, int h, int iw, int ih, bool fit)
{
    LiveLayout l;
    if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0)
        return l;
    double drawnW = w;
    if (fit && double(w) * ih >= double(iw) * h)
        drawnW = double(h) * iw / ih;
    l.fitFactor = drawnW / iw;
    const double drawnH = ih * l.fitFactor;
    if (fit) {
        l.panX = std::max(0.0, (w - drawnW) / 2 / l.fitFactor);
        l.panY = std::max(0.0, (h - drawnH) / 2 / l.fitFactor);
    }
    l.drawn = QRectF(l.panX * l.fitFactor, l.panY * l.fitFactor, drawnW, drawnH);
    return l;
}

// Example: period 50 ms, minimum 1, maximum 10 gives min(max(25,1),10) = 10.
int LiveTimerResolution(int periodMs, int minimumMs, int maximumMs)
{
    return std::min(std::max(periodMs / 2, minimumMs), maximumMs);
}

QImage LiveFrameImage(const unsigned char* bits, int width, int height, int bitsPerPixel)
{
    const QImage::Format format = bitsPerPixel == 24 ? QImage::Format_BGR888 : QImage::Format_Grayscale8;
    // Rows are padded to a multiple of 4 bytes. Example: 641 pixels at 24 bits is 1923 bytes,
    // padded to 1924.
    const qsizetype stride = ((qsizetype(width) * (bitsPerPixel / 8) + 3) / 4) * 4;
    // The camera's rows run bottom-up: mirrored() makes the deep copy the right way up.
    return QImage(bits, width, height, stride, format).mirrored(false, true);
}

CCameraLiveThread::CCameraLiveThread() = default;

// Blocks until the worker leaves its loop; a tick already under way finishes first.
CCameraLiveThread::~CCameraLiveThread()
{
    requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void CCameraLiveThread::setSource(LiveSource* source, std::recursive_mutex* sync)
{
    // Both pointers change under one lock, so tick never pairs the source of one call with the
    // lock of another.
    std::lock_guard lock(m_wakeMutex);
    m_source = source;
    m_sync = sync;
}

void CCameraLiveThread::start()
{
    // A second start does nothing while a thread object exists. m_paused is not reset, so the new
    // loop keeps whatever pause state it had.
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_ended = false;
    m_thread = std::thread([this] { run(); });
}

void CCameraLiveThread::pause() { m_paused = true; }

void CCameraLiveThread::resume()
{
    m_paused = false;
    m_wake.notify_all();
}

void CCameraLiveThread::requestStop()
{
    {
        // Setting m_stop under the wake mutex means the loop cannot miss the notify between
        // testing its wait predicate and going to sleep.
        std::lock_guard lock(m_wakeMutex);
        m_stop = true;
        m_tag = 0xFF;
    }
    m_wake.notify_all();
}

bool CCameraLiveThread::end(std::chrono::milliseconds wait, const QString& text, const QString& caption)
{
    requestStop();
    return fw::JoinStoppedThread(
        m_thread, wait,
        [this](std::chrono::milliseconds within) {
            std::unique_lock lock(m_wakeMutex);
            // m_ended is set under this same mutex in run, so this wait wakes as soon as the loop
            // has finished.
            return m_wake.wait_for(lock, within, [this] { return m_ended.load(); });
        },
        text, caption);
}

void CCameraLiveThread::run()
{
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    for (;;) {
        next += std::chrono::milliseconds(m_periodMs.load());
        {
            std::unique_lock lock(m_wakeMutex);
            // Paused, the loop sleeps until resumed or stopped; running, until its next tick.
            if (m_paused) {
                m_wake.wait(lock, [this] { return m_stop || !m_paused; });
                // After a pause the schedule restarts from now, so no missed ticks are run to
                // catch up.
                next = clock::now();
            } else {
                m_wake.wait_until(lock, next, [this] { return m_stop.load(); });
            }
            if (m_stop)
                break;
        }
        if (!m_paused)
            tick();
        // Example: with a 50 ms period, a tick that ends 120 ms past its slot puts now beyond
        // next+50, so pacing restarts from now.
        if (clock::now() > next + std::chrono::milliseconds(m_periodMs.load()))
            next = clock::now();  // a long tick does not make the next ones run back to back
    }
    m_buffer.clear();
    {
        std::lock_guard lock(m_wakeMutex);
        m_ended = true;
    }
    m_wake.notify_all();
}

void CCameraLiveThread::tick()
{
    LiveSource* source;
    std::recursive_mutex* sync;
    {
        std::lock_guard lock(m_wakeMutex);
        source = m_source;
        sync = m_sync;
    }
    if (!source || !sync)
        return;
    ++m_ticks;
    int ready = 0;
    // frameReady is asked without the camera lock. A stop requested meanwhile ends the tick before
    // the camera is locked.
    if (!source->frameReady(m_tag, &ready) || !ready || m_stop)
        return;
    int bits = 0, width = 0, height = 0, bytes = 0;
    {
        std::lock_guard lock(*sync);
        if (!source->frameFormat(m_tag, &bits, &width, &height, &bytes) || bytes <= 0)
            return;
        // The buffer is reallocated only when the size, depth or byte count changes; otherwise the
        // same storage is reused frame after frame.
        if (width != m_width || height != m_height || bits != m_bits || m_buffer.size() != std::size_t(bytes)) {
            m_buffer.assign(std::size_t(bytes), 0);
            m_width = width;
            m_height = height;
            m_bits = bits;
        }
        if (!source->copyFrame(m_tag, m_buffer.data(), &bytes))
            return;
    }
    // A stop requested during the copy drops this frame instead of publishing it.
    if (m_stop)
        return;
    QImage image;
    {
        // The table lock keeps setLookUpTable from changing the table partway through a
        // conversion.
        std::lock_guard lock(m_lutMutex);
        image = LiveDisplayImage(m_buffer.data(), width, height, bits, m_lut, m_lutParams);
    }
    emit m_publisher.frame(image);
}

void CCameraLiveThread::setLookUpTable(const CBasicLutParams& params)
{
    std::lock_guard lock(m_lutMutex);
    m_lutParams = params;
    m_lut.Build(params, false);
}

QImage LiveDisplayImage(const unsigned char* bits, int width, int height, int bitsPerPixel, const CBasicLUT& lut,
                        const CBasicLutParams& params)
{
    if (bitsPerPixel == 8) {
        // The table's palette becomes the frame's colours; mirrored() makes the deep copy upright.
        QImage image(bits, width, height, CBasicLUT::RowBytes(8, width, true), QImage::Format_Indexed8);
        QList<QRgb> colours(256);
        for (int i = 0; i < 256; ++i)
            colours[i] = lut.ColorAt(i);
        image.setColorTable(colours);
        return image.mirrored(false, true);
    }
    // A colour frame through an identity table skips the mapping copy entirely.
    if (bitsPerPixel != 24 || (!params.grayDisplay && lut.IsIdentity()))
        return LiveFrameImage(bits, width, height, bitsPerPixel);
    const qsizetype stride = CBasicLUT::RowBytes(24, width, true);
    if (params.grayDisplay) {
        std::vector<unsigned char> grey(std::size_t(CBasicLUT::RowBytes(8, width, true)) * std::size_t(height));
        lut.ApplyToGray(bits, grey.data(), 24, true, width, height);
        return LiveFrameImage(grey.data(), width, height, 8);
    }
    std::vector<unsigned char> mapped(std::size_t(stride) * std::size_t(height));
    lut.ApplyToPixels(bits, mapped.data(), 24, true, width, height);
    return LiveFrameImage(mapped.data(), width, height, 24);
}

}  // namespace kandro
