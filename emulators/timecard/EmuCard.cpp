/*
 * Emulates a timing card as a process-wide singleton: a register window, a dual-port RAM window,
 * mailbox commands, edge and strobe capture, a heartbeat and a relay to a GPS receiver link.
 * Handles from open() map windows whose accesses go to readReg, writeReg, readDp and writeDp under
 * one mutex. Most accesses first call catchUpLocked, so strobe events and the year word follow the
 * card clock lazily. Writing the ack register rings the doorbell: the command at the offset stored
 * at DP RAM 2046 is decoded, and answers go to the area named at 2044 or the GPS area named at
 * 2042. Card time is a base plus elapsed host time, where host time is the steady clock or a
 * virtual counter that tests advance. The test API injects faults and reads the logs.
 */
#include "emulators/timecard/EmuCard.h"

#include "emulators/timecard/ZqEvents.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace zq::emu {

// The driver's fixed interrupt list, entries 0 to 13; entry 14 carries the event.
static const uint32_t kFixedList[42] = {
    0x10001, 0x10040001, 0x1F, 0x10001, 0x10040001, 0,    0x10001, 0x40001, 0,       0x10001, 0x40001,
    0,       0x1000A,    0,    0,       0x10003,    0xD0002, 0x10000, 0x10003, 0xD0002, 0x22000, 0x12,
    0x18,    0,          0x1000B, 0,    0,          0x10003, 0xD0003, 0,       0x10003, 0xD0003, 0x32000,
    0x12,    0x1C,       0,    0x10014, 0,          0,       0x1000C, 0,       0};

// One mapped window, backed either by the registers or by the DP RAM. Register accesses align the
// offset down to 4. DP RAM words are assembled little-endian and truncated at the window end.
class CardWindow : public Window {
public:
    CardWindow(EmuCard& card, bool registers) : m_card(card), m_registers(registers) {}
    uint32_t read32(uint32_t off) override
    {
        if (off >= kWindowBytes)
            return 0;
        if (m_registers)
            return m_card.readReg(off & ~3u);
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4 && off + i < kWindowBytes; ++i)
            v |= uint32_t(m_card.readDp(off + i)) << (8 * i);
        return v;
    }
    void write32(uint32_t off, uint32_t value) override
    {
        if (off >= kWindowBytes)
            return;
        if (m_registers)
            m_card.writeReg(off & ~3u, value);
        else
            for (uint32_t i = 0; i < 4 && off + i < kWindowBytes; ++i)
                m_card.writeDp(off + i, uint8_t(value >> (8 * i)));
    }
    uint8_t read8(uint32_t off) override
    {
        if (off >= kWindowBytes)
            return 0;
        // A byte read of a register returns the byte lane off & 3, least significant first.
        return m_registers ? uint8_t(m_card.readReg(off & ~3u) >> (8 * (off & 3))) : m_card.readDp(off);
    }
    void write8(uint32_t off, uint8_t value) override
    {
        // Byte writes to the register window are ignored.
        if (off < kWindowBytes && !m_registers)
            m_card.writeDp(off, value);
    }

private:
    EmuCard& m_card;
    bool m_registers;
};

// Per-open handle. It keeps its mapped windows so close can take them off the card's count. event
// is the value taken from the interrupt list that updateInterruptsLocked signals.
class CardHandle : public Handle {
public:
    explicit CardHandle(EmuCard& card) : m_card(card) {}
    ~CardHandle() override { close(); }

    bool runList(RunListEntry& e) override { return !m_closed && m_card.runList(e); }
    bool getConfig(uint8_t (&record)[kConfigBytes]) override
    {
        if (m_closed)
            return false;
        // The record is zeroed and filled with fixed values, with the two physical window
        // addresses stored little-endian at 24 and 48.
        std::fill(std::begin(record), std::end(record), 0);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                record[at + i] = uint8_t(v >> (8 * i));
        };
        record[0] = 2;
        record[2] = 21;
        put32(4, 5);
        put32(24, kRegisterAddress);
        put32(48, kDpRamAddress);
        return true;
    }
    std::shared_ptr<Window> map(uint32_t physical, uint32_t length) override
    {
        // Only a full-length window at one of the two card addresses is accepted.
        if (m_closed || length != kWindowBytes || (physical != kRegisterAddress && physical != kDpRamAddress))
            return nullptr;
        auto w = std::make_shared<CardWindow>(m_card, physical == kRegisterAddress);
        std::lock_guard lock(m_mutex);
        m_maps.push_back(w);
        // Called with the handle mutex held, so the lock order is handle then card. unmap and
        // close follow the same order.
        m_card.mapped(1);
        return w;
    }
    bool unmap(const std::shared_ptr<Window>& window) override
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find(m_maps.begin(), m_maps.end(), window);
        if (it == m_maps.end())
            return false;
        m_maps.erase(it);
        m_card.mapped(-1);
        return true;
    }
    bool waitInterrupt(const uint32_t (&list)[kInterruptListWords]) override
    {
        return !m_closed && m_card.waitInterrupt(list, this);
    }
    void close() override
    {
        // exchange makes close idempotent, so the destructor's call after an explicit close does
        // nothing.
        if (m_closed.exchange(true))
            return;
        {
            std::lock_guard lock(m_mutex);
            m_card.mapped(-int(m_maps.size()));
            m_maps.clear();
        }
        // Runs after the handle mutex is released. handleClosed wakes a waitInterrupt that is
        // blocked on this handle.
        m_card.handleClosed(this);
    }
    bool closed() const { return m_closed; }
    uint32_t event = 0;

