/*
 * Builds the emulated GPS receiver's replies. replies() maps each request id to one or more reply
 * packets, built from the position, operating parameters, satellite count and fix mode. answer()
 * then sets each reply's data to the length its id has in replyData's table. Setter requests
 * (0x2B, 0x2A, 0x22, and 0x2C when it is not a query) change that state, and later replies show
 * the change. The state is read and written only under m_mutex, and floats travel big-endian
 * through putFloatBE and floatBE.
 */
#include "emulators/timecard/EmuReceiver.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace zq::emu {

void putFloatBE(std::vector<uint8_t>& out, float value)
{
    // Takes the float's IEEE bits as an integer and pushes them from the top byte down, so 1.0f
    // (0x3F800000) becomes 3F 80 00 00.
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(bits >> s));
}

float floatBE(const uint8_t* b)
{
    // Inverse of putFloatBE; it reads exactly four bytes from b, so the caller must check that
    // they exist.
    return std::bit_cast<float>(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

namespace {

// The data is count bytes counting up from seed and wrapping at 256: seed 0x10 with count 3 gives
// 10 11 12.
Packet filled(uint8_t id, size_t count, uint8_t seed)
{
    Packet p {id, std::vector<uint8_t>(count)};
    for (size_t i = 0; i < count; ++i)
        p.data[i] = uint8_t(seed + i);
    return p;
}

// A 0x2C request is a query only when byte 0 is 0 and the four floats at offsets 1, 5, 9 and 13
// are exactly -1.0. Data under 17 bytes is not a query, and replies() then skips the update too,
// since the update also needs 17 bytes.
bool isQuery(const std::vector<uint8_t>& d)
{
    if (d.size() < 17 || d[0] != 0)
        return false;
    for (int i = 0; i < 4; ++i)
        if (floatBE(&d[1 + 4 * i]) != -1.0f)
            return false;
    return true;
}

// The receiver answers with the reply lengths of the relay's table, whose length byte counts the
// id: data bytes + 1. The operating parameters (0x4C) are the exception: their reply is the
// 17-byte block that 0x2C sends, as every reader of it expects.
size_t replyData(uint8_t id, size_t built)
{
    // answer() resizes each listed reply to its length minus one, cutting longer data and
    // zero-padding shorter. For example, 0x4D is listed as 4, so its four filled bytes become 3.
    static const std::pair<uint8_t, uint8_t> lengths[] = {
        {0x40, 39}, {0x41, 10}, {0x43, 20}, {0x44, 21}, {0x45, 10}, {0x49, 32}, {0x4A, 20}, {0x4B, 3},
        {0x4C, 18}, {0x4D, 4},  {0x4E, 1},  {0x4F, 26}, {0x55, 4},  {0x56, 20}, {0x5B, 16}, {0x5C, 2},
        {0x76, 1},  {0x84, 36}};
    for (const auto& [reply, length] : lengths)
        if (reply == id)
            return size_t(length) - 1;
    return built;  // 0x47, 0x58 and 0x6D vary: their builders size them
}

} // namespace

void EmuReceiver::reset()
{
    // Restores the same defaults as the member initialisers, under the lock so a concurrent reply
    // sees either all old or all new values.
    std::lock_guard lock(m_mutex);
    m_lat = 0.6981317f;
    m_lon = -1.8675023f;
    m_alt = 1609.0f;
    m_oper = {};
    m_satellites = 6;
    m_fixMode = 0;
}

void EmuReceiver::setPosition(float lat, float lon, float alt)
{
    std::lock_guard lock(m_mutex);
    m_lat = lat;
    m_lon = lon;
    m_alt = alt;
}

void EmuReceiver::position(float& lat, float& lon, float& alt) const
{
    std::lock_guard lock(m_mutex);
    lat = m_lat;
    lon = m_lon;
    alt = m_alt;
}

void EmuReceiver::setOperatingParameters(const OperatingParameters& p)
{
    std::lock_guard lock(m_mutex);
    m_oper = p;
}

OperatingParameters EmuReceiver::operatingParameters() const
{
    std::lock_guard lock(m_mutex);
    return m_oper;
}

void EmuReceiver::setSatellites(int count)
{
    std::lock_guard lock(m_mutex);
    // Out-of-range counts are pulled to the nearest bound: 0 becomes 1 and 20 becomes 12.
    m_satellites = std::clamp(count, 1, 12);
}

int EmuReceiver::satellites() const
{
    std::lock_guard lock(m_mutex);
    return m_satellites;
}

std::vector<Packet> EmuReceiver::automaticReports()
{
    std::lock_guard lock(m_mutex);
    // Health data is two zero bytes. The position report is four fixed floats (16 bytes) and does
    // not follow setPosition.
    Packet health {0x46, {0x00, 0x00}};
    Packet xyz {0x42, {}};
    putFloatBE(xyz.data, -1283000.0f);
    putFloatBE(xyz.data, -4726000.0f);
    putFloatBE(xyz.data, 4078000.0f);
    putFloatBE(xyz.data, 345600.0f);
    return {health, xyz};
}

std::vector<Packet> EmuReceiver::answer(const Packet& req)
{
    // replies() holds the lock while building; the resizing here works on the returned copies
    // after the lock is released.
    std::vector<Packet> out = replies(req);
    for (Packet& p : out)
        p.data.resize(replyData(p.id, p.data.size()));
    return out;
}

// The fix mode as the receiver reports it: the satellites the fix uses (1, 3 or 4), plus 10 when
// the mode was set by hand. In automatic mode the fix takes what is in view.
uint8_t EmuReceiver::fixModeByteLocked() const
{
    // Must be called with m_mutex held. Manual mode 3 gives 13. In automatic mode, 2 satellites in
    // view give 1, 3 give 3 and 7 give 4.
    if (m_fixMode != 0)
        return uint8_t(10 + m_fixMode);
    return m_satellites >= 4 ? 4 : m_satellites == 3 ? 3 : 1;
}

std::vector<Packet> EmuReceiver::replies(const Packet& req)
{
    std::lock_guard lock(m_mutex);
    const auto& d = req.data;
    // Builds 20 bytes: the current latitude, longitude and altitude, then a fixed clock bias and
    // fix time.
    auto lla = [&](uint8_t id) {
        Packet p {id, {}};
        putFloatBE(p.data, m_lat);
        putFloatBE(p.data, m_lon);
        putFloatBE(p.data, m_alt);
        putFloatBE(p.data, 0.0f);      // clock bias
        putFloatBE(p.data, 345600.0f); // time of fix
        return p;
    };
    switch (req.id) {
    case 0x1F: return {filled(0x45, 10, 1)};
    case 0x21: {
        Packet p {0x41, {}};
        putFloatBE(p.data, 345600.0f);
        p.data.insert(p.data.end(), {0x08, 0x6C});  // week
        putFloatBE(p.data, 18.0f);                  // UTC offset
        return {p};
    }
    case 0x24: {
        // 0x44 and 0x6D carry the same mode byte and DOP values. 0x44 always lists four satellite
        // numbers, 3 to 6. 0x6D lists one per satellite in view (6 in view gives 3 to 8), so its
        // length varies and replyData leaves it as built.
        const uint8_t mode = fixModeByteLocked();
        Packet fix {0x44, {mode}};
        for (int i = 0; i < 4; ++i)
            fix.data.push_back(uint8_t(i + 3));
        for (float dop : {1.5f, 1.2f, 0.9f, 0.8f})
            putFloatBE(fix.data, dop);
        Packet six {0x6D, {mode}};
        for (float dop : {1.5f, 1.2f, 0.9f, 0.8f})
            putFloatBE(six.data, dop);
        for (int i = 0; i < m_satellites; ++i)
            six.data.push_back(uint8_t(i + 3));
        return {fix, six};
    }
    case 0x27: {
        // The count comes first, then each satellite's number and a float rising from 40.0: 6
        // satellites give 1 + 6*5 = 31 bytes.
        Packet p {0x47, {uint8_t(m_satellites)}};
        for (int i = 0; i < m_satellites; ++i) {
            p.data.push_back(uint8_t(i + 3));
            putFloatBE(p.data, 40.0f + float(i));
        }
        return {p};
    }
    case 0x29: return {filled(0x49, 32, 0)};
    case 0x2C: {
        // A non-query of at least 17 bytes overwrites the parameters, but dynamics 0 keeps the old
        // value. Either way the reply echoes the stored parameters in 1 + 4*4 = 17 bytes, which
        // fits the table's 18 minus one.
        if (!isQuery(d) && d.size() >= 17) {
            m_oper.dynamics = d[0] ? d[0] : m_oper.dynamics;
            m_oper.elevation = floatBE(&d[1]);
            m_oper.signalLevel = floatBE(&d[5]);
            m_oper.pdopMask = floatBE(&d[9]);
            m_oper.pdopSwitch = floatBE(&d[13]);
        }
        Packet p {0x4C, {m_oper.dynamics}};
        putFloatBE(p.data, m_oper.elevation);
        putFloatBE(p.data, m_oper.signalLevel);
        putFloatBE(p.data, m_oper.pdopMask);
        putFloatBE(p.data, m_oper.pdopSwitch);
        return {p};
    }
    case 0x2D: return {filled(0x4D, 4, 0)};
    case 0x2E: return {Packet {0x4E, {'Y'}}};
    case 0x2F: return {filled(0x4F, 26, 0)};
    case 0x35: return {Packet {0x55, {0x02, 0x02, 0x00, 0x08}}};
    case 0x37: {
        Packet p84 {0x84, {}};
        for (int i = 0; i < 36; ++i)
            p84.data.push_back(uint8_t(i));
        return {lla(0x4A), p84, filled(0x43, 20, 0x10), filled(0x56, 20, 0x20)};
    }
    case 0x38: {
        // Only subtype 1 is answered. Type 2 gives 69 bytes, 5 gives 40, 4 gives 43 and 3 gives
        // 42, each filled from the type as seed; any other type or subtype gets no reply.
        if (d.size() >= 1 && d[0] == 1) {  // request: type in byte 1
            const uint8_t type = d.size() >= 2 ? d[1] : 0;
            const size_t count = type == 2 ? 69 : type == 5 ? 40 : type == 4 ? 43 : type == 3 ? 42 : 0;
            if (count)
                return {filled(0x58, count, type)};
        }
        return {};
    }
    // 0x3B and 0x3C echo the request's first byte, or 0 when the request has no data.
    case 0x3B: return {filled(0x5B, 16, d.empty() ? 0 : d[0])};
    case 0x3C: return {Packet {0x5C, {d.empty() ? uint8_t(0) : d[0], 0x01}}};
    case 0x26: return {Packet {0x4B, {0x5A, 0x51, 0x01}}};
    case 0x75: return {Packet {0x76, {0x00}}};
    case 0x20: return {filled(0x40, 39, d.empty() ? 0 : d[0])};
    case 0x2B:
        // 0x2B sets the whole position from three floats, 0x2A only the altitude and 0x22 the fix
        // mode. Data that is too short is ignored, and none of these requests gets a reply.
        if (d.size() >= 12) {
            m_lat = floatBE(&d[0]);
            m_lon = floatBE(&d[4]);
            m_alt = floatBE(&d[8]);
        }
        return {};
    case 0x2A:
        if (d.size() >= 4)
            m_alt = floatBE(&d[0]);
        return {};
    case 0x22:
        if (!d.empty())
            m_fixMode = d[0];
        return {};
    default:
        return {};  // send-only packets and ids the receiver does not know
    }
}

} // namespace zq::emu
