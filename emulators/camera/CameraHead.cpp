/*
 * Produces the emulated camera's pixels and runs each head's recording logic on demand. Frames are
 * diagonal-stripe ramps with an 8-byte stamp at the front of the first row. A TriggerLine logs
 * time-stamped level changes, and a SyncBus holds each head's published clock plus any outside
 * tick or pulse source, so a slave head can count another source's pulses. A CameraHead does no
 * work between calls: each public method takes m_lock, then advanceLocked replays the software
 * triggers and line changes since the last call in time order, turning each one's time into a
 * frame number before it answers. Heads push their clock to the bus under their own lock, and the
 * bus never takes a head's lock.
 */
#include "emulators/camera/CameraHead.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace emu {

// Walks the segments in order, subtracting each one's count. With segments (100,5) and (200,3),
// index 6 becomes 1 in the second segment and gives frame 201; index 8 gives -1.
int64_t HeadCapture::frameNumber(int index) const
{
    if (index < 0)
        return -1;
    for (const auto& [first, count] : segments) {
        if (index < count)
            return first + index;
        index -= count;
    }
    return -1;
}

// Rows packed back to back, so the stride is the width.
void SynthesizeFrame(int head, int capture, int64_t frame, int x0, int y0, int width, int height, uint8_t* dst)
{
    SynthesizeRows(head, capture, frame, x0, y0, width, height, dst, width);
}

void SynthesizeRows(int head, int capture, int64_t frame, int x0, int y0, int width, int height, uint8_t* dst,
                    int64_t stride)
{
    // Diagonal stripes that move 3 pixels a frame: cheap, and every frame differs from its neighbours.
    // Every row is a window into one ramp 0, 1, ... 255, 0, 1 ...: a copy, not a pixel loop.
    thread_local std::vector<uint8_t> ramp;
    // The ramp needs width + 256 entries, because a row may start at any offset 0..255 and then
    // run width bytes. Per thread it only ever grows.
    if (width > 0 && ramp.size() < size_t(width) + 256) {
        ramp.resize(size_t(width) + 256);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = uint8_t(i);
    }
    // Only the low byte of the sum is used, so the unsigned wrap does no harm; head * 29 offsets
    // the heads' patterns from one another.
    const uint32_t moving = uint32_t(frame * 3 + head * 29);
    for (int y = 0; y < height && width > 0; ++y) {
        // Each row starts two values further on than the one above, and each frame three further.
        // With x0 = y0 = 0, head 0, frame 2 and y = 1, base is 2 + 6 = 8, so the row reads 8, 9,
        // 10 ...
        const uint32_t base = uint32_t(x0 + 2 * (y0 + y)) + moving;
        std::memcpy(dst + int64_t(y) * stride, ramp.data() + (base & 0xFF), size_t(width));
    }
    // The stamp overwrites the first 8 bytes of the first row only, and WriteFrameStamp skips rows
    // under 8 bytes wide.
    if (height > 0)
        WriteFrameStamp({head, capture, frame}, dst, width);
}

void WriteFrameStamp(const FrameStamp& stamp, uint8_t* row, int width)
{
    if (width < 8)
        return;
    // Layout: 0xA5, low byte of head, low byte of capture, the frame's low 32 bits lowest byte
    // first, then 0x5A.
    row[0] = 0xA5;
    row[1] = uint8_t(stamp.head);
    row[2] = uint8_t(stamp.capture);
    const uint32_t n = uint32_t(stamp.frame);
    row[3] = uint8_t(n);
    row[4] = uint8_t(n >> 8);
    row[5] = uint8_t(n >> 16);
    row[6] = uint8_t(n >> 24);
    row[7] = 0x5A;
}

std::optional<FrameStamp> ReadFrameStamp(const uint8_t* row, int width)
{
    // Only the two marker bytes are checked. Frame 300 (0x12C) reads back from row[3] = 0x2C and
    // row[4] = 0x01; a frame at or past 2^32 comes back wrapped.
    if (width < 8 || row[0] != 0xA5 || row[7] != 0x5A)
        return std::nullopt;
    FrameStamp s;
    s.head = row[1];
    s.capture = row[2];
    s.frame = int64_t(uint32_t(row[3]) | uint32_t(row[4]) << 8 | uint32_t(row[5]) << 16 | uint32_t(row[6]) << 24);
    return s;
}

// ---- Trigger line ----

