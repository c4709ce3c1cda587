/*
 * Emulates a data-acquisition board whose analog input, two pulse generators and counter answer in
 * time with a shared clock, computing every count from the time asked rather than running threads.
 * Each call takes the board's lock and passes through enter, which logs it and applies any fault
 * set for that call's name. Scans come from an internal rate, an outside tick source or the
 * camera's pulses, counted from the moment beginScans takes their baselines and capped by stop,
 * clock stop and the post-trigger generator. Boards register on a shared frame-pulse line that a
 * camera reads, and the driver holds up to three boards and cables outside sources into each.
 */
#include "emulators/daq/EmulatedBoard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace daq {

namespace {

QString num(double v) { return QString::number(v, 'g', 10); }

// Whole ticks of a clock at hz since fromNs, rounded down: at 1000 Hz, 2.5 ms after fromNs gives
// 2. No rate, or a time not after fromNs, gives 0.
long long ticksAtRate(double hz, int64_t fromNs, int64_t ns)
{
    if (hz <= 0 || ns <= fromNs)
        return 0;
    return (long long)floorl((long double)(ns - fromNs) * (long double)hz / 1e9L);
}

} // namespace

// ------------------------------------------------------------------ analog input

struct ChannelEntry {
    int number;
    double lower, upper;
    InputMode mode;
    int parameter;
};

class EmulatedBoard::Input : public AnalogInput {
public:
    explicit Input(EmulatedBoard& b) : board(b) {}
    EmulatedBoard& board;
    std::vector<ChannelEntry> channels;
    int readChunk = 0;
    int bufferLength = 0;
    bool liveEvents = false;
    ScanClock clock = ScanClock::Internal;
    QString clockLine;
    double rate = 0;
    bool startTrigger = false;
    bool configured = false;
    long long readMark = 0;