private:
    EmuCard& m_card;
    std::atomic<bool> m_closed {false};
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Window>> m_maps;
};

namespace {

int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t systemUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Valid for 0 to 99 only: 59 becomes 0x59.
uint8_t bcd(int v)
{
    return uint8_t((v / 10) << 4 | (v % 10));
}

// Days since 1970-01-01, the sys_days epoch, so 1970-01-01 gives 0.
int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    using namespace std::chrono;
    return sys_days(year(y) / month(m) / day(d)).time_since_epoch().count();
}

uint16_t be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

} // namespace

EmuCard& EmuCard::instance()
{
    // Function-local static, so it is built once, on first use.
    static EmuCard card;
    return card;
}

EmuCard::EmuCard()
{
    std::lock_guard lock(m_mutex);
    resetLocked();
}

void EmuCard::reset()
{
    std::unique_ptr<ReceiverLink> old;
    {
        std::lock_guard lock(m_mutex);
        // The link is moved out under the lock and destroyed only after the lock is released, so
        // its teardown never runs while m_mutex is held.
        old = std::move(m_link);
        resetLocked();
    }
    old.reset();
    m_receiver.reset();
}

// Open handles, mapped-window counts, waiters and written PCI header words are not touched here.
void EmuCard::resetLocked()
{
    m_regs.fill(0);
    m_dp.fill(0);
    m_stuck.clear();
    m_virtual = false;
    m_virtualHostUs = 0;
    m_clockStopped = false;
    m_hostBaseUs = steadyUs();
    // Card time starts at wall-clock time, measured from the steady-clock base taken just above.
    m_cardBaseUs = systemUs();
    // By default only card 0 can be opened.
    m_present = {0};
    m_status = 0x7;
    m_captureArmed = m_strobeArmed = false;
    m_lastPending = 0;
    m_noAck = m_wrongEcho = m_gpsLengthZero = m_manufacturing = false;
    m_placedGpsArea.clear();
    m_missing.clear();
    m_ackDelayUs = 0;
    m_ackPending = false;
    m_receiverPresent = true;
    m_receiverWaitMs = 250;
    m_doorbells.clear();
    m_writes.clear();
    m_relayed.clear();
    m_latched.clear();
    // The four area offsets are stored big-endian at 2040 to 2047 (year word, GPS, output, input).
    // The doorbell, gpsAreaLocked and dataRequestLocked read them back from here each time.
    const uint16_t offsets[4] = {kYearWordAt, kGpsAt, kOutputAt, kInputAt};
    for (int i = 0; i < 4; ++i) {
        m_dp[2040 + 2 * i] = uint8_t(offsets[i] >> 8);
        m_dp[2041 + 2 * i] = uint8_t(offsets[i]);
    }
    m_settings = {
        {0x10, {6}}, {0x11, {0}}, {0x14, {0, 0xFD, 0xE8, 0xFD, 0xE8}}, {0x15, {'B'}}, {0x16, {'M'}},
        {0x17, {0, 0, 0, 0}}, {0x18, {0, 0, 0, 0, 0, 0, 0}}, {0x1B, {'B'}}, {0x1C, {0, 0, 0}},
        {0x1D, {0, 0, 0}}, {0x1F, {3, 1, 4, 1, 0x07, 0xE5}}, {0x20, {'I'}}, {0x21, {0}}, {0x23, {1}},
        {0x24, {0x80, 0x00}}, {0x25, {0, 10}}, {0x26, {1}}, {0x29, {0, 0, 0, 0}}, {0x41, {0}},
        {0x4F, {'G', 'P', 'S', '-', 'Z', 'Q', '2', '.', '1', '0', 0}}, {0xF1, {0, 1}}, {0xF4, {0x2F, 0x0B}},
        {0xF5, {0x2F, 0x0A}}, {0xF6, {'Z', 'Q', 'X', 'C', '5', 'G', 'P', 'S'}}, {0xFE, {0, 0, 0, 1}},
    };
    m_yearOverride = 0;
    m_yearWritten = 0;
    m_heartbeatRuns.clear();
    m_heartbeatRunning = false;
    // m_yearWritten was cleared just above, so the year word is written at once.
    catchUpLocked();
}

// ---- clock ----

int64_t EmuCard::hostNowLocked()
{
    // The virtual counter moves only through advance and pause.
    return m_virtual ? m_virtualHostUs : steadyUs();
}

int64_t EmuCard::cardNowLocked()
{
    // Example: card base 1000, host base 500 and host now 800 give card time 1300. While the clock
    // is stopped, time stays at the base.
    return m_clockStopped ? m_cardBaseUs : m_cardBaseUs + (hostNowLocked() - m_hostBaseUs);
}

// Card time is rebased to read cardUs from now on, and a running heartbeat is split at the jump.
void EmuCard::setCardTimeLocked(int64_t cardUs)
{
    const int64_t before = cardNowLocked();
    m_cardBaseUs = cardUs;
    m_hostBaseUs = hostNowLocked();
    jumpHeartbeatLocked(before, cardUs);
}

// ---- heartbeat ----