void TriggerLine::Pulse()
{
    // Both changes get the same time stamp. LevelAt at that time sees only the last one, so level
    // readers never see a pulse; only ChangesFrom readers, such as advanceLocked, get its two
    // edges.
    std::lock_guard lock(m_lock);
    const int64_t now = m_clock.steadyNs();
    const bool level = m_changes.empty() ? m_initial : m_changes.back().high;
    // A pulse is an edge away from the resting level and back.
    m_changes.push_back({now, !level});
    m_changes.push_back({now, level});
}

void TriggerLine::SetLevel(bool high)
{
    std::lock_guard lock(m_lock);
    // A change is logged only when the level actually changes, so consecutive entries always
    // alternate.
    const bool level = m_changes.empty() ? m_initial : m_changes.back().high;
    if (level != high)
        m_changes.push_back({m_clock.steadyNs(), high});
}

bool TriggerLine::LevelAt(int64_t ns) const
{
    std::lock_guard lock(m_lock);
    bool level = m_initial;
    // Relies on the changes being in time order, which holds because each one is stamped with the
    // steady clock when it is pushed.
    for (const Change& c : m_changes) {
        if (c.ns > ns)
            break;
        level = c.high;
    }
    return level;
}

std::vector<TriggerLine::Change> TriggerLine::ChangesFrom(size_t index, size_t* total) const
{
    std::lock_guard lock(m_lock);
    // The size goes out even when nothing is returned, so a caller can pass SIZE_MAX just to learn
    // where to resume.
    if (total)
        *total = m_changes.size();
    if (index >= m_changes.size())
        return {};
    return std::vector<Change>(m_changes.begin() + long(index), m_changes.end());
}

// ---- Sync bus ----

int64_t SyncBus::HeadClock::FrameAt(int64_t ns) const
{
    // A stopped clock shows the frame it stopped at. Otherwise the count floors: at rate 1000 with
    // epochFrame 50, 2.5 ms past the epoch gives 50 + 2 = 52.
    if (frozenAt >= 0)
        return frozenAt;
    if (ns <= epochNs)
        return epochFrame;
    return epochFrame + (ns - epochNs) * rate / 1000000000;
}

// recorded holds the pulses of recordings already finished. A running one adds frames from
// recordFrom, capped at recordEnd once a trigger set it. With recorded 10, recordFrom 100,
// recordEnd 150 and frame 170, the result is 10 + 50 = 60.
int64_t SyncBus::HeadClock::RecordPulses(int64_t frame) const
{
    if (recordFrom < 0)
        return recorded;
    const int64_t last = recordEnd >= 0 ? std::min(frame, recordEnd) : frame;
    return recorded + std::max<int64_t>(0, last - recordFrom);
}

void SyncBus::Attach(CameraHead* head)
{
    std::lock_guard lock(m_lock);
    // The entry holds a default clock until the head's first Publish.
    m_heads.emplace_back(head, HeadClock{});
}

void SyncBus::Detach(CameraHead* head)
{
    std::lock_guard lock(m_lock);
    std::erase_if(m_heads, [head](const auto& entry) { return entry.first == head; });
    // Dropping the record output makes RecordPulsesAt give no count until another head claims it.
    if (m_recordOutput == head)
        m_recordOutput = nullptr;
}

void SyncBus::ClaimRecordOutput(const CameraHead* head)
{
    std::lock_guard lock(m_lock);
    // A head that is still recording (recordFrom >= 0) keeps the output, so the first recording to
    // start keeps it until its recording is finished.
    for (const auto& [other, clock] : m_heads)
        if (other == m_recordOutput && other != head && clock.recordFrom >= 0)
            return;
    m_recordOutput = head;
}

std::optional<int64_t> SyncBus::RecordPulsesAt(int64_t ns)
{
    HeadClock clock;
    std::function<int64_t(int64_t)> ticks;
    {
        std::lock_guard lock(m_lock);
        const auto it = std::find_if(m_heads.begin(), m_heads.end(),
                                     [this](const auto& entry) { return entry.first == m_recordOutput; });
        // Copies the clock and the tick source under the lock, then works outside it.
        if (!m_recordOutput || it == m_heads.end())
            return std::nullopt;
        clock = it->second;
        ticks = m_outsideTicks;
    }
    // Read from what the head published: the bus never waits for a head's lock.
    if (!clock.slave)
        return clock.RecordPulses(clock.FrameAt(ns));
    // A slave gives a count only while it follows outside ticks, at offset + ticks; a slave on
    // board pulses or on another head gives none.
    if (clock.ticksOffset && ticks)
        return clock.RecordPulses(*clock.ticksOffset + ticks(ns));
    return std::nullopt;
}

