#pragma once
// The live picture: a worker paced by sleep_until asks the camera on every tick whether a frame is
// ready, for its format and for the frame itself, and hands a finished QImage to the view through
// a queued signal; the view paints it. The thread never touches a widget.
#include "video/BasicLut.h"

#include <QImage>
#include <QObject>
#include <QRectF>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kandro {

// What the live loop asks of its camera; each answer false skips the tick. Called with the
// camera's lock held (but frameReady, which needs none).
class LiveSource {
public:
    virtual ~LiveSource() = default;
    virtual bool frameReady(int tag, int* ready) = 0;
    virtual bool frameFormat(int tag, int* bitsPerPixel, int* width, int* height, int* byteSize) = 0;
    virtual bool copyFrame(int tag, void* buffer, int* byteSize) = 0;
};

class LivePublisher : public QObject {
    Q_OBJECT
signals:
    void frame(const QImage& image);
};

// Where the image goes in a view of w x h: its drawn rectangle and the scale. With fit the whole
// image shows, centred; without, it fills the width and may run past the bottom.
struct LiveLayout {
    QRectF drawn;
    double fitFactor = 1.0;
    double panX = 0;
    double panY = 0;
};
LiveLayout ComputeLiveLayout(int viewWidth, int viewHeight, int imageWidth, int imageHeight, bool fitToWindow);
// Half the period, within what the clock offers.
int LiveTimerResolution(int periodMs, int minimumMs, int maximumMs);
// A frame as the camera delivers it (rows bottom-up, padded to 4) as an image top-down.
QImage LiveFrameImage(const unsigned char* bits, int width, int height, int bitsPerPixel);

class CCameraLiveThread {
public:
    CCameraLiveThread();
    ~CCameraLiveThread();  // stops and joins

    void setSource(LiveSource* source, std::recursive_mutex* sync);
    void setTag(int tag) { m_tag = tag; }
    void setPeriod(int ms) { m_periodMs = ms < 1 ? 1 : ms; }
    int period() const { return m_periodMs; }

    // Starts the loop paused ("created suspended").
    void start();
    void pause();
    void resume();
    bool paused() const { return m_paused; }
    // Asks the loop to end at its next tick.
    void requestStop();
    // Asks it to end and joins it, saying text (caption) when it has not ended within wait; false then.
    bool end(std::chrono::milliseconds wait, const QString& text, const QString& caption);
    bool isRunning() const { return m_thread.joinable() && !m_ended; }
    bool hasEnded() const { return m_ended; }
    int ticks() const { return m_ticks; }

    LivePublisher* publisher() { return &m_publisher; }
    // The display table every frame goes through: an 8-bit frame takes its palette as colours, a
    // 24-bit one is mapped through it (or shown in grey when the record asks for that).
    void setLookUpTable(const CBasicLutParams& params);

    std::atomic<bool> reticle{false};
    std::atomic<bool> fitToWindow{false};
    std::atomic<int> panX{0}, panY{0};
    std::atomic<double> zoom{1.0};

private:
    void run();
    void tick();

    LiveSource* m_source = nullptr;
    std::recursive_mutex* m_sync = nullptr;
    std::atomic<int> m_tag{0};
    std::atomic<int> m_periodMs{50};
    std::atomic<bool> m_paused{true};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_ticks{0};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    LivePublisher m_publisher;
    std::vector<unsigned char> m_buffer;
    int m_width = 0, m_height = 0, m_bits = 0;
    std::mutex m_lutMutex;
    CBasicLUT m_lut;
    CBasicLutParams m_lutParams;
};

// A frame as the live picture shows it: rows bottom-up as the camera delivers them, through the
// display table.
QImage LiveDisplayImage(const unsigned char* bits, int width, int height, int bitsPerPixel, const CBasicLUT& lut,
                        const CBasicLutParams& params);

}  // namespace kandro