int64_t EmuCard::strobeUsLocked() const
{
    // Strobe0 holds seconds and the low 20 bits of Strobe1 hold microseconds: 5 and 250000 give
    // 5250000 us.
    return int64_t(m_regs[kStrobe0 / 4]) * 1000000 + (m_regs[kStrobe1 / 4] & 0xFFFFF);
}

// Runs are kept in 100 ns units. The latest run that starts at or before the asked time is used.
// Example: a run from 0 with period 10000 at card time 2500 us, that is 25000 units, gives
// 25000/10000 - 0 = 2 ticks plus ticksBefore.
int64_t EmuCard::heartbeatTicksLocked(int64_t cardUs) const
{
    const int64_t at = cardUs * 10;
    for (auto run = m_heartbeatRuns.rbegin(); run != m_heartbeatRuns.rend(); ++run) {
        if (run->from > at)
            continue;
        int64_t end = std::min(at, run->to);
        // A strobe still to come ends the running heartbeat when it is reached.
        if (m_heartbeatRunning && run == m_heartbeatRuns.rbegin() && m_strobeArmed && (m_regs[kControl / 4] & 0x10))
            end = std::min(end, strobeUsLocked() * 10);
        // Counts the period boundaries crossed after the run's start, up to end.
        return run->ticksBefore + std::max<int64_t>(0, end / run->period - run->from / run->period);
    }
    return 0;
}

void EmuCard::endHeartbeatLocked(int64_t cardUs)
{
    if (!m_heartbeatRunning)
        return;
    HeartbeatRun& run = m_heartbeatRuns.back();
    // The end is clamped between the run's start and any earlier end.
    run.to = std::max(run.from, std::min(run.to, cardUs * 10));
    m_heartbeatRunning = false;
}

void EmuCard::setHeartbeatLocked(const std::vector<uint8_t>& setting)
{
    const int64_t now = cardNowLocked();
    endHeartbeatLocked(now);
    m_settings[0x14] = setting;
    if (setting.size() < 5 || setting[0] != 1)
        return;
    // The period is (a+1)*(b+1) in 100 ns units. The bytes {1, 0, 99, 0, 99} give 100*100 = 10000,
    // that is 1 ms or 1 kHz.
    const int64_t period = int64_t(be16(&setting[1]) + 1) * (be16(&setting[3]) + 1);
    // The new run continues the tick count given so far and stays open-ended until it is ended.
    m_heartbeatRuns.push_back({now * 10, INT64_MAX, period, heartbeatTicksLocked(now)});
    m_heartbeatRunning = true;
}

// The card's time jumped: the heartbeat goes on from the new time with what it had given.
void EmuCard::jumpHeartbeatLocked(int64_t fromCardUs, int64_t toCardUs)
{
    if (!m_heartbeatRunning)
        return;
    const int64_t period = m_heartbeatRuns.back().period;
    endHeartbeatLocked(fromCardUs);
    // Ticks are taken after the run is ended at fromCardUs, so the new run starts exactly where
    // the old one stopped.
    const int64_t ticks = heartbeatTicksLocked(fromCardUs);
    m_heartbeatRuns.push_back({toCardUs * 10, INT64_MAX, period, ticks});
    m_heartbeatRunning = true;
}

int64_t EmuCard::heartbeatTicksAtCard(int64_t cardUs)
{
    std::lock_guard l(m_mutex);
    return heartbeatTicksLocked(cardUs);
}

int64_t EmuCard::heartbeatTicksAtHost(int64_t hostUs)
{
    std::lock_guard l(m_mutex);
    // Same formula as cardNowLocked, but with the caller's host time.
    const int64_t card = m_clockStopped ? m_cardBaseUs : m_cardBaseUs + (hostUs - m_hostBaseUs);
    return heartbeatTicksLocked(card);
}

void EmuCard::useVirtualClock(int64_t cardTimeUs)
{
    std::lock_guard lock(m_mutex);
    const int64_t before = cardNowLocked();
    m_virtual = true;
    // Virtual host time restarts at 0, so the host base also becomes 0 and card time reads
    // cardTimeUs.
    m_virtualHostUs = 0;
    m_cardBaseUs = cardTimeUs;
    m_hostBaseUs = hostNowLocked();
    jumpHeartbeatLocked(before, cardTimeUs);
    catchUpLocked();
}

void EmuCard::advance(int64_t us)
{
    std::lock_guard lock(m_mutex);
    // In virtual mode host time moves and card time follows continuously, so heartbeat ticks
    // accrue. In real mode the card base jumps, and the heartbeat is split so the skipped span
    // gives no ticks.
    if (m_virtual) {
        m_virtualHostUs += us;
    } else {
        const int64_t before = cardNowLocked();
        m_cardBaseUs += us;
        jumpHeartbeatLocked(before, before + us);
    }
    catchUpLocked();
}

void EmuCard::stopClock(bool stopped)
{
    std::lock_guard lock(m_mutex);
    if (stopped == m_clockStopped)
        return;
    // Stopping freezes the current card time into the base. Restarting rebases host time, so no
    // time passes while the clock is stopped.
    if (stopped)
        m_cardBaseUs = cardNowLocked();
    else
        m_hostBaseUs = hostNowLocked();
    m_clockStopped = stopped;
}

int64_t EmuCard::cardTimeUs()
{
    std::lock_guard lock(m_mutex);
    return cardNowLocked();
}