void SyncBus::Publish(const CameraHead* head, const HeadClock& clock)
{
    std::lock_guard lock(m_lock);
    // Heads that are not attached are ignored.
    for (auto& entry : m_heads)
        if (entry.first == head)
            entry.second = clock;
}

void SyncBus::SetOutsideTicks(std::function<int64_t(int64_t)> ticksAt, std::function<bool()> driving)
{
    std::lock_guard lock(m_lock);
    m_outsideTicks = std::move(ticksAt);
    m_outsideDriving = std::move(driving);
}

void SyncBus::SetOutsidePulses(std::function<std::optional<int64_t>(int64_t)> pulsesAt)
{
    std::lock_guard lock(m_lock);
    // The pulse source is replaced, and the next count is taken fresh as if it had started from
    // zero. The running total m_counted carries on.
    m_countedSource = std::move(pulsesAt);
    m_countedNs = -1;
    m_countedSeen = 0;
}

std::optional<int64_t> SyncBus::countedAt(int64_t ns)
{
    std::function<std::optional<int64_t>(int64_t)> counted;
    {
        std::lock_guard lock(m_lock);
        counted = m_countedSource;
    }
    // Asked outside the bus's lock: the source has its own.
    const std::optional<int64_t> count = counted ? counted(ns) : std::nullopt;
    std::lock_guard lock(m_lock);
    if (!count) {
        m_liveNs = -1;
        return std::nullopt;
    }
    // A count asked for an earlier time than one already taken is stale; frames never go back.
    if (ns >= m_countedNs) {
        // m_counted stays monotonic even if the source restarts. Seen 10 and now 14 adds 4; seen
        // 14 and now 3 is taken as a restart and adds 3.
        m_counted += *count >= m_countedSeen ? *count - m_countedSeen : *count;
        m_countedSeen = *count;
        m_countedNs = ns;
        if (m_liveNs < 0) {
            // Seen live first now: what it gave before this ask is unknown, so it counts from here.
            m_liveNs = ns;
            m_liveCount = m_counted;
        }
    }
    return m_counted;
}

std::function<int64_t(int64_t)> SyncBus::ticksSource() const
{
    std::lock_guard lock(m_lock);
    return m_outsideTicks;
}

std::function<bool()> SyncBus::drivingSource() const
{
    std::lock_guard lock(m_lock);
    return m_outsideDriving;
}

// Chooses the asker's pulse source in this order: board pulses, then outside ticks if keepTicks is
// set or the ticks are driving, then the first other non-slave head attached, then outside ticks
// anyway, else nothing.
std::optional<SyncBus::Source> SyncBus::SlaveSourceAt(const CameraHead* asker, int64_t ns, int64_t sinceNs,
                                                      bool keepTicks)
{
    if (const std::optional<int64_t> pulses = countedAt(ns)) {
        std::lock_guard lock(m_lock);
        std::optional<int64_t> since;
        // A pulse count at sinceNs is given only if the asker last asked no later than when the
        // pulses went live; the count taken at that moment stands in for it.
        if (sinceNs >= 0 && m_liveNs >= 0 && sinceNs <= m_liveNs)
            since = m_liveCount;
        return Source{SourceKind::Board, nullptr, *pulses, since};
    }
    // Asked outside the bus's lock: the sources have their own.
    const std::function<int64_t(int64_t)> ticks = ticksSource();
    const auto outside = [&] {
        // The tick source is asked twice: once for now and once, if sinceNs is set, for the time
        // of the last ask.
        return Source{SourceKind::Ticks, nullptr, ticks(ns), sinceNs >= 0 ? std::optional(ticks(sinceNs)) : std::nullopt};
    };
    const std::function<bool()> driving = drivingSource();
    if (ticks && (keepTicks || (driving && driving())))
        return outside();
    {
        std::lock_guard lock(m_lock);
        for (const auto& [head, clock] : m_heads)
            if (head != asker && !clock.slave)
                return Source{SourceKind::Head, head, clock.FrameAt(ns),
                              sinceNs >= 0 ? std::optional(clock.FrameAt(sinceNs)) : std::nullopt};
    }
    if (ticks)
        return outside();
    return std::nullopt;
}

// ---- Head ----

