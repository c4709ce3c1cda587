#pragma once
// The tracking mount's reader: a worker thread that asks the mount for its status packet, collects
// each 23-byte answer with a time-out and keeps the decoded samples in a ring. It never touches a
// window: what it has to say goes to a notice callback (the dialog makes it a queued call), and
// the window reads the ring and the counters through this object's lock. Every wait of the thread
// ends at once on stop(), so stopping joins in bounded time.
#include "externaldata/timing/MountProtocol.h"

#include <QString>

class SerialPort;

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace mount {

struct ReaderSettings {
    std::string path;
    int baud = 9600;
    int packets = 0;
    bool checkAlignment = true;
    bool testLoop = false;
    bool sendResetFirst = false;
    int pauseMs = 0;
    bool restartOnFailure = true;
    bool updateDisplay = false;
    int timeoutMs = 50;
};

struct ReaderCounters {
    uint64_t totalBytes = 0;
    uint64_t packets = 0;
    int timeouts = 0;
    int badChecksums = 0;
    double packetRate = 0;   // packets per second since the last update
    double latencyMs = 0;    // reception minus request of the newest packet
    std::array<uint32_t, 3> lastWords {};  // the packet's last three 32-bit words
    QString status = QStringLiteral("Status OK");
};

class MountReader {
public:
    enum class Notice { Status, Sample, Finished };
    using Notify = std::function<void(Notice)>;

    MountReader(ReaderSettings settings, Notify notify);
    ~MountReader();  // stops and joins

    void start();
    // Asks the thread to end; its waits end at once.
    void stop();
    // Waits for the thread to end (after stop() or a failure).
    void join();
    bool running() const { return m_running.load(); }

    ReaderCounters counters() const;
    // A copy of the ring as it stands.
    TrackerRing ring() const;
    // The newest decoded sample; false before the first.
    bool newest(TrackerRecord& out) const;

    // The thread's clock, milliseconds.
    static double nowMs();

private:
    void run();
    bool openPort(::SerialPort& port);
    void setStatus(const QString& text);
    // Waits ms or until stopped; false when stopped.
    bool pause(int ms);

    ReaderSettings m_settings;
    Notify m_notify;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_running {false};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    TrackerRing m_ring;
    ReaderCounters m_counters;
};

} // namespace mount