void EmuCard::pause(std::chrono::microseconds span)
{
    {
        std::lock_guard lock(m_mutex);
        // In virtual mode pausing advances the clock instead of sleeping. A real sleep happens
        // outside the lock.
        if (m_virtual) {
            m_virtualHostUs += span.count();
            catchUpLocked();
            return;
        }
    }
    std::this_thread::sleep_for(span);
}

int64_t EmuCard::hostNowUs()
{
    std::lock_guard lock(m_mutex);
    return hostNowLocked();
}

// Time-driven work, done lazily whenever the card is touched: the strobe and the year word.
void EmuCard::catchUpLocked()
{
    const int64_t now = cardNowLocked();
    // A strobe fires once, when the card time reaches it while Control bit 0x10 is set. It copies
    // its time to the event registers, sets IntStat bit 0x04 and ends the heartbeat at the strobe
    // time.
    if (m_strobeArmed && (m_regs[kControl / 4] & 0x10)) {
        const int64_t strobe = strobeUsLocked();
        if (now >= strobe) {
            m_regs[kEvent0 / 4] = m_regs[kStrobe0 / 4];
            m_regs[kEvent1 / 4] = m_regs[kStrobe1 / 4] & 0xFFFFF;
            m_latched.push_back({LatchedEvent::Strobe, m_regs[kEvent0 / 4], m_regs[kEvent1 / 4]});
            m_regs[kIntStat / 4] |= 0x04;
            endHeartbeatLocked(strobe);
            m_strobeArmed = false;
            updateInterruptsLocked();
        }
    }
    // A year set by command 0x13 takes precedence over the year computed from card time as UTC.
    int year = m_yearOverride;
    if (!year) {
        using namespace std::chrono;
        const auto days = floor<std::chrono::days>(sys_time<microseconds>(microseconds(now)));
        year = int(year_month_day(days).year());
    }
    // Written when the year changes, as the card's firmware does, not on every access.
    if (year != m_yearWritten) {
        m_dp[kYearWordAt] = uint8_t(year >> 8);
        m_dp[kYearWordAt + 1] = uint8_t(year);
        m_yearWritten = year;
    }
}

// ---- registers ----

void EmuCard::updateInterruptsLocked()
{
    const uint32_t pending = m_regs[kIntStat / 4] & m_regs[kMask / 4];
    // Edge-triggered: waiters are signalled only on a change from nothing pending to something
    // pending, so a bit must be cleared or masked before the next interrupt signals.
    if (!m_lastPending && pending)
        for (CardHandle* h : m_waiters)
            signalEvent(h->event);
    m_lastPending = pending;
}

void EmuCard::latchTimeLocked()
{
    const int64_t now = cardNowLocked();
    // Floor division, so -1 us gives secs -1 and us 999999.
    const int64_t secs = now >= 0 ? now / 1000000 : (now - 999999) / 1000000;
    const uint32_t us = uint32_t(now - secs * 1000000);
    const bool decimal = m_settings[0x11].size() && m_settings[0x11][0] != 0;
    // The four status bits go into bits 24 to 27 of Time1.
    uint32_t t1 = us | uint32_t(m_status & 0xF) << 24;
    uint32_t t0;
    if (!decimal) {
        t0 = uint32_t(secs);
    } else {
        const time_t tt = time_t(secs);
        tm b {};
        gmtime_r(&tt, &b);
        const int day = b.tm_yday + 1;
        // In decimal mode Time0 holds BCD seconds, minutes, hours and the day of year mod 100. The
        // hundreds digit goes into bits 28 and up of Time1, so day 256 gives 0x56 and 2.
        t0 = bcd(b.tm_sec) | uint32_t(bcd(b.tm_min)) << 8 | uint32_t(bcd(b.tm_hour)) << 16 |
             uint32_t(bcd(day % 100)) << 24;
        t1 |= uint32_t(day / 100) << 28;
    }
    m_regs[kTime0 / 4] = t0;
    m_regs[kTime1 / 4] = t1;
}

uint32_t EmuCard::readReg(uint32_t off)
{
    std::lock_guard lock(m_mutex);
    catchUpLocked();
    // A delayed ack becomes visible on the first Ack read at or after its host time.
    if (off == kAck && m_ackPending && hostNowLocked() >= m_ackAtUs) {
        m_regs[kAck / 4] |= 1;
        m_ackPending = false;
    }
    return m_regs[off / 4];
}

void EmuCard::writeReg(uint32_t off, uint32_t value)
{
    std::unique_lock lock(m_mutex);
    catchUpLocked();
    // Every write is logged, including writes to offsets with no behaviour.
    m_writes.push_back({off, value});
    uint32_t& r = m_regs[off / 4];
    switch (off) {
    case kTimeReq:
        latchTimeLocked();
        break;
    case kAck:
        // Writing Ack clears bit 0 and rings the doorbell, with the written low byte as the post
        // value.
        r = value & ~1u;
        m_ackPending = false;
        doorbellLocked(lock, uint8_t(value));
        break;
    case kControl:
        // Capture arms only on a 0-to-1 change of Control bit 0. injectEdge disarms it after one
        // edge.
        if (!(r & 1) && (value & 1))
            m_captureArmed = true;
        r = value;
        catchUpLocked();
        break;
    case kIntStat:
        // Write-one-to-clear.
        r &= ~value;
        updateInterruptsLocked();
        break;
    case kMask:
        r = value;
        updateInterruptsLocked();
        break;
    case kStrobe0:
        r = value;
        // Writing Strobe0 arms the strobe and may fire it at once if its time has passed, so
        // Strobe1 has to be written first.
        m_strobeArmed = true;
        catchUpLocked();
        break;
    default:
        r = value;
        break;
    }
}