CameraHead::CameraHead(HeadConfig config, Clock& clock, std::shared_ptr<TriggerLine> line, std::shared_ptr<SyncBus> bus)
    : m_config(config), m_clock(clock), m_line(std::move(line)), m_bus(std::move(bus))
{
    // A new head starts with the whole sensor and a recording length of all the memory holds. The
    // trigger line is created when none is given, so m_line is set for the rest of the head's
    // life.
    m_setup.width = m_config.sensorWidth;
    m_setup.height = m_config.sensorHeight;
    m_setup.length = CapacityFrames();
    m_epochNs = m_clock.steadyNs();
    if (!m_line)
        m_line = std::make_shared<TriggerLine>(m_clock);
    if (m_bus) {
        // The head attaches before it publishes, because Publish only updates heads already
        // attached.
        m_bus->Attach(this);
        publishLocked();
    }
}

CameraHead::~CameraHead()
{
    if (m_bus)
        m_bus->Detach(this);
}

SyncBus::HeadClock CameraHead::clockLocked() const
{
    SyncBus::HeadClock clock;
    // ticksOffset is set only for a slave whose current source is outside ticks; it is what lets
    // RecordPulsesAt count for a slave.
    clock.slave = m_setup.slave;
    clock.epochNs = m_epochNs;
    clock.epochFrame = m_epochFrame;
    clock.rate = m_setup.rate;
    clock.frozenAt = m_frozenAt;
    clock.recordFrom = m_recordFrom;
    clock.recordEnd = m_recordEnd;
    clock.recorded = m_recorded;
    if (m_setup.slave && m_slaveSource && m_slaveSource->first == SyncBus::SourceKind::Ticks)
        clock.ticksOffset = m_slaveOffset;
    return clock;
}

void CameraHead::publishLocked() const
{
    if (m_bus)
        m_bus->Publish(this, clockLocked());
}

int64_t CameraHead::frameAtLocked(int64_t ns) const
{
    if (m_setup.slave && m_bus) {
        // A slave has no clock of its own: it counts its source's pulses, and stands still with none.
        // A recording on the card's heartbeat is not handed to another head's clock when the
        // heartbeat is switched off at its end: it stands still until it is stopped.
        const bool keepTicks = m_state >= kHeadArmed && m_slaveSource && m_slaveSource->first == SyncBus::SourceKind::Ticks;
        // m_lastNs is passed as sinceNs, so a new source can report its pulses at the time of this
        // head's previous ask.
        const std::optional<SyncBus::Source> source = m_bus->SlaveSourceAt(this, ns, m_lastNs, keepTicks);
        if (!source)
            return m_lastFrame;
        // Nor is one on the board's frame pulses when the board stops giving them: the camera's
        // frames end with the board's scans, not a frame later on another clock.
        if (m_state >= kHeadArmed && m_slaveSource && m_slaveSource->first == SyncBus::SourceKind::Board &&
            source->kind != SyncBus::SourceKind::Board) {
            m_lastNs = std::max(m_lastNs, ns);
            return m_lastFrame;
        }
        const std::pair key{source->kind, source->id};
        // On a change of source, the offset is chosen so the frame count continues. With last
        // frame 40, new pulses 1000 and no since, the offset is -960 and the frame stays 40. With
        // since 990 it is -950 and the frame jumps to 50, taking in the 10 pulses since the last
        // ask.
        if (m_slaveSource != key) {
            // It counts the new source's pulses from the frame it had when last asked.
            m_slaveSource = key;
            m_slaveOffset = m_lastFrame - source->pulsesAtSince.value_or(source->pulses);
            publishLocked();
        }
        const int64_t frame = m_slaveOffset + source->pulses;
        // An ask for an earlier time returns its frame but does not move the remembered last frame
        // back.
        if (ns >= m_lastNs) {
            m_lastNs = ns;
            m_lastFrame = frame;
        }
        return frame;
    }
    // A master, or a slave with no bus, counts on its own clock.
    return clockLocked().FrameAt(ns);
}

int64_t CameraHead::FrameAt(int64_t ns) const
{
    std::lock_guard lock(m_lock);
    return frameAtLocked(ns);
}

int64_t CameraHead::CurrentFrame() const
{
    std::lock_guard lock(m_lock);
    return frameAtLocked(m_clock.steadyNs());
}

