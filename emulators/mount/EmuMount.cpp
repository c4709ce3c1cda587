/*
 * Emulates the mount on a pseudo-terminal that a reader opens by its path. `open` makes the pair
 * and starts a thread that polls the master end, resynchronises on 0xAA and answers each valid
 * request or reset with a status packet of the current pointing. The script and pointing are
 * shared with that thread under `m_mutex`, so tests may change them while it runs. `close` stops
 * and joins the thread before closing either end.
 */
#include "emulators/mount/EmuMount.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace emu {

namespace {
void put24(uint8_t* at, double value, double scale)
{
    // Ones' complement, as the mount counts.
    auto v = int32_t(std::lround(value / scale));
    // Negative counts keep only 24 bits: v = -1 gives 0xFFFFFE, and v = 0 gives 0.
    const uint32_t raw = v < 0 ? uint32_t(0xFFFFFF + v) : uint32_t(v);
    at[0] = uint8_t(raw >> 16);
    at[1] = uint8_t(raw >> 8);
    at[2] = uint8_t(raw);
}
} // namespace

EmuMount::~EmuMount()
{
    close();
}

EmuMount* EmuMount::shared(const std::string& setting)
{
    // Built once. Later calls return the same mount, or the same null, whatever setting they pass;
    // a non-empty environment value outranks the setting.
    static EmuMount* mount = [&setting] {
        const char* env = std::getenv("TAVRO_MOUNT_BACKEND");
        if ((env && *env ? std::string(env) : setting) == "none")
            return static_cast<EmuMount*>(nullptr);
        // Lives as long as the process: the line must outlast every reader.
        auto* m = new EmuMount;
        if (!m->open()) {
            delete m;
            return static_cast<EmuMount*>(nullptr);
        }
        return m;
    }();
    return mount;
}

uint8_t EmuMount::checksum(const uint8_t* bytes, size_t n)
{
    if (n < 2)
        return 0;
    uint8_t c = 0;
    // Covers every byte but the last, where the sum is kept. For a three-byte command that is the
    // 0xAA and the command byte, checked against byte 2.
    for (size_t i = 0; i + 1 < n; ++i) {
        const uint8_t left = uint8_t(((c & 0x2A) << 1) | (c >> 7));
        const uint8_t right = uint8_t(((c >> 1) & 0x2A) | uint8_t(c << 7));
        c = uint8_t(uint8_t(bytes[i] + 1) ^ uint8_t(left ^ right));
    }
    return c;
}

std::array<uint8_t, 23> EmuMount::statusPacket(int mode, double azimuthDeg, double elevationDeg)
{
    std::array<uint8_t, 23> p {};
    p[0] = 0xAA;
    p[1] = uint8_t(mode);
    put24(&p[2], azimuthDeg, 360.0 / 8388608.0);
    put24(&p[5], elevationDeg, 360.0 / 8388608.0);
    // These fields are fixed, so only mode and pointing vary between answers.
    put24(&p[11], 0.5, 1800.0 / 8388608.0);
    put24(&p[14], -0.25, 1800.0 / 8388608.0);
    p[20] = 0x01;  // status: tracking
    p[21] = 2;     // latency 0.1
    p[22] = checksum(p.data(), p.size());
    return p;
}