uint8_t EmuCard::readDp(uint32_t off)
{
    std::lock_guard lock(m_mutex);
    // Stuck bytes override reads only. Writes still land in m_dp.
    if (auto it = m_stuck.find(int(off)); it != m_stuck.end())
        return it->second;
    // Catch-up runs only for reads at or below the year word, so the year is current when it is
    // read.
    if (off < kYearWordAt + 2)
        catchUpLocked();
    return m_dp[off];
}

void EmuCard::writeDp(uint32_t off, uint8_t value)
{
    std::lock_guard lock(m_mutex);
    m_dp[off] = value;
}

void EmuCard::injectEdge(bool rising)
{
    std::lock_guard lock(m_mutex);
    catchUpLocked();
    const uint32_t ctrl = m_regs[kControl / 4];
    // An edge needs Control bit 0 set and the capture armed. Bit 0x04 chooses the falling edge,
    // and bit 0x02 chooses IntStat bit 0x02 instead of 0x01.
    if (!(ctrl & 0x01) || !m_captureArmed)
        return;
    const bool falling = ctrl & 0x04;
    if (rising == falling)
        return;
    const int64_t now = cardNowLocked();
    // Unlike the strobe, the microseconds are not masked: card time 7000123 us gives 7 and 123.
    m_regs[kEvent0 / 4] = uint32_t(now / 1000000);
    m_regs[kEvent1 / 4] = uint32_t(now % 1000000);
    m_latched.push_back({LatchedEvent::Edge, m_regs[kEvent0 / 4], m_regs[kEvent1 / 4]});
    m_regs[kIntStat / 4] |= (ctrl & 0x02) ? 0x02 : 0x01;
    m_captureArmed = false;
    updateInterruptsLocked();
}

void EmuCard::pulseEventInput()
{
    // Only the edge that matches the configured polarity latches. The other one is ignored.
    injectEdge(true);
    injectEdge(false);
}

// ---- mailbox ----

size_t EmuCard::paramCountLocked(uint8_t id, uint16_t at)
{
    // The number of parameter bytes that follow the id. Commands 0x30 and 0x32 carry their own
    // length byte, so 0x32 with length 5 takes 8 bytes.
    switch (id) {
    case 0x12: return (m_settings[0x11].size() && m_settings[0x11][0]) ? 7 : 4;
    case 0x13: case 0x24: case 0x25: case 0xFB: return 2;
    case 0x14: case 0x1E: return 5;
    case 0x17: case 0x29: return 4;
    case 0x1C: case 0x1D: return 3;
    case 0x22: case 0x27: case 0x28: return 0;
    case 0xFE: return 7;
    case 0x30: return 1 + size_t(m_dp[at + 1]);
    case 0x32: return 3 + size_t(m_dp[at + 3]);
    default: return 1;
    }
}

void EmuCard::doorbellLocked(std::unique_lock<std::mutex>& lock, uint8_t post)
{
    const uint16_t in = be16(&m_dp[2046]);
    const uint8_t id = m_dp[in];
    // The length is clamped so the copy never reaches the offsets table in the last 8 bytes.
    const size_t n = std::min<size_t>(paramCountLocked(id, in), kWindowBytes - 8 - in - 1);
    std::vector<uint8_t> params(m_dp.begin() + in + 1, m_dp.begin() + in + 1 + n);
    Doorbell d {post, {id}};
    d.bytes.insert(d.bytes.end(), params.begin(), params.end());
    m_doorbells.push_back(std::move(d));
    // With m_noAck set the doorbell is logged but the command is not run, so the host sees no ack.
    if (m_noAck)
        return;
    // A command that returns false leaves the ack bit clear.
    if (!commandLocked(lock, id, params))
        return;
    if (m_ackDelayUs <= 0) {
        // With no delay the ack is visible at once. Otherwise readReg shows it once the delay has
        // passed.
        m_regs[kAck / 4] |= 1;
    } else {
        m_ackPending = true;
        m_ackAtUs = hostNowLocked() + m_ackDelayUs;
    }
}

void EmuCard::ensureLinkLocked()
{
    if (!m_link) {
        // The link is created lazily, on the first GPS command or fault setup.
        m_link = std::make_unique<ReceiverLink>(m_receiver);
        m_link->open();
    }
}

void EmuCard::gpsAreaLocked(const Packet* p)
{
    const uint16_t at = be16(&m_dp[2042]);
    // A length byte of 0 means there is no packet. Otherwise the area holds the length (data + 1),
    // the packet id and then the data.
    if (!p || m_gpsLengthZero) {
        m_dp[at] = 0;
        return;
    }
    // Data is capped at 254 bytes so that the length fits in one byte.
    const size_t n = std::min<size_t>(p->data.size(), 254);
    m_dp[at] = uint8_t(n + 1);
    m_dp[at + 1] = p->id;
    std::copy_n(p->data.begin(), n, m_dp.begin() + at + 2);
}