bool CameraHead::connectedLocked() const
{
    // The disconnect fault latches once the frame reaches disconnectAtFrame, and stays until
    // Reconnect; absent is checked on its own each time.
    if (!m_disconnected && m_faults.disconnectAtFrame >= 0 &&
        frameAtLocked(m_clock.steadyNs()) >= m_faults.disconnectAtFrame)
        m_disconnected = true;
    return !m_disconnected && !m_faults.absent;
}

bool CameraHead::Connected() const
{
    std::lock_guard lock(m_lock);
    return connectedLocked();
}

int CameraHead::capacityLocked() const
{
    // Each dimension is taken as at least 1, so a zero size cannot divide by zero. 8,000,000 bytes
    // at 1000x800 gives 10 frames.
    const int64_t frameBytes = int64_t(std::max(1, m_setup.width)) * std::max(1, m_setup.height);
    return int(std::min<int64_t>(INT_MAX, m_config.memoryBytes / frameBytes));
}

int CameraHead::freeLocked() const
{
    const int64_t frameBytes = int64_t(std::max(1, m_setup.width)) * std::max(1, m_setup.height);
    int64_t held = 0;
    // Each held capture counts at its own setup's size; the recording in progress is not
    // subtracted.
    for (const HeadCapture& c : m_captures)
        held += int64_t(c.frames) * c.setup.width * c.setup.height;
    return int(std::max<int64_t>(0, (m_config.memoryBytes - held) / frameBytes));
}

int CameraHead::CapacityFrames() const
{
    std::lock_guard lock(m_lock);
    return capacityLocked();
}

int CameraHead::FreeFrames() const
{
    std::lock_guard lock(m_lock);
    advanceLocked();
    return freeLocked();
}

bool CameraHead::levelActive(bool high) const
{
    return m_current.setup.trigger == kHeadLevelHigh ? high : !high;
}

void CameraHead::finishLocked(int64_t end, bool byUser) const
{
    HeadCapture& c = m_current;
    const int length = c.setup.length;
    const bool level = c.setup.trigger == kHeadLevelHigh || c.setup.trigger == kHeadLevelLow;
    const auto append = [&](int64_t first, int64_t last) {
        const int room = length - c.frames;
        const int count = int(std::clamp<int64_t>(last - first, 0, room));
        if (count > 0) {
            c.segments.emplace_back(first, count);
            c.frames += count;
        }
    };
    // Level mode keeps the active phase still open; burst mode keeps the open burst, cut at
    // burstFrames. Both are capped by the room left.
    if (level) {
        if (m_state == kHeadLevelActive)
            append(m_phaseStart, end);
    } else if (c.setup.burstFrames > 0) {
        if (m_state == kHeadTriggered)
            append(m_phaseStart, std::min<int64_t>(end, m_phaseStart + c.setup.burstFrames));
    } else {
        // Otherwise the capture keeps the last length frames before end. Armed at 100 with end 180
        // and length 50, it keeps 50 frames from 130.
        const int frames = int(std::clamp<int64_t>(end - m_armFrame, 0, length));
        c.segments = {{end - frames, frames}};
        c.frames = frames;
    }
    c.stoppedByUser = byUser;
    // The recording's pulses are added to the total for the bus before recordFrom is cleared.
    if (m_recordFrom >= 0)
        m_recorded += std::max<int64_t>(0, (m_recordEnd >= 0 ? std::min(end, m_recordEnd) : end) - m_recordFrom);
    m_recordFrom = m_recordEnd = -1;
    publishLocked();
    m_captures.push_back(c);
    m_current = HeadCapture{};
    m_state = kHeadIdle;
}

