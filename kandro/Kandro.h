#pragma once
// The camera program's one camera, over the camera library: a cache of the camera's settings, the
// conversions between frames per second, nanoseconds and percent and the library's codes, the
// live picture's source, and the trigger-wait thread that reports a finished recording.
// Notifications are emitted on the thread that owns the object; no thread of this object touches a
// widget nor calls a receiver.
#include "kandro/CameraAbstract.h"
#include "kandro/LiveThread.h"
#include "sorn/Event.h"
#include "sorn/SornTypes.h"

#include <QMetaMethod>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kandro {

class KandroEvents : public QObject {
    Q_OBJECT
public:
    // Emits on the thread this object lives in, whichever thread asks: a receiver connected
    // directly (a spy, a functor without a context) is then never run on a camera thread, racing
    // its owner that may be ending it.
    template <typename... Args>
    void post(void (KandroEvents::*signal)(Args...), Args... args)
    {
        QMetaMethod::fromSignal(signal).invoke(this, Qt::QueuedConnection,
                                               QArgument<Args>(QMetaType::fromType<Args>().name(), args)...);
    }

signals:
    void triggered();
    void recordingDone();
    // A job started with CKandro::StartJob has ended with this result.
    void jobDone(int job, int result);
};

// Library codes: frame period <-> frames per second, shutter code from a divisor.
int RateFromPeriod(int periodUs);  // 0 for a period of no known rate
int PeriodFromRate(int fps);       // 0 for a rate the camera does not offer
int ShutterCodeFor(long long divisor);
int TriggerPercentFromDelay(unsigned int delay, long long length);  // -1 for length 0
unsigned int TriggerDelayFromPercent(int percent, long long length);

class CKandro : public CCameraAbstract, private LiveSource {
public:
    static constexpr int kBufferBytes = 640 * 480 * 4;

    CKandro();
    ~CKandro() override;

    int Connect(QObject* view) override;
    int Initialize(int tag) override;
    int GetModelName(QString& name) override;
    int GetCameraName(QString& name) override;
    int GetCameraInfo(unsigned char* info) override;
    int IsColor(int* colour) override;
    int GetImageSize(int* width, int* height) override;
    int GetImageOrigin(int* x, int* y) override;
    int GetShutter(int* ns) override;
    int GetRecordRate(int* fps) override;
    int GetTriggerPosition(int* edge, int* percent, int* frames) override;
    int GetMode(int* mode) override;
    int SetImageSize(int width, int height) override;
    int SetShutter(int ns) override;
    int SetRecordRate(int fps) override;
    int SetTriggerPosition(int edge, int percent, int frames) override;
    int SetMode(int mode, int, int, int* liveWhileRecording) override;
    int Trigger() override;
    int GetFrameCount(int* count) override;
    int GetMaxFrameCount(int* count) override;
    int GetFrame(int index, int* size, void* buffer) override;
    int GetLiveFrame(int* size, void* buffer) override;
    int GetMemoryFrameCount(int* count) override;
    int GetFirstFrame(int* first) override;
    int GetRates(int* rates, int* count, int* flag) override;
    int GetShutterList(int fps, int* ns, int* count, int) override;
    int GetSettings(int buffer, int* record) override;
    int SetColorBalance(int preset) override;
    int GetColorBalance(int* preset) override;

    // Work that waits on the camera for long, run off the caller's thread; the end comes as
    // KandroEvents::jobDone. False while another job runs.
    enum Job { kJobTrigger = 1, kJobDarkFrame = 2 };
    bool StartJob(Job job);
    bool jobRunning() const { return m_jobRunning; }

    KandroEvents* events() { return &m_events; }
    QString ipAddress() const { return m_ip; }
    QString macAddress() const { return m_mac; }
    // Where the library keeps this camera's dark frame.
    QString darkFrameFile() const;
    int maxFps() const { return m_maxFps; }
    const _VANTModelConfig& attributes() const { return m_attributes; }
    double transferRate() const;  // bytes per second of the last live grab
    bool connected() const { return m_connected; }
    // Set by the test panel, read and cleared by the view.
    std::atomic<bool> testTrigger{false};
    int triggerState() const { return m_triggerState; }
    int recordLength() const { return m_recordLength; }
    std::recursive_mutex& lock() { return m_lock; }

private:
    bool frameReady(int tag, int* ready) override;
    bool frameFormat(int tag, int* bitsPerPixel, int* width, int* height, int* byteSize) override;
    bool copyFrame(int tag, void* buffer, int* byteSize) override;

    void configureLive(int tag);
    void startTriggerWait();
    void triggerWaitLoop();
    // Marks the recording triggered once; true for the one call that did.
    bool noteTriggered();
    // What processing a frame reads of the camera's state, taken under the lock.
    struct FrameShape {
        int left, top, width, height, flipA, flipB, rotation;
        bool colour;
    };
    FrameShape liveShape() const;
    // Processes raw (the shape's width x height) into 24 or 8 bits in processed and copies it out;
    // both buffers hold kBufferBytes. No member is touched, so memory frames are processed outside
    // the lock.
    void processInto(const FrameShape& shape, unsigned char* raw, unsigned char* processed, void* destination) const;

    KandroEvents m_events;
    bool m_connected = false;
    bool m_settingsRead = false;
    QString m_mac;
    _VANTModelConfig m_attributes{};
    _VANTCameraSettings m_settings{};
    int m_maxFps = 0;
    QString m_ip, m_name, m_model;
    unsigned char m_firmware = 0;
    int m_memoryFrames = 0;
    QObject* m_view = nullptr;
    mutable std::recursive_mutex m_lock;
    bool m_colour = false;
    int m_recordLength = 0;
    int m_rate = 60;
    int m_left = 0, m_top = 0, m_right = 640, m_bottom = 480;
    int m_mode = 0;
    std::atomic<int> m_triggerState{2};
    int m_triggerPercent = 0, m_triggerEdge = 1;
    int m_flipA = 0, m_flipB = 0, m_rotation = 0;
    int m_shutterNs = 16666666;
    std::vector<unsigned char> m_raw, m_processed;
    // Buffer pairs for memory frames read on several threads at once; taken and given back under
    // the lock.
    struct FrameBuffers {
        std::vector<unsigned char> raw, processed;
    };
    std::vector<std::unique_ptr<FrameBuffers>> m_spareBuffers;
    double m_grabMs = 0, m_grabBytes = 0;
    struct Snapshot {
        bool colour = false;
        int total = 0, rate = 0, width = 0, height = 0, rotation = 0, left = 0, top = 0;
    } m_snapshot;
    std::atomic<int> m_frameCount{0};
    std::atomic<int> m_firstFrame{0};

    sorn::Event m_triggerSync{true};
    std::atomic<bool> m_waitStop{false};
    std::atomic<bool> m_waited{false};
    std::thread m_triggerWait;
    std::mutex m_notifyMutex;
    std::thread m_job;
    std::atomic<bool> m_jobRunning{false};
    bool m_darkFrameRunning = false;  // under m_lock: the live grab stays off the stream meanwhile
    bool m_initialized = false;
};

}  // namespace kandro
