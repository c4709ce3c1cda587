/*
 * Runs the mount's request-and-answer loop on a thread of its own. run() opens the port and may
 * send a reset first. It then writes a status request, gathers the answer through a
 * PacketCollector against a deadline counted from the request, checks the checksum and pushes the
 * decoded sample into the ring. The ring, the counters and the status text change only under
 * m_mutex, and each notice is sent after that lock is released. stop() and pause() share the mutex
 * and the condition variable, so a stop ends any pause at once.
 */
#include "externaldata/timing/MountReader.h"

#include "platform/serial/SerialPort.h"

#include <chrono>

namespace mount {

namespace {
// Reads four packet bytes from at as one big-endian word. The offsets 11, 15 and 19 cover bytes 11
// to 22, so the last word ends with the checksum byte.
uint32_t word(const Packet& p, size_t at)
{
    return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
}
} // namespace

// m_ring is built from m_settings after the move, which works because m_settings is declared
// first. A packets count below one still gives a ring of one slot.
MountReader::MountReader(ReaderSettings settings, Notify notify)
    : m_settings(std::move(settings)), m_notify(std::move(notify)), m_ring(m_settings.packets)
{
}

MountReader::~MountReader()
{
    // stop() comes before join(), since without the flag the loop ends only on a failure.
    stop();
    join();
}

double MountReader::nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void MountReader::start()
{
    // A thread that has run but was not joined is still joinable, so a second start() before
    // join() does nothing. m_stop is cleared first so that an earlier stop() does not end the new
    // run.
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void MountReader::stop()
{
    {
        std::lock_guard l(m_mutex);
        // The flag is set under the mutex that pause() waits on, so a pause that has just checked
        // the flag cannot miss the wake-up and sleep out its whole interval.
        m_stop = true;
    }
    m_wake.notify_all();
}

void MountReader::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

ReaderCounters MountReader::counters() const
{
    std::lock_guard l(m_mutex);
    return m_counters;
}

TrackerRing MountReader::ring() const
{
    std::lock_guard l(m_mutex);
    return m_ring;
}

bool MountReader::newest(TrackerRecord& out) const
{
    std::lock_guard l(m_mutex);
    // For an empty ring count() - 1 is -1, which record() refuses.
    return m_ring.record(m_ring.count() - 1, out);
}

void MountReader::setStatus(const QString& text)
{
    {
        std::lock_guard l(m_mutex);
        m_counters.status = text;
    }
    // The lock is already released here, so a callback that calls counters() does not block on it.
    if (m_notify)
        m_notify(Notice::Status);
}

bool MountReader::pause(int ms)
{
    std::unique_lock l(m_mutex);
    // With a predicate, wait_for returns true when the stop flag is seen, so this gives true only
    // after the full ms.
    return !m_wake.wait_for(l, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

bool MountReader::openPort(SerialPort& port)
{
    // The port is opened with odd parity and one stop bit.
    if (port.open(m_settings.path, m_settings.baud, SerialPort::Parity::Odd, 1))
        return true;
    setStatus(QStringLiteral("Could not establish serial connection."));
    return false;
}

void MountReader::run()
{
    SerialPort port;
    const int timeout = m_settings.timeoutMs;
    // The slice a wait takes before it looks at the stop flag again.
    const auto slice = [](double left) { return std::max(1, std::min(int(left), 50)); };
    // Every exit from run() goes through this. m_running drops before the Finished notice, so a
    // handler already sees running() as false.
    const auto finish = [&] {
        port.close();
        m_running = false;
        if (m_notify)
            m_notify(Notice::Finished);
    };
    if (!openPort(port))
        return finish();

    // The reset counts as answered once any byte arrives before the timeout. The reads wait in
    // slices of at most 50 ms: with a timeout of 50 and 20 ms gone, a read waits 30 ms. A stop
    // during the wait leaves answered true with nothing read, and the main loop then ends at once.
    if (m_settings.sendResetFirst) {
        const auto reset = command(kReset);
        const double sent = nowMs();
        bool answered = port.writeAll(reset.data(), reset.size(), std::max(timeout, 1));
        uint8_t junk[64];
        long got = 0;
        while (answered && !m_stop && (got = port.readSome(junk, sizeof junk, slice(timeout - (nowMs() - sent)))) == 0)
            if (nowMs() - sent > timeout)
                answered = false;
        if (!answered || got < 0) {
            setStatus(QStringLiteral("Error in receiving response from reset command."));
            return finish();
        }
        std::lock_guard l(m_mutex);
        m_counters.totalBytes += uint64_t(got);
    }

    double testCounter = 0;
    PacketCollector collector(m_settings.checkAlignment);
    double lastRateUpdate = nowMs();
    uint64_t packetsAtUpdate = 0;
    while (!m_stop) {
        // The request: a status request, or in a loop-back test a status packet of our own.
        Packet request {};
        size_t requestBytes = 3;
        // In a loop-back test the request is itself a status packet. It starts from the
        // collector's last packet, and whenever the millisecond tick is a multiple of 200 it is
        // sent one byte short.
        if (m_settings.testLoop) {
            testCounter += 1;
            request = collector.packet();  // byte 22 keeps what it held
            testPacket(testCounter, request);
            const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch()).count();
            requestBytes = tick % 200 == 0 ? kPacketBytes - 1 : kPacketBytes;
        } else {
            const auto c = command(kStatusRequest);
            std::copy(c.begin(), c.end(), request.begin());
        }
        const double requestMs = nowMs();
        if (!port.writeAll(request.data(), requestBytes, std::max(timeout, 1) + 1000)) {
            setStatus(QStringLiteral("Error writing to COM port."));
            return finish();
        }

        // The deadline counts from the request and not from each read, so bytes that trickle in
        // cannot stretch an answer past timeoutMs. A negative read counts as a time-out too.
        collector.restart();
        bool timedOut = false;
        while (!collector.complete() && !m_stop) {
            const double left = timeout - (nowMs() - requestMs);
            if (left <= 0) {
                timedOut = true;
                break;
            }
            const long n = port.readSome(collector.space(), collector.room(), slice(left));
            if (n < 0) {
                timedOut = true;
                break;
            }
            {
                std::lock_guard l(m_mutex);
                m_counters.totalBytes += uint64_t(n);
            }
            collector.took(size_t(n));
        }
        if (m_stop)
            break;
        if (timedOut) {
            int count = 0;
            {
                std::lock_guard l(m_mutex);
                count = ++m_counters.timeouts;
            }
            setStatus(QStringLiteral("Time out error, incomplete buffer... read %1/%2 bytes. [%3]")
                          .arg(collector.count())
                          .arg(kPacketBytes)
                          .arg(count));
            // After a time-out the port is either reopened or its input is drained, so late bytes
            // of this answer do not start the next packet.
            if (m_settings.restartOnFailure) {
                port.close();
                if (!openPort(port))
                    return finish();
            } else {
                // Empty the input queue; a line that keeps talking is given up on.
                const double began = nowMs();
                uint8_t junk[256];
                long n = 0;
                // Reads with no wait until a read comes back empty. A queue still delivering after
                // twice the timeout ends the run.
                while ((n = port.readSome(junk, sizeof junk, 0)) > 0 && !m_stop) {
                    if (nowMs() - began > 2.0 * timeout) {
                        setStatus(QStringLiteral("Error emptying read queue."));
                        return finish();
                    }
                }
            }
            continue;
        }

        const double receptionMs = nowMs();
        // Line noise must not become pointing data; a loop-back packet's last byte is stale.
        const Packet& packet = collector.packet();
        // The checksum over bytes 0 to 21 must match byte 22. A skipped packet still takes the
        // pause.
        if (!m_settings.testLoop && checksum(packet.data(), kPacketBytes) != packet[kPacketBytes - 1]) {
            int bad = 0;
            {
                std::lock_guard l(m_mutex);
                bad = ++m_counters.badChecksums;
            }
            setStatus(QStringLiteral("Checksum error, packet skipped. [%1]").arg(bad));
            if (m_settings.pauseMs > 0 && !pause(m_settings.pauseMs))
                break;
            continue;
        }
        TrackerRecord record = decode(packet);
        record.requestMs = requestMs;
        record.receptionMs = receptionMs;
        {
            // The sample, its count and the rate change under one lock, so a reader never sees a
            // sample without its count.
            std::lock_guard l(m_mutex);
            m_ring.push(record);
            ++m_counters.packets;
            m_counters.latencyMs = receptionMs - requestMs;
            if (m_settings.updateDisplay)
                m_counters.lastWords = {word(packet, 11), word(packet, 15), word(packet, 19)};
            // The rate is the packets since the last update divided by the seconds passed,
            // refreshed once more than a second has gone by: 95 packets over 1.02 s give about
            // 93.1 per second.
            if (receptionMs - lastRateUpdate > 1000.0) {
                m_counters.packetRate = double(m_counters.packets - packetsAtUpdate) / ((receptionMs - lastRateUpdate) / 1000.0);
                packetsAtUpdate = m_counters.packets;
                lastRateUpdate = receptionMs;
            }
        }
        if (m_notify)
            m_notify(Notice::Sample);
        if (m_settings.pauseMs > 0 && !pause(m_settings.pauseMs))
            break;
    }
    finish();
}

} // namespace mount