void CameraHead::advanceLocked() const
{
    if (m_state < kHeadArmed)
        return;
    const int64_t now = m_clock.steadyNs();
    HeadCapture& c = m_current;
    const int length = c.setup.length;
    const bool level = c.setup.trigger == kHeadLevelHigh || c.setup.trigger == kHeadLevelLow;
    const bool burst = !level && c.setup.burstFrames > 0;

    // Finishes whatever ends by frame f.
    const auto completeUpTo = [&](int64_t f) {
        // Without bursts the recording ends postFrames after the trigger. With length 100 and
        // delay -30, postFrames is 70: triggered at 500 it ends at 570, keeping frames 470..569 if
        // it was armed by 470.
        if (m_state == kHeadTriggered && !burst) {
            if (f >= c.triggerFrame + c.postFrames)
                finishLocked(c.triggerFrame + c.postFrames, false);
        } else if (m_state == kHeadTriggered && burst) {
            const int64_t end = m_phaseStart + c.setup.burstFrames;
            if (f >= end) {
                const int room = length - c.frames;
                const int count = int(std::min<int64_t>(c.setup.burstFrames, room));
                if (count > 0) {
                    c.segments.emplace_back(m_phaseStart, count);
                    c.frames += count;
                }
                m_state = kHeadBurstWait;
                if (c.frames >= length)
                    finishLocked(end, false);
            }
        } else if (m_state == kHeadLevelActive) {
            // Frames already kept plus the open phase reaching length ends the capture exactly at
            // the frame where the room runs out.
            if (c.frames + (f - m_phaseStart) >= length)
                finishLocked(m_phaseStart + (length - c.frames), false);
        }
    };

    struct Event {
        int64_t ns;
        int kind;  // 0 software trigger, 1 rising, 2 falling
    };
    std::vector<Event> events;
    // Software triggers and new line changes since the last call are merged in time order. The
    // stable sort keeps a pulse's two edges, which share a time, in their order, and puts software
    // triggers ahead of line events stamped the same.
    for (int64_t t : m_softTriggers)
        events.push_back({t, 0});
    m_softTriggers.clear();
    size_t total = m_lineSeen;
    if (m_line)
        for (const TriggerLine::Change& ch : m_line->ChangesFrom(m_lineSeen, &total))
            events.push_back({ch.ns, ch.high ? 1 : 2});
    m_lineSeen = total;
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.ns < b.ns; });

    for (const Event& e : events) {
        if (m_state < kHeadArmed)
            break;
        // Anything that ended before this event's frame is finished first, so a late event cannot
        // reopen it.
        const int64_t fe = frameAtLocked(e.ns);
        completeUpTo(fe);
        if (m_state < kHeadArmed)
            break;
        if (level) {
            // Level modes ignore software triggers; an inactive edge closes the open phase into a
            // segment.
            if (e.kind == 0)
                continue;
            const bool active = levelActive(e.kind == 1);
            if (active && (m_state == kHeadArmed || m_state == kHeadLevelGone)) {
                m_state = kHeadLevelActive;
                m_phaseStart = fe;
            } else if (!active && m_state == kHeadLevelActive) {
                const int count = int(std::clamp<int64_t>(fe - m_phaseStart, 0, length - c.frames));
                if (count > 0) {
                    c.segments.emplace_back(m_phaseStart, count);
                    c.frames += count;
                }
                m_state = kHeadLevelGone;
                if (c.frames >= length)
                    finishLocked(fe, false);
            }
            continue;
        }
        // Software triggers always match; edges match by the trigger setting.
        const bool matches = e.kind == 0 || c.setup.trigger == kHeadEither ||
                             (e.kind == 1 && c.setup.trigger == kHeadRising) ||
                             (e.kind == 2 && c.setup.trigger == kHeadFalling);
        if (!matches)
            continue;
        // Without bursts only the first matching trigger after arming counts. It fixes recordEnd
        // so the bus's pulse count stops where the capture does.
        if (!burst && m_state == kHeadArmed) {
            m_state = kHeadTriggered;
            c.triggerFrame = fe;
            c.postFrames = std::max(0, length + c.setup.delay);
            m_recordEnd = c.triggerFrame + c.postFrames;
            publishLocked();
        } else if (burst && (m_state == kHeadArmed || m_state == kHeadBurstWait)) {
            m_state = kHeadTriggered;
            m_phaseStart = fe;
            if (c.triggerFrame < 0)
                c.triggerFrame = fe;
        }
    }
    // Finally catches up to the present, since recordings end with time, not only on events.
    completeUpTo(frameAtLocked(now));
}

bool CameraHead::ReadStatus(HeadStatus& status) { return ReadStatus(status, {}); }

bool CameraHead::ReadStatus(HeadStatus& status, std::span<HeadCaptureSummary> captures)
{
    std::lock_guard lock(m_lock);
    // Fails while disconnected or while the poll-timeout fault is on; the summaries fill up to the
    // shorter of the span and the capture list.
    if (!connectedLocked() || m_faults.pollTimeout)
        return false;
    advanceLocked();
    status.state = m_state;
    status.captures = int(m_captures.size());
    status.freeFrames = freeLocked();
    for (size_t i = 0; i < captures.size() && i < m_captures.size(); ++i) {
        const HeadCapture& c = m_captures[i];
        captures[i] = {c.setup, c.frames, c.postFrames};
    }
    return true;
}