    // Clearing or adding channels drops the configured flag, so configure must run again before
    // start or read will work.
    int removeAllChannels() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("ai.removeAllChannels")))
            return r;
        channels.clear();
        configured = false;
        return kOk;
    }
    int addChannel(const QString& channel, double lower, double upper, InputMode mode, int parameter) override
    {
        const auto boardLock = board.hold();
        // The call is logged with its arguments before any check, so a refused channel still
        // leaves its attempt in the log.
        if (const int r = board.enter(QStringLiteral("ai.addChannel"), QStringLiteral("%1 %2 %3 %4 %5")
                                                                            .arg(channel, num(lower), num(upper))
                                                                            .arg(int(mode))
                                                                            .arg(parameter)))
            return r;
        bool ok = false;
        const int n = channel.toInt(&ok);
        if (!ok || n < 0 || n >= board.m_channels)
            return kErrBadChannel;
        // Written as a negation so that a NaN limit fails too.
        if (!(lower >= -10.0 && upper <= 10.0 && lower < upper))
            return kErrBadLimits;
        // The upper eight of every sixteen are the differential partners of the lower eight.
        if (mode == InputMode::Diff && n % 16 >= 8)
            return kErrBadMode;
        if (int(mode) < 1 || int(mode) > 3)
            return kErrBadArgument;
        channels.push_back({n, lower, upper, mode, parameter});
        configured = false;
        return kOk;
    }
    // The setters log through enter but ignore its result: the value is stored even under a fault
    // or after the board is gone.
    void setReadChunk(int scans) override
    {
        const auto boardLock = board.hold();
        board.enter(QStringLiteral("ai.readChunk"), QString::number(scans));
        readChunk = scans;
    }
    void setBufferLength(int scans) override
    {
        const auto boardLock = board.hold();
        board.enter(QStringLiteral("ai.bufferLength"), QString::number(scans));
        bufferLength = scans;
    }
    void setLiveEvents(bool on) override
    {
        const auto boardLock = board.hold();
        board.enter(QStringLiteral("ai.liveEvents"), QString::number(on ? 1 : 0));
        liveEvents = on;
    }
    // Only an internal clock replaces the rate; an external one keeps the last internal rate,
    // which sampleAt still uses for its sine.
    void setScanClock(ScanClock source, double r, const QString& line) override
    {
        const auto boardLock = board.hold();
        board.enter(QStringLiteral("ai.scanClock"),
                    source == ScanClock::Internal ? QStringLiteral("internal %1").arg(num(r))
                                                  : QStringLiteral("external %1").arg(line));
        clock = source;
        clockLine = source == ScanClock::External ? line : QString();
        if (source == ScanClock::Internal)
            rate = r;
    }
    void setStartTrigger(bool on, const QString& line) override
    {
        const auto boardLock = board.hold();
        board.enter(QStringLiteral("ai.startTrigger"), on ? line : QStringLiteral("off"));
        startTrigger = on;
    }
    int configure() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("ai.configure")))
            return r;
        configured = false;
        if (channels.empty())
            return kErrNoChannels;
        if (readChunk < 1 || bufferLength < 1)
            return kErrBadArgument;
        // The rate is per channel: 4 channels at 50000 Hz need an aggregate of 200000, which a
        // board limited to 250000 accepts.
        if (clock == ScanClock::Internal && (rate <= 0 || rate * double(channels.size()) > board.m_maxRate))
            return kErrBadRate;
        configured = true;
        return kOk;
    }
    // Start clears the previous run's stop, end and trigger scans; with a start trigger the scan
    // count stays 0 until cameraStart begins the scans.
    int start() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("ai.start")))
            return r;
        if (!configured)
            return kErrNotConfigured;
        board.m_running = true;
        board.m_stoppedNs.reset();
        board.m_endScan.reset();
        board.m_triggerScan.reset();
        readMark = 0;
        board.m_waitingForStart = startTrigger;
        if (!startTrigger)
            board.beginScans();
        return kOk;
    }
    int stop() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("ai.stop")))
            return r;
        // Only the first stop of a run is timed, so scansAcquiredAt freezes at that moment and
        // later reads still see the scans of the stopped run.
        if (board.m_running && !board.m_stoppedNs)
            board.m_stoppedNs = board.now();
        board.m_running = false;
        return kOk;
    }
    int read(int scans, std::vector<float>& out, ReadPosition& position) override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("ai.read"),
                                      QStringLiteral("%1 from %2 %3")
                                          .arg(scans)
                                          .arg(position.from == ReadFrom::MostRecent ? QStringLiteral("newest")
                                                                                     : QStringLiteral("mark"))
                                          .arg(position.offset)))
            return r;
        // The count is reported even when the read then fails, so a caller can see how far the
        // board has got.
        const long long acquired = board.scansAcquired();
        position.scansAcquired = acquired;
        if (scans < 0)
            return kErrBadArgument;
        if (scans == 0)
            return kOk;
        if (!configured)
            return kErrNotConfigured;
        // From the newest the offset must be negative: with 1000 acquired, offset -100 and 100
        // scans, scans 900 to 999 are read.
        const long long first = (position.from == ReadFrom::MostRecent ? acquired : readMark) + position.offset;
        if (first < 0 || first + scans > acquired)
            return kErrTimeout;  // the board would wait for scans that never come
        // Only the last bufferLength scans are held: with 1000 acquired and a buffer of 500, a
        // read starting before scan 500 overflows.
        if (first < acquired - bufferLength)
            return kErrOverflow;
        const size_t c = channels.size();
        out.resize(size_t(scans) * c);
        float* o = out.data();
        // Samples are interleaved, every channel of a scan in the order added before the next
        // scan.
        for (long long s = first; s < first + scans; ++s)
            for (const ChannelEntry& ch : channels)
                *o++ = board.sampleAt(ch.number, s, ch.lower, ch.upper);
        // Only reads from the mark move it, to just past the last scan read; reads from the newest
        // leave it where it was.
        if (position.from == ReadFrom::ReadMark)
            readMark = first + scans;
        return kOk;
    }
};

// ------------------------------------------------------------------ pulse generators