bool EmuCard::commandLocked(std::unique_lock<std::mutex>& lock, uint8_t id, const std::vector<uint8_t>& p)
{
    // Missing parameters read as 0.
    auto byte = [&](size_t i) { return i < p.size() ? p[i] : uint8_t(0); };
    switch (id) {
    case 0x19:
        dataRequestLocked(byte(0));
        return true;
    case 0x12:
        // Four parameters are binary seconds. Seven are year, day, hours, minutes and seconds,
        // where day d means January 1 plus d days.
        if (p.size() == 4) {
            const uint32_t secs = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            setCardTimeLocked(int64_t(secs) * 1000000);
        } else {
            const int64_t days = daysFromCivil(be16(&p[0]), 1, 1) + be16(&p[2]);
            setCardTimeLocked((days * 86400 + p[4] * 3600 + p[5] * 60 + p[6]) * 1000000);
        }
        // Setting the time drops any year override.
        m_yearOverride = 0;
        catchUpLocked();
        return true;
    case 0x13:
        m_yearOverride = be16(&p[0]);
        catchUpLocked();
        return true;
    case 0x1A:
        if (byte(0) == 1) {  // reset: settings back to their defaults, the clock keeps running
            // The logs, the virtual clock, the present cards, the identity and the model are saved
            // so they survive resetLocked.
            const int64_t now = cardNowLocked();
            auto doorbells = std::move(m_doorbells);
            auto writes = std::move(m_writes);
            auto relayed = std::move(m_relayed);
            auto latched = std::move(m_latched);
            const bool virt = m_virtual;
            const int64_t host = m_virtualHostUs;
            const auto present = m_present;
            const auto identity = m_settings[0xFE];
            const auto model = m_settings[0xF6];
            // The heartbeat stops; what it gave stays given.
            endHeartbeatLocked(now);
            // Past heartbeat runs are kept so ticks at earlier times still count.
            // setCardTimeLocked then restores the running card time without opening a new run.
            auto heartbeats = std::move(m_heartbeatRuns);
            resetLocked();
            m_heartbeatRuns = std::move(heartbeats);
            m_settings[0xFE] = identity;  // the manufacturing identity survives a reset
            m_settings[0xF6] = model;
            m_virtual = virt;
            m_virtualHostUs = host;
            m_present = present;
            setCardTimeLocked(now);
            m_doorbells = std::move(doorbells);
            m_writes = std::move(writes);
            m_relayed = std::move(relayed);
            m_latched = std::move(latched);
        }
        return true;
    case 0x14:
        setHeartbeatLocked(p);
        return true;
    case 0x33:
        // Command 0x33 writes only the first byte of setting 0x18.
        m_settings[0x18][0] = byte(0);
        return true;
    case 0x40:
    case 0x41: {
        uint8_t& flags = m_settings[0x41][0];
        // Commands 0x40 and 0x41 each control their own bit of setting 0x41.
        const uint8_t bit = id == 0x40 ? 0x08 : 0x01;
        flags = byte(0) ? (flags | bit) : (flags & ~bit);
        return true;
    }
    case 0xFB:
    case 0xFE:
        if (!m_manufacturing)
            return false;  // the identity is rewritten only on the bench
        if (id == 0xFE) {
            m_settings[0xFE] = {byte(1), byte(2), byte(3), byte(4)};
            // A first parameter of 4 also swaps the model string's fifth character between '5' and
            // '6'.
            if (byte(0) == 4)
                m_settings[0xF6][4] = m_settings[0xF6][4] == '5' ? '6' : '5';
        }
        return true;
    case 0x30:
    case 0x31:
    case 0x32: {
        // A placed area, up to 256 bytes, answers 0x31 and 0x32 verbatim, bypassing the link.
        if (!m_placedGpsArea.empty() && id != 0x30) {
            const uint16_t at = be16(&m_dp[2042]);
            std::copy_n(m_placedGpsArea.begin(), std::min<size_t>(m_placedGpsArea.size(), 256), m_dp.begin() + at);
            return true;
        }
        // Without a receiver, 0x31 and 0x32 answer an empty area and 0x30 is only acknowledged.
        if (!m_receiverPresent) {
            if (id != 0x30)
                gpsAreaLocked(nullptr);
            return true;
        }
        ensureLinkLocked();
        ReceiverLink* link = m_link.get();
        if (id == 0x31) {
            // The lock is released around link calls, which may block, so other card accesses can
            // proceed meanwhile.
            lock.unlock();
            link->drain();
            Packet held;
            const bool have = link->held(byte(0), held);
            lock.lock();
            gpsAreaLocked(have ? &held : nullptr);
            return true;
        }
        Packet out;
        // The packet id sits at parameter 1 for 0x30 and at parameter 3 for 0x32, and the data
        // follows it.
        const size_t head = id == 0x30 ? 1 : 3;
        out.id = byte(head);
        if (p.size() > head + 1)
            out.data.assign(p.begin() + long(head) + 1, p.end());
        m_relayed.push_back(out);
        const int waitMs = m_receiverWaitMs;
        lock.unlock();
        const bool sent = link->send(out);
        Packet reply;
        ReceiverLink::Outcome got = ReceiverLink::Outcome::LineDown;
        // Only 0x32 waits for a reply, matched on parameters 1 and 0.
        if (sent && id == 0x32)
            got = link->await(byte(1), byte(0), waitMs, reply);
        lock.lock();
        if (id == 0x30)
            return true;
        if (got == ReceiverLink::Outcome::Silent)
            return false;  // still waiting when the host gives up
        gpsAreaLocked(got == ReceiverLink::Outcome::Got ? &reply : nullptr);
        return true;
    }
    default:
        // Unrecognised commands store their parameters as the setting of that id. A data request
        // returns it only if the id is in the known set.
        m_settings[id] = p;
        return true;
    }
}