int CameraHead::State() const
{
    std::lock_guard lock(m_lock);
    advanceLocked();
    return m_state;
}

HeadSetup CameraHead::Setup() const
{
    std::lock_guard lock(m_lock);
    return m_setup;
}

bool CameraHead::ApplySetup(const HeadSetup& setup)
{
    std::lock_guard lock(m_lock);
    if (!connectedLocked())
        return false;
    advanceLocked();
    const int64_t now = m_clock.steadyNs();
    // A change of rate or of slave mode re-anchors at the current frame, so numbering goes on
    // without a jump. At frame 500, going from 100 to 200 frames a second gives 700 one second
    // later.
    if (setup.rate != m_setup.rate || setup.slave != m_setup.slave) {
        m_epochFrame = frameAtLocked(now);
        m_epochNs = now;
        // A new slave goes on counting from the frame it has.
        m_lastFrame = m_epochFrame;
        m_lastNs = now;
        m_slaveSource.reset();
    }
    m_setup = setup;
    // The rate is clamped to 1..maxRate, with maxRate taken as at least 1.
    m_setup.rate = std::clamp(m_setup.rate, 1, std::max(1, m_config.maxRate));
    publishLocked();
    return true;
}

bool CameraHead::enterState(int state)
{
    std::lock_guard lock(m_lock);
    if (!connectedLocked())
        return false;
    advanceLocked();
    // Leaving a recording ends it; what it holds stays in memory.
    if (m_state >= kHeadArmed)
        finishLocked(frameAtLocked(m_clock.steadyNs()), false);
    m_state = state;
    return true;
}

bool CameraHead::Preview()
{
    return enterState(kHeadLive);
}

bool CameraHead::Idle()
{
    return enterState(kHeadIdle);
}

void CameraHead::SetEventListener(std::function<void(Event)> listener)
{
    std::lock_guard lock(m_listenerLock);
    m_listener = std::move(listener);
}

void CameraHead::tell(Event event)
{
    // The listener is copied under its own lock and called with no lock held. Record and Trigger
    // call tell only after m_lock is released.
    std::function<void(Event)> listener;
    {
        std::lock_guard lock(m_listenerLock);
        listener = m_listener;
    }
    if (listener)
        listener(event);
}

bool CameraHead::Record()
{
    const bool armed = recordLocked();
    if (armed)
        tell(Event::RecordStarted);
    return armed;
}

bool CameraHead::Trigger()
{
    const bool triggered = triggerLocked();
    if (triggered)
        tell(Event::Triggered);
    return triggered;
}

bool CameraHead::recordLocked()
{
    std::lock_guard lock(m_lock);
    if (!connectedLocked())
        return false;
    advanceLocked();
    // Arming is refused while a recording runs or when 16 captures are held; the length is cut to
    // the free memory, and no room at all refuses it.
    if (m_state >= kHeadArmed || int(m_captures.size()) >= 16)
        return false;
    const int length = std::min(m_setup.length, freeLocked());
    if (length <= 0)
        return false;
    const int64_t now = m_clock.steadyNs();
    m_current = HeadCapture{};
    m_current.setup = m_setup;
    m_current.setup.length = length;
    m_armNs = now;
    m_armFrame = frameAtLocked(now);
    m_recordFrom = m_armFrame;
    m_recordEnd = -1;
    publishLocked();
    if (m_bus)
        m_bus->ClaimRecordOutput(this);
    m_softTriggers.clear();
    // Skips all earlier line changes, so only edges after arming can trigger.
    m_line->ChangesFrom(SIZE_MAX, &m_lineSeen);
    m_state = kHeadArmed;
    const bool level = m_setup.trigger == kHeadLevelHigh || m_setup.trigger == kHeadLevelLow;
    // A level that is already active at arming starts the first phase at once.
    if (level && levelActive(m_line->LevelAt(now))) {
        m_state = kHeadLevelActive;
        m_phaseStart = m_armFrame;
    }
    return true;
}

bool CameraHead::triggerLocked()
{
    std::lock_guard lock(m_lock);
    if (!connectedLocked())
        return false;
    // Advancing first settles earlier events, so this trigger is ordered after them; the second
    // advance then acts on it.
    advanceLocked();
    m_softTriggers.push_back(m_clock.steadyNs());
    advanceLocked();
    return true;
}