class EmulatedBoard::Pulse : public PulseGenerator {
public:
    Pulse(EmulatedBoard& b, int i) : board(b), index(i) {}
    EmulatedBoard& board;
    int index;
    int gateMode = 1;
    int count = 2;
    int width = 0;
    double timebase = 20000000.0;
    bool configured = false;
    // armed applies only to generator 1, whose start in a gate mode other than 1 makes
    // scansAcquiredAt end the run count scans after the trigger.
    bool armed = false;    // counting the scans after the trigger
    bool running = false;  // giving its pulses

    QString call(const char* what) const { return QStringLiteral("pulse%1.%2").arg(index).arg(QLatin1String(what)); }

    void setGateMode(int mode) override
    {
        const auto boardLock = board.hold();
        board.enter(call("gateMode"), QString::number(mode));
        gateMode = mode;
    }
    void setCount(int pulses) override
    {
        const auto boardLock = board.hold();
        board.enter(call("count"), QString::number(pulses));
        count = pulses;
    }
    void setWidthTicks(int ticks) override
    {
        const auto boardLock = board.hold();
        board.enter(call("width"), QString::number(ticks));
        width = ticks;
    }
    void setTimebase(double hz) override
    {
        const auto boardLock = board.hold();
        board.enter(call("timebase"), num(hz));
        timebase = hz;
    }
    int configure() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(call("configure")))
            return r;
        // The width must fit in 24 bits.
        if (count < 1 || width < 0 || width > 0xFFFFFF || timebase <= 0)
            return kErrBadArgument;
        configured = true;
        return kOk;
    }
    int start() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(call("start")))
            return r;
        if (!configured)
            return kErrNotConfigured;
        running = true;
        // Starting the frame generator makes framePulses measure an external clock's frame length
        // again.
        if (index == 0)
            board.m_externalPerFrame = 0;
        if (index == 1) {
            const bool scanning = board.m_running && !board.m_waitingForStart;
            if (gateMode == 1) {
                // The pulse at once: the run ends count scans from now.
                if (scanning)
                    board.m_endScan = board.scansAcquired() + count;
            } else {
                armed = true;
                // Any end left by an earlier immediate pulse is dropped; the trigger now decides
                // the end.
                board.m_endScan.reset();
            }
        }
        return kOk;
    }
    int stop() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(call("stop")))
            return r;
        armed = false;
        running = false;
        return kOk;
    }
};

// ------------------------------------------------------------------ counter

class EmulatedBoard::Count : public Counter {
public:
    explicit Count(EmulatedBoard& b) : board(b) {}
    EmulatedBoard& board;
    bool configured = false;
    bool running = false;
    long long atStart = 0;
    long long held = 0;

    // Without a source the counter stands at 0.
    long long ticks() const { return board.m_counterTicks ? board.m_counterTicks(board.now()) : 0; }
    int reset() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("counter.reset")))
            return r;
        running = false;
        held = 0;
        return kOk;
    }
    int configure() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("counter.configure")))
            return r;
        configured = true;
        return kOk;
    }
    int start() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("counter.start")))
            return r;
        if (!configured)
            return kErrNotConfigured;
        running = true;
        atStart = ticks();
        return kOk;
    }
    int stop() override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("counter.stop")))
            return r;
        if (running)
            held = ticks() - atStart;
        running = false;
        return kOk;
    }
    int readCount(unsigned& count) override
    {
        const auto boardLock = board.hold();
        if (const int r = board.enter(QStringLiteral("counter.readCount")))
            return r;
        // Only 24 bits are returned, so the count wraps: 16777217 ticks read as 1.
        count = unsigned((running ? ticks() - atStart : held) & 0xFFFFFF);
        return kOk;
    }
};

// ------------------------------------------------------------------ board

EmulatedBoard::EmulatedBoard(Clock& clock, QString name, int channels, int maxAggregateRate,
                             std::shared_ptr<FramePulseOutput> output)
    : m_frameOutput(output ? std::move(output) : std::make_shared<FramePulseOutput>()), m_clock(clock),
      m_name(std::move(name)), m_channels(channels), m_maxRate(maxAggregateRate),
      m_input(std::make_unique<Input>(*this)), m_pulses{std::make_unique<Pulse>(*this, 0), std::make_unique<Pulse>(*this, 1)},
      m_counter(std::make_unique<Count>(*this))
{
    // Registering on the line lets a camera read this board's frame pulses; without a given line
    // the board has one of its own that nothing else reads.
    std::lock_guard cable(m_frameOutput->m_lock);
    m_frameOutput->m_boards.push_back(this);
}

