#include "externaldata/timing/MountProtocol.h"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include <algorithm>
#include <cstring>

namespace mount {

uint8_t checksum(const uint8_t* bytes, size_t n)
{
    if (n < 2)
        return 0;
    uint8_t c = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const uint8_t left = uint8_t(((c & 0x2A) << 1) | (c >> 7));
        const uint8_t right = uint8_t(((c >> 1) & 0x2A) | uint8_t(c << 7));
        c = uint8_t(uint8_t(bytes[i] + 1) ^ uint8_t(left ^ right));
    }
    return c;
}

std::array<uint8_t, 3> command(uint8_t id)
{
    std::array<uint8_t, 3> p {kSync, id, 0};
    p[2] = checksum(p.data(), p.size());
    return p;
}

int32_t signed24(const uint8_t* b)
{
    const int32_t raw = int32_t(b[0]) << 16 | int32_t(b[1]) << 8 | b[2];
    return (raw & 0x800000) ? -(0xFFFFFF - raw) : raw;
}

void testPacket(double counter, Packet& p)
{
    static constexpr uint8_t kTail[] = {0xAA, 0x8F, 0x5D, 0x00, 0x00, 0x00, 0x98, 0x6B, 0x67,
                                        0x57, 0xC9, 0x62, 0x01, 0x10, 0x01, 0x10, 0xCE};
    const auto v = uint32_t(int64_t(counter * 23301.68888888889));
    p[0] = kSync;
    p[1] = 0x20;
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 8);
    p[4] = uint8_t(v);
    std::copy(std::begin(kTail), std::end(kTail), p.begin() + 5);
}

void PacketCollector::took(size_t n)
{
    n = std::min(n, room());
    if (n > 0 && m_got == 0 && m_align) {
        uint8_t* begin = m_packet.data();
        const uint8_t* sync = std::find(begin, begin + n, kSync);
        m_got = size_t(begin + n - sync);
        std::memmove(begin, sync, m_got);
        return;
    }
    m_got += n;
}

TrackerRecord decode(const Packet& p)
{
    TrackerRecord r;
    r.mode = p[1];
    r.azimuth = signed24(&p[2]) * kPositionScale;
    r.elevation = signed24(&p[5]) * kPositionScale;
    r.azimuthVelocity = signed24(&p[11]) * kVelocityScale;
    r.elevationVelocity = signed24(&p[14]) * kVelocityScale;
    r.faultBits = uint16_t(p[17] << 8 | p[18]);
    r.statusBits = uint16_t(p[19] << 8 | p[20]);
    r.latency = p[21] * 0.05;
    return r;
}

QString modeText(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("Standby");
    case 5:
        return QStringLiteral("Manual");
    case 32:
        return QStringLiteral("Joystick");
    default:
        return QStringLiteral("%1 - %2").arg(QStringLiteral("Unknown")).arg(mode);
    }
}

QString bitsText(uint16_t bits)
{
    QString s;
    for (int i = 0; i < 12; ++i)
        s += (bits >> i) & 1 ? u'1' : u'0';
    return s;
}

TrackerRing::TrackerRing(int capacity) : m_slots(size_t(std::max(1, capacity))), m_reception(m_slots.size()) {}

void TrackerRing::push(const TrackerRecord& record)
{
    m_slots[size_t(m_next)] = record;
    m_reception[size_t(m_next)] = record.receptionMs;
    m_newest = m_next;
    if (++m_next == capacity()) {
        m_next = 0;
        m_wrapped = true;
    }
    m_count = std::min(m_count + 1, capacity());
}

const TrackerRecord& TrackerRing::oldest(int i) const
{
    return m_slots[size_t(m_wrapped ? (m_newest + 1 + i) % capacity() : i)];
}

bool TrackerRing::record(int i, TrackerRecord& out) const
{
    if (i < 0 || i >= m_count)
        return false;
    out = oldest(i);
    return true;
}