bool CameraHead::StopRecord()
{
    std::lock_guard lock(m_lock);
    if (!connectedLocked())
        return false;
    advanceLocked();
    // Returns true whether or not a recording was running.
    if (m_state >= kHeadArmed)
        finishLocked(frameAtLocked(m_clock.steadyNs()), true);
    return true;
}

bool CameraHead::FreeLastCapture()
{
    std::lock_guard lock(m_lock);
    if (!connectedLocked() || m_captures.empty())
        return false;
    // Only the newest capture can go, so the indices of the others do not shift.
    m_captures.pop_back();
    return true;
}

bool CameraHead::FreeAllCaptures()
{
    std::lock_guard lock(m_lock);
    if (!connectedLocked())
        return false;
    m_captures.clear();
    return true;
}

int CameraHead::CaptureCount() const
{
    std::lock_guard lock(m_lock);
    advanceLocked();
    return int(m_captures.size());
}

std::optional<HeadCapture> CameraHead::Capture(int index) const
{
    std::lock_guard lock(m_lock);
    advanceLocked();
    if (index < 0 || index >= int(m_captures.size()))
        return std::nullopt;
    return m_captures[size_t(index)];
}

std::optional<HeadCaptureSummary> CameraHead::CaptureSummary(int index) const
{
    std::lock_guard lock(m_lock);
    advanceLocked();
    if (index < 0 || index >= int(m_captures.size()))
        return std::nullopt;
    const HeadCapture& c = m_captures[size_t(index)];
    return HeadCaptureSummary{c.setup, c.frames, c.postFrames};
}

bool CameraHead::ReadFrame(int capture, int index, uint8_t* dst) const
{
    std::lock_guard lock(m_lock);
    return readFrameLocked(capture, index, dst, -1);
}

bool CameraHead::ReadFrameRows(int capture, int index, uint8_t* dst, int64_t stride) const
{
    std::lock_guard lock(m_lock);
    return readFrameLocked(capture, index, dst, stride);
}

bool CameraHead::readFrameLocked(int capture, int index, uint8_t* dst, int64_t stride) const
{
    if (!connectedLocked())
        return false;
    advanceLocked();
    if (capture < 0 || capture >= int(m_captures.size()))
        return false;
    const HeadCapture& c = m_captures[size_t(capture)];
    const int64_t n = c.frameNumber(index);
    if (n < 0)
        return false;
    // Recorded frames are stamped with capture index + 1; capture 0 in a stamp marks a live frame.
    SynthesizeRows(m_config.id, capture + 1, n, c.setup.x, c.setup.y, c.setup.width, c.setup.height, dst,
                   stride == -1 ? c.setup.width : stride);
    return true;
}

bool CameraHead::ReadLive(uint8_t* dst, int64_t* frame) const
{
    std::lock_guard lock(m_lock);
    if (!connectedLocked())
        return false;
    advanceLocked();
    if (m_state == kHeadIdle)
        return false;
    // The frame shown is the last one completed, the current frame minus 1. The dropped-frame
    // fault makes that one frame number fail.
    const int64_t n = frameAtLocked(m_clock.steadyNs()) - 1;
    if (n < 0 || n == m_faults.droppedFrame)
        return false;
    if (frame)
        *frame = n;
    if (dst)
        SynthesizeFrame(m_config.id, 0, n, m_setup.x, m_setup.y, m_setup.width, m_setup.height, dst);
    return true;
}

HeadFaults CameraHead::Faults() const
{
    std::lock_guard lock(m_lock);
    return m_faults;
}

HeadFaults CameraHead::Faults(bool* connected) const
{
    std::lock_guard lock(m_lock);
    *connected = connectedLocked();
    return m_faults;
}

void CameraHead::SetFaults(const HeadFaults& faults)
{
    std::lock_guard lock(m_lock);
    const int64_t now = m_clock.steadyNs();
    // Stopping the clock freezes it at the current frame. Restarting re-anchors the epoch at that
    // frame, so no frames pass during the stop.
    if (faults.clockStopped && !m_faults.clockStopped) {
        m_frozenAt = frameAtLocked(now);
    } else if (!faults.clockStopped && m_faults.clockStopped) {
        m_epochFrame = m_frozenAt;
        m_epochNs = now;
        m_frozenAt = -1;
    }
    m_faults = faults;
    publishLocked();
}

void CameraHead::Reconnect()
{
    std::lock_guard lock(m_lock);
    // Clears the latch and its trigger frame; the absent fault is left as it is.
    m_disconnected = false;
    m_faults.disconnectAtFrame = -1;
}

} // namespace emu