EmulatedBoard::~EmulatedBoard()
{
    std::lock_guard cable(m_frameOutput->m_lock);
    std::erase(m_frameOutput->m_boards, this);
}

std::optional<long long> FramePulseOutput::pulsesAt(int64_t ns) const
{
    // The line's lock, then a board's: a board never takes the line's while it holds its own.
    std::lock_guard lock(m_lock);
    // Boards answer in the order they registered; the first one giving pulses is the line's count.
    for (const EmulatedBoard* board : m_boards)
        if (const std::optional<long long> pulses = board->framePulses(ns))
            return pulses;
    return std::nullopt;
}

int EmulatedBoard::enter(const QString& call, const QString& args)
{
    const auto boardLock = hold();
    // Every call is logged, even after the board is gone.
    m_log << (args.isEmpty() ? call : call + QLatin1Char(' ') + args);
    if (m_gone)
        return kErrGone;
    const auto f = m_faults.find(call);
    if (f == m_faults.end())
        return kOk;
    switch (f->second) {
    case Fault::Refuse: return kErrRefused;
    case Fault::Timeout: return kErrTimeout;
    case Fault::Overflow: return kErrOverflow;
    // Gone is lasting: from then on every call answers kErrGone, whatever faults are set.
    case Fault::Gone: m_gone = true; return kErrGone;
    }
    return kOk;
}

QString EmulatedBoard::name()
{
    if (enter(QStringLiteral("name")) != kOk)
        throw DeviceError("data-acquisition board not found");
    return m_name;
}

// Routing is only logged and checked against faults; it changes nothing on the board.
int EmulatedBoard::route(int a, int b, int c)
{
    return enter(QStringLiteral("route"), QStringLiteral("%1 %2 %3").arg(a).arg(b).arg(c));
}

AnalogInput& EmulatedBoard::analogInput() { return *m_input; }
// An index out of range picks the nearest generator: 5 selects generator 1, -1 generator 0.
PulseGenerator& EmulatedBoard::pulseGenerator(int index) { return *m_pulses[size_t(std::clamp(index, 0, 1))]; }
Counter& EmulatedBoard::counter() { return *m_counter; }

int64_t EmulatedBoard::now() const { return m_clock.steadyNs(); }

void EmulatedBoard::setExternalScanRate(double hz)
{
    const int64_t from = now();
    setExternalScanSource([hz, from](int64_t ns) { return ticksAtRate(hz, from, ns); }, [hz] { return hz; });
}

void EmulatedBoard::setExternalScanSource(std::function<long long(int64_t)> ticksAt, std::function<double()> rateHz)
{
    const auto boardLock = hold();
    m_externalScans = std::move(ticksAt);
    m_externalRate = std::move(rateHz);
    // A new source makes framePulses measure the frame length again.
    m_externalPerFrame = 0;
}

void EmulatedBoard::setCounterSource(std::function<long long(int64_t)> ticksAt)
{
    const auto boardLock = hold();
    m_counterTicks = std::move(ticksAt);
}

void EmulatedBoard::setCameraPulseSource(std::function<std::optional<long long>(int64_t)> pulsesAt)
{
    const auto boardLock = hold();
    m_cameraPulses = std::move(pulsesAt);
}

void EmulatedBoard::setCounterRate(double hz)
{
    const auto boardLock = hold();
    const int64_t from = now();
    m_counterTicks = [hz, from](int64_t ns) { return ticksAtRate(hz, from, ns); };
}

// Called with the board's lock held; takes the baselines so that the scans of this run count from
// 0. With generator 0 running as a train, each camera pulse is count scans, at least 1.
void EmulatedBoard::beginScans()
{
    m_waitingForStart = false;
    m_startNs = now();
    m_externalAtStart = m_externalScans ? m_externalScans(m_startNs) : 0;
    m_cameraPulsesAtStart = m_cameraPulses ? m_cameraPulses(m_startNs).value_or(0) : 0;
    const Pulse& train = *m_pulses[0];
    m_scansPerCameraPulse = train.running && train.gateMode == kGateTrain ? std::max(1, train.count) : 1;
}