std::vector<uint8_t> EmuCard::settingLocked(uint8_t id)
{
    if (id == 0x13) {
        catchUpLocked();
        return {m_dp[kYearWordAt], m_dp[kYearWordAt + 1]};
    }
    if (id == 0x50) {  // IRIG symbols of the current second
        std::vector<uint8_t> s(100, 0);
        const int64_t secs = cardNowLocked() / 1000000;
        const time_t tt = time_t(secs);
        tm b {};
        gmtime_r(&tt, &b);
        auto put = [&](int first, int value, int bits) {
            for (int i = 0; i < bits; ++i)
                if (value >> i & 1)
                    s[size_t(first + i)] = 0xF0;
        };
        // Each BCD digit's bits are set least significant first from a fixed position, with 0xF0
        // marking a one. Seconds 37 set s[51] to s[53] from the 7 and s[56] to s[57] from the 3.
        s[46] = s[48] = 0xF0;
        put(51, b.tm_sec % 10, 4);
        put(56, b.tm_sec / 10, 3);
        put(61, b.tm_min % 10, 4);
        put(66, b.tm_min / 10, 3);
        put(71, b.tm_hour % 10, 4);
        put(76, b.tm_hour / 10, 2);
        put(81, b.tm_yday + 1, 9);
        return s;
    }
    static const std::set<uint8_t> known = {0x10, 0x11, 0x14, 0x15, 0x16, 0x17, 0x18, 0x1B, 0x1C,
                                            0x1D, 0x1F, 0x20, 0x21, 0x23, 0x24, 0x25, 0x26, 0x29,
                                            0x41, 0x4F, 0xF1, 0xF4, 0xF5, 0xF6, 0xFE};
    // Unknown or missing ids return empty, which dataRequestLocked echoes as 0xFF.
    if (!known.count(id) || m_missing.count(id))
        return {};
    return m_settings[id];
}

void EmuCard::dataRequestLocked(uint8_t id)
{
    const uint16_t out = be16(&m_dp[2044]);
    const std::vector<uint8_t> data = settingLocked(id);
    // The echo byte is the id, id ^ 0x80 when a wrong echo is injected, or 0xFF when there is no
    // data. Up to 128 data bytes follow it.
    m_dp[out] = data.empty() ? uint8_t(0xFF) : m_wrongEcho ? uint8_t(id ^ 0x80) : id;
    std::copy_n(data.begin(), std::min<size_t>(data.size(), 128), m_dp.begin() + out + 1);
}

// ---- driver services ----

std::shared_ptr<Handle> EmuCard::open(int card)
{
    std::lock_guard lock(m_mutex);
    // Only card numbers in the present set open.
    if (!m_present.count(card))
        return nullptr;
    ++m_openHandles;
    return std::make_shared<CardHandle>(*this);
}

void EmuCard::handleClosed(CardHandle* handle)
{
    std::lock_guard lock(m_mutex);
    --m_openHandles;
    m_waiters.erase(handle);
    // notify_all releases the waitInterrupt blocked on this handle.
    m_waitCv.notify_all();
}

void EmuCard::mapped(int delta)
{
    std::lock_guard lock(m_mutex);
    m_mapped += delta;
}

bool EmuCard::runList(RunListEntry& e)
{
    static const uint32_t pciHeader[16] = {
        0x00215A51, 0x02800003, 0x11800003, 0x00000000, kRegisterAddress, kDpRamAddress, 0, 0,
        0,          0,          0,          0x01005A51, 0,          0x00000040, 0, 0x0000010B};
    switch (e.opcode) {
    case kRunWait:
        pause(std::chrono::milliseconds(e.op1));
        return true;
    case kRunPciRead: {
        // Offsets must be dword-aligned and below 64. Reads return the fixed header with any
        // written dwords laid over it.
        if (e.op1 >= 64 || (e.op1 & 3))
            return false;
        std::lock_guard lock(m_mutex);
        auto it = m_pciWritten.find(e.op1);
        e.op2 = it != m_pciWritten.end() ? it->second : pciHeader[e.op1 / 4];
        return true;
    }
    case kRunPciWrite: {
        if (e.op1 >= 64 || (e.op1 & 3))
            return false;
        std::lock_guard lock(m_mutex);
        // Writes to offsets 0x00 and 0x08 are dropped, so those words always read the fixed
        // values.
        if (e.op1 != 0x00 && e.op1 != 0x08)
            m_pciWritten[e.op1] = e.op2;
        return true;
    }
    default:
        return false;
    }
}

bool EmuCard::waitInterrupt(const uint32_t (&list)[kInterruptListWords], CardHandle* handle)
{
    // The list must match the fixed 42 words, word 42 must equal 0x10013, and word 43 (the event)
    // must be nonzero.
    if (!std::equal(std::begin(kFixedList), std::end(kFixedList), list) || list[42] != 0x10013 || !list[43])
        return false;
    std::unique_lock lock(m_mutex);
    if (handle->closed())
        return false;
    handle->event = list[43];
    m_waiters.insert(handle);
    // Lets waitForInterruptWaiter see that a waiter has registered.
    m_waiterCv.notify_all();
    // Blocks until the handle is closed. Interrupts only signal the event while the wait lasts,
    // and the call returns true after the close.
    m_waitCv.wait(lock, [&] { return handle->closed(); });
    m_waiters.erase(handle);
    return true;
}