bool EmuMount::open()
{
    // Calling it again while open leaves the running thread and line as they are.
    if (m_master >= 0)
        return true;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return false;
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    // Raw from the start, so nothing is echoed before the reader sets the line up itself; the
    // kept end holds the line up between readers.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    termios raw {};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    m_master = master;
    m_slaveKeep = slave;
    m_path = name;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void EmuMount::close()
{
    // The thread is joined before the descriptors close, so `run` and `answer` never write to a
    // closed end.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    m_master = m_slaveKeep = -1;
}

void EmuMount::setScript(const Script& script)
{
    std::lock_guard l(m_mutex);
    m_script = script;
}

void EmuMount::setPointing(double azimuthDeg, double elevationDeg, double stepDeg)
{
    std::lock_guard l(m_mutex);
    m_azimuth = azimuthDeg;
    m_elevation = elevationDeg;
    m_step = stepDeg;
}

bool EmuMount::wait(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Sleeps in 1 ms steps so `close` can cut a scripted delay short; false means stop was asked.
    while (std::chrono::steady_clock::now() < until) {
        if (m_stop)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !m_stop;
}

void EmuMount::answer(std::vector<uint8_t> bytes)
{
    Script s;
    {
        std::lock_guard l(m_mutex);
        s = m_script;
        // Each short or bad-checksum answer uses up one count, even when the answer is silenced or
        // its delay is cut.
        if (m_script.shortAnswers > 0)
            --m_script.shortAnswers;
        if (m_script.badChecksums > 0)
            --m_script.badChecksums;
    }
    // The delay runs on the reader thread, so commands arriving meanwhile wait in the line.
    if (s.silent || (s.delayMs > 0 && !wait(s.delayMs)))
        return;
    if (s.badChecksums > 0)
        bytes.back() ^= 0x5A;
    if (s.shortAnswers > 0)
        bytes.pop_back();
    std::vector<uint8_t> out(size_t(s.junkBytes), uint8_t(0x55));
    out.insert(out.end(), bytes.begin(), bytes.end());
    size_t done = 0;
    // The master is non-blocking: partial writes continue from `done`, and refused writes retry
    // after 1 ms until stop.
    while (done < out.size() && !m_stop) {
        const ssize_t n = ::write(m_master, out.data() + done, out.size() - done);
        if (n > 0)
            done += size_t(n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void EmuMount::run()
{
    std::vector<uint8_t> in;
    while (!m_stop) {
        pollfd p {m_master, POLLIN, 0};
        // The 20 ms poll bounds how long stop takes to be seen. Hang-up or error adds a 5 ms pause
        // so the loop does not spin.
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
            if (p.revents & (POLLHUP | POLLERR))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        uint8_t buf[256];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            continue;
        in.insert(in.end(), buf, buf + n);
        // Commands are three bytes; a loop-back packet (0xAA 0x20 ...) comes back as it went.
        while (!in.empty()) {
            // Anything before a 0xAA is dropped one byte at a time until a packet start lines up.
            if (in[0] != 0xAA) {
                in.erase(in.begin());
                continue;
            }
            if (in.size() < 3)
                break;
            if (in[1] == 0x20) {
                if (in.size() < 22)
                    break;
                // Echoes 23 bytes when they have arrived, otherwise the 22 present.
                const size_t take = in.size() >= 23 ? 23 : 22;
                answer(std::vector<uint8_t>(in.begin(), in.begin() + long(take)));
                in.erase(in.begin(), in.begin() + long(take));
                continue;
            }
            // Only request (0x00) and reset (0x03) with a matching sum count. A mismatch drops
            // just the 0xAA, so a real start inside the three bytes is still found.
            const bool valid = checksum(in.data(), 3) == in[2] && (in[1] == 0x00 || in[1] == 0x03);
            if (!valid) {
                in.erase(in.begin());
                continue;
            }
            const bool reset = in[1] == 0x03;
            in.erase(in.begin(), in.begin() + 3);
            bool ignore = false;
            double az = 0, el = 0;
            {
                std::lock_guard l(m_mutex);
                ignore = reset && m_script.ignoreReset;
                az = m_azimuth;
                el = m_elevation;
                // The answer reports the pointing before this step, so successive requests read
                // az, az+step, az+2·step.
                if (!reset)
                    m_azimuth += m_step;
            }
            (reset ? m_resets : m_requests)++;
            if (ignore)
                continue;
            // Mode 1 answers a reset, mode 5 a request.
            const auto packet = statusPacket(reset ? 1 : 5, az, el);
            answer(std::vector<uint8_t>(packet.begin(), packet.end()));
        }
    }
}

} // namespace emu