void EmulatedBoard::cameraStart()
{
    const auto boardLock = hold();
    m_log << QStringLiteral("edge start");
    // Edges outside a run waiting for its start are ignored, so a second edge does not restart the
    // count.
    if (m_running && m_waitingForStart)
        beginScans();
}

void EmulatedBoard::trigger()
{
    const auto boardLock = hold();
    m_log << QStringLiteral("edge trigger");
    // The trigger scan is the count at this moment; a later trigger replaces it.
    if (m_running && !m_waitingForStart)
        m_triggerScan = scansAcquired();
}

void EmulatedBoard::stopClock()
{
    const auto boardLock = hold();
    m_log << QStringLiteral("clock stop");
    // Only the first stop counts; the clock is not started again here.
    if (!m_clockStoppedNs)
        m_clockStoppedNs = now();
}

long long EmulatedBoard::producedAt(int64_t ns) const
{
    if (m_input->clock == ScanClock::External && m_input->clockLine == QLatin1String(kCameraLine)) {
        // No camera on the line: none of its pulses came.
        const std::optional<long long> pulses = m_cameraPulses ? m_cameraPulses(ns) : std::nullopt;
        // Pulses since the start times scans per pulse: 10 at start, 13 now and a train of 4 give
        // 12 scans. A line without pulses gives none.
        return pulses ? std::max(0LL, *pulses - m_cameraPulsesAtStart) * m_scansPerCameraPulse : 0;
    }
    if (m_input->clock == ScanClock::External)
        return m_externalScans ? std::max(0LL, m_externalScans(ns) - m_externalAtStart) : 0;
    // The internal clock counts from m_startNs at the rate set by setScanClock.
    return ticksAtRate(m_input->rate, m_startNs, ns);
}

long long EmulatedBoard::scansAcquired() const
{
    const auto boardLock = hold();
    return scansAcquiredAt(now());
}

bool EmulatedBoard::givesFramePulses() const
{
    const auto boardLock = hold();
    // A train on the camera's pulses clocks the scans; it makes no frames of its own.
    if (!m_pulses[0]->running || m_pulses[0]->gateMode == kGateTrain)
        return false;
    if (m_input->clock == ScanClock::Internal)
        return m_input->rate > 0;
    return m_externalScans && m_externalRate;
}

std::optional<long long> EmulatedBoard::framePulses(int64_t ns) const
{
    const auto boardLock = hold();
    const Pulse& frames = *m_pulses[0];
    const Input& input = *m_input;
    if (!givesFramePulses())
        return std::nullopt;
    // Its width is set a half scan short of a frame's scans, less two timebase ticks.
    const auto scansInWidth = [&frames](double rate) {
        // Adding the half scan back and rounding recovers a frame's scans: at 1000 Hz and a 20 MHz
        // timebase a 4-scan frame has width 69998, so 70000 ticks are 3.5 scans, plus 0.5 gives 4.
        return std::max(1LL, llroundl((long double)(frames.width + 2) * rate / frames.timebase + 0.5L));
    };
    long long perFrame = 0;
    if (input.clock == ScanClock::Internal) {
        perFrame = scansInWidth(input.rate);
    } else {
        // An external frame length is measured once, at the first positive rate, and kept until
        // the generator or the source is set again.
        if (const double rate = m_externalRate(); rate > 0 && m_externalPerFrame == 0)
            m_externalPerFrame = scansInWidth(rate);
        perFrame = m_externalPerFrame;
    }
    // An external clock not seen running yet has given no scans.
    return perFrame > 0 ? (scansAcquiredAt(ns) + perFrame - 1) / perFrame : 0;
}