namespace {

// The double next to x, up or down; an infinity in that direction and NaN stay as they are.
double nextDouble(double x, bool up)
{
    if (std::isnan(x) || (std::isinf(x) && (x > 0) == up))
        return x;
    if (x == 0)
        return up ? std::numeric_limits<double>::denorm_min() : -std::numeric_limits<double>::denorm_min();
    return std::bit_cast<double>(std::bit_cast<int64_t>(x) + ((x > 0) == up ? 1 : -1));
}

// The smallest reception time r with r - newest >= t as the ring computes it (rounded), so that a
// search compares plain times. The rounded difference rises with r, so the times before t are
// exactly those below this bound. Nothing when a few steps around t + newest do not find it.
std::optional<double> receptionBound(double t, double newest)
{
    const auto before = [&](double r) { return r - newest < t; };
    double x = t + newest;
    for (int step = 0; step < 8; ++step) {
        if (before(x)) {
            x = nextDouble(x, true);
        } else {
            const double below = nextDouble(x, false);
            if (below == x || before(below))
                return x;
            x = below;
        }
    }
    return std::nullopt;
}

// The first of [first, last) not below key, in times that rise. The mount answers at a steady
// pace, so the search starts where key would lie in evenly spaced times and widens by doubled
// steps from there: a few comparisons instead of a halving over the whole run.
const double* lowerBoundFromGuess(const double* first, const double* last, double key)
{
    const ptrdiff_t n = last - first;
    if (n < 8)
        return std::lower_bound(first, last, key);
    const double low = first[0], high = last[-1];
    if (!(low < key))
        return first;  // NaN included: no time is below it
    if (high < key)
        return last;
    double share = (key - low) / (high - low);
    share = share >= 0.0 ? std::min(share, 1.0) : 0.0;
    ptrdiff_t at = std::min(ptrdiff_t(share * double(n - 1)), n - 1);
    ptrdiff_t step = 1;
    if (first[at] < key) {
        while (at + step < n && first[at + step] < key) {
            at += step;
            step *= 2;
        }
        return std::lower_bound(first + at + 1, first + std::min(at + step, n), key);
    }
    while (at - step >= 0 && !(first[at - step] < key)) {
        at -= step;
        step *= 2;
    }
    return std::lower_bound(first + std::max<ptrdiff_t>(at - step + 1, 0), first + at, key);
}

} // namespace

int TrackerRing::FindRecordAtTime(double t, TrackerRecord& out) const
{
    if (m_count == 0) {
        out.azimuth = out.elevation = out.azimuthVelocity = out.elevationVelocity = 0;
        return -1;
    }
    const double newest = m_reception[size_t(m_newest)];
    const auto before = [newest, t](double reception) { return reception - newest < t; };

    // Oldest first the samples lie in at most two runs of slots, each in rising reception time:
    // after the newest (once wrapped), then from the first slot to the newest. The wanted sample
    // is the last one before the first received at or after t, from the second sample on; the
    // first run holds it when its last sample is not before t.
    const double* times = m_reception.data();
    const int firstRun = m_wrapped ? capacity() - m_newest - 1 : 0;
    const bool inFirstRun = firstRun > 1 && !before(times[capacity() - 1]);
    // The i-th oldest sits in slot i + shift: newest + 1 + i in the first run, i - firstRun in the second.
    const int shift = inFirstRun ? m_newest + 1 : -firstRun;
    const int from = inFirstRun ? 1 : std::max(1, firstRun), to = inFirstRun ? firstRun : m_count;
    const double* first = times + (from + shift);
    const double* last = times + (to + shift);
    const double* at;
    if (const std::optional<double> bound = receptionBound(t, newest)) {
        at = lowerBoundFromGuess(first, last, *bound);
    } else {
        at = std::lower_bound(first, last, t, [newest](double reception, double v) { return reception - newest < v; });
    }
    const int index = int(at - times) - shift - 1;
    out = oldest(index);
    return index;
}

QString TrackerRing::datText() const
{
    QString text;
    if (m_count == 0)
        return text;
    const double newest = m_slots[size_t(m_newest)].receptionMs;
    for (int i = m_count - 1; i >= 0; --i) {
        const TrackerRecord& r = oldest(i);
        const double request = (r.requestMs - newest) * 0.001, reception = (r.receptionMs - newest) * 0.001;
        text += QString::asprintf("% 10.6f % 10.6f % 10.6f   %d   % 9.3f % 9.3f  % 9.3f % 9.3f   %7.3f\n", request,
                                  reception, reception - request, r.mode, r.azimuth, r.elevation, r.azimuthVelocity,
                                  r.elevationVelocity, r.latency);
    }
    return text;
}

double estimatedFillSeconds(int packets, int pauseMs, int baud)
{
    const int bytesPerSecond = baud / 11;
    return pauseMs * double(packets) * 0.001 + (bytesPerSecond > 0 ? double(packets) / bytesPerSecond : 0.0);
}

} // namespace mount