// ---- test API ----

void EmuCard::setPresentCards(std::set<int> cards) { std::lock_guard l(m_mutex); m_present = std::move(cards); }
void EmuCard::setStatus(uint8_t bits) { std::lock_guard l(m_mutex); m_status = bits & 0xF; }
void EmuCard::setNoAck(bool on) { std::lock_guard l(m_mutex); m_noAck = on; }
void EmuCard::setAckDelayUs(int64_t us) { std::lock_guard l(m_mutex); m_ackDelayUs = us; }
void EmuCard::setWrongEcho(bool on) { std::lock_guard l(m_mutex); m_wrongEcho = on; }
void EmuCard::setRequestMissing(uint8_t id) { std::lock_guard l(m_mutex); m_missing.insert(id); }
void EmuCard::setGpsLengthZero(bool on) { std::lock_guard l(m_mutex); m_gpsLengthZero = on; }
void EmuCard::placeGpsArea(std::vector<uint8_t> area)
{
    std::lock_guard l(m_mutex);
    m_placedGpsArea = std::move(area);
}

void EmuCard::setReceiverPresent(bool on) { std::lock_guard l(m_mutex); m_receiverPresent = on; }
void EmuCard::setReceiverWaitMs(int ms) { std::lock_guard l(m_mutex); m_receiverWaitMs = ms; }
void EmuCard::allowManufacturing(bool on) { std::lock_guard l(m_mutex); m_manufacturing = on; }
void EmuCard::setMode(uint8_t mode) { std::lock_guard l(m_mutex); m_settings[0x10] = {mode}; }

void EmuCard::setStuckDpByte(int position, int value)
{
    std::lock_guard l(m_mutex);
    // A negative value releases the stuck byte.
    if (value < 0)
        m_stuck.erase(position);
    else
        m_stuck[position] = uint8_t(value);
}

void EmuCard::setReplyFault(ReplyFault fault, int count)
{
    std::lock_guard l(m_mutex);
    ensureLinkLocked();
    m_link->setFault(fault, count);
}

void EmuCard::closeReceiverLine()
{
    std::lock_guard l(m_mutex);
    ensureLinkLocked();
    m_link->closeFarEnd();
}

std::vector<EmuCard::Doorbell> EmuCard::doorbells() { std::lock_guard l(m_mutex); return m_doorbells; }
std::vector<EmuCard::RegisterWrite> EmuCard::registerWrites() { std::lock_guard l(m_mutex); return m_writes; }
std::vector<Packet> EmuCard::relayed() { std::lock_guard l(m_mutex); return m_relayed; }

std::vector<EmuCard::LatchedEvent> EmuCard::latchedEvents()
{
    std::lock_guard l(m_mutex);
    catchUpLocked();
    return m_latched;
}

void EmuCard::clearLogs()
{
    std::lock_guard l(m_mutex);
    m_doorbells.clear();
    m_writes.clear();
    m_relayed.clear();
    m_latched.clear();
}

uint32_t EmuCard::reg(uint32_t offset)
{
    std::lock_guard l(m_mutex);
    catchUpLocked();
    // The offset is masked into the window and aligned to a register.
    return m_regs[(offset & (kWindowBytes - 4)) / 4];
}

int EmuCard::mappedWindows() { std::lock_guard l(m_mutex); return m_mapped; }
bool EmuCard::waitForInterruptWaiter(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_waiterCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_waiters.empty(); });
}
int EmuCard::openHandles() { std::lock_guard l(m_mutex); return m_openHandles; }

FrameDecoder::Counts EmuCard::receiverLineCounts()
{
    std::lock_guard l(m_mutex);
    return m_link ? m_link->counts() : FrameDecoder::Counts {};
}

uint64_t EmuCard::receiverRequests()
{
    std::lock_guard l(m_mutex);
    return m_link ? m_link->requestsSeen() : 0;
}

double EmuCard::heartbeatHz()
{
    std::lock_guard l(m_mutex);
    catchUpLocked();
    const auto& h = m_settings[0x14];
    if (!m_heartbeatRunning || h.size() < 5)
        return 0.0;
    // {1, 0, 99, 0, 99} gives 1e7 / 10000 = 1000 Hz.
    return 1e7 / (double(be16(&h[1]) + 1) * double(be16(&h[3]) + 1));
}

bool EmuCard::heartbeatEnabled()
{
    std::lock_guard l(m_mutex);
    const auto& h = m_settings[0x14];
    return h.size() >= 5 && h[0] == 1;
}

// Counts period multiples in [from, to] in 100 ns units from the current setting, ignoring runs
// and jumps. From 0 to 2500 us with period 10000 this gives 25000/10000 - 0 + 1 = 3.
int64_t EmuCard::heartbeatPulses(int64_t fromUs, int64_t toUs)
{
    std::lock_guard l(m_mutex);
    const auto& h = m_settings[0x14];
    if (h.size() < 5 || h[0] != 1 || toUs < fromUs)
        return 0;
    const int64_t period = int64_t(be16(&h[1]) + 1) * (be16(&h[3]) + 1);  // 100 ns units
    const int64_t from = fromUs * 10, to = toUs * 10;
    const int64_t first = (from + period - 1) / period;
    return to / period - first + 1;
}

} // namespace zq::emu