long long EmulatedBoard::scansAcquiredAt(int64_t t) const
{
    // Before a run has started, or while it waits for its start trigger, there are no scans.
    if (m_waitingForStart || (!m_running && !m_stoppedNs))
        return 0;
    if (m_clockStoppedNs)
        t = std::min(t, *m_clockStoppedNs);
    if (m_stoppedNs)
        t = std::min(t, *m_stoppedNs);
    long long produced = producedAt(t);
    // Armed for the trigger, the run ends count scans after it.
    const Pulse& post = *m_pulses[1];
    // The post-trigger cap holds only once the trigger scan has been reached: a trigger at scan
    // 100 with count 50 ends the run at 150.
    if (post.armed && m_triggerScan && *m_triggerScan <= produced)
        produced = std::min(produced, *m_triggerScan + post.count);
    if (m_endScan)
        produced = std::min(produced, *m_endScan);
    return produced;
}

float EmulatedBoard::sampleAt(int channel, long long scan, double lower, double upper) const
{
    // The ramp gives each sample a value from which the scan and channel can be told.
    if (m_signal == Signal::Ramp)
        return float(double(scan) + double(channel) * kRampChannelStep);
    const double rate = m_input->rate > 0 ? m_input->rate : 1000.0;
    const double mid = (lower + upper) / 2;
    const double amplitude = (upper - lower) * 0.45;
    // A 5 Hz sine centred between the limits, spanning 90% of them (amplitude 9 for -10 to 10),
    // phase-shifted by the channel number in radians; without an internal rate it assumes 1000 Hz.
    return float(mid + amplitude * std::sin(2 * std::numbers::pi * 5.0 * double(scan) / rate + channel));
}

// ------------------------------------------------------------------ driver

EmulatedDriver::EmulatedDriver(Clock& clock) : m_clock(clock) { addBoard(1, QStringLiteral("EMU-6071E")); }

Board& EmulatedDriver::board(int device)
{
    if (EmulatedBoard* b = emulated(device))
        return *b;
    throw DeviceError("no data-acquisition board at that device number");
}

EmulatedBoard& EmulatedDriver::addBoard(int device, const QString& name, int channels, int maxAggregateRate)
{
    // at throws for a device number outside the driver's slots, where removeBoard and emulated
    // answer quietly for any number outside 1 to 3.
    auto& slot = m_boards.at(size_t(device - 1));
    // Resetting first lets the old board's destructor take it off the shared line before the new
    // one registers.
    slot.reset();  // the one it replaces leaves the line first
    slot = std::make_unique<EmulatedBoard>(m_clock, name, channels, maxAggregateRate, m_frameOutput);
    cable(*slot);
    return *slot;
}

void EmulatedDriver::cableExternalClock(std::function<long long(int64_t)> ticksAt, std::function<double()> rateHz)
{
    m_externalTicks = std::move(ticksAt);
    m_externalRate = std::move(rateHz);
    for (const auto& board : m_boards)
        if (board)
            cable(*board);
}

void EmulatedDriver::cableCameraPulses(std::function<std::optional<long long>(int64_t)> pulsesAt)
{
    m_cameraPulses = std::move(pulsesAt);
    for (const auto& board : m_boards)
        if (board)
            cable(*board);
}

void EmulatedDriver::cable(EmulatedBoard& board) const
{
    // Cabling only sets what the driver has; a board keeps its own external and counter sources
    // while no external clock is cabled.
    if (m_cameraPulses)
        board.setCameraPulseSource(m_cameraPulses);
    if (!m_externalTicks)
        return;
    board.setExternalScanSource(m_externalTicks, m_externalRate);
    // The same outside ticks drive both the scan clock and the counter.
    board.setCounterSource(m_externalTicks);
}

void EmulatedDriver::removeBoard(int device)
{
    if (device >= 1 && device <= 3)
        m_boards[size_t(device - 1)].reset();
}

EmulatedBoard* EmulatedDriver::emulated(int device)
{
    return device >= 1 && device <= 3 ? m_boards[size_t(device - 1)].get() : nullptr;
}

std::unique_ptr<Driver> openDriver(const QString& backend)
{
    // Any other backend name gets missingDriver's result.
    if (backend == QLatin1String("emulated"))
        return std::make_unique<EmulatedDriver>();
    return missingDriver();
}

} // namespace daq
