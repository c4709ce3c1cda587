// The emulated acquisition board on a clock the test moves: channel checks, the scan clock and its
// start edge, pulse and counter modes, reads out of the ring, fault switches and the call log.
#include "emulators/camera/CameraHead.h"
#include "emulators/daq/EmulatedBoard.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace daq;

namespace {

struct Rig {
    ManualClock clock;
    EmulatedDriver driver{clock};
    EmulatedBoard& board = *driver.emulated(1);
    AnalogInput& ai = board.analogInput();

    // Channels 0 and 1 at rate scans/s, buffer of buffer scans.
    int setUp(double rate, bool startOnEdge, int buffer = 100000)
    {
        ai.removeAllChannels();
        ai.addChannel(QStringLiteral("0"), -10, 10, InputMode::Diff, 1);
        ai.addChannel(QStringLiteral("1"), -10, 10, InputMode::Diff, 1);
        ai.setReadChunk(100);
        ai.setBufferLength(buffer);
        ai.setScanClock(ScanClock::Internal, rate, {});
        ai.setStartTrigger(startOnEdge, QStringLiteral("PFI1"));
        return ai.configure();
    }
    void advanceMs(double ms) { clock.advanceMs(ms); }
};

} // namespace

TEST(EmulatedDaq, ChannelAndRateChecks)
{
    struct Case {
        const char* channel;
        double lower, upper;
        InputMode mode;
        int want;
    };
    const Case cases[] = {
        {"0", -10, 10, InputMode::Diff, kOk},        {"63", 0, 5, InputMode::Rse, kOk},
        {"64", 0, 5, InputMode::Rse, kErrBadChannel}, {"x", 0, 5, InputMode::Rse, kErrBadChannel},
        {"2", -12, 5, InputMode::Rse, kErrBadLimits}, {"2", 5, 5, InputMode::Rse, kErrBadLimits},
        {"8", 0, 5, InputMode::Diff, kErrBadMode},    {"24", 0, 5, InputMode::Diff, kErrBadMode},
        {"16", 0, 5, InputMode::Diff, kOk},           {"8", 0, 5, InputMode::Nrse, kOk},
    };
    Rig r;
    for (const Case& c : cases)
        EXPECT_EQ(r.ai.addChannel(QString::fromLatin1(c.channel), c.lower, c.upper, c.mode, 1), c.want) << c.channel;

    // The aggregate rate of the board bounds rate x channels.
    EXPECT_EQ(r.setUp(625000, false), kOk);
    EXPECT_EQ(r.setUp(625001, false), kErrBadRate);
    r.ai.removeAllChannels();
    EXPECT_EQ(r.ai.configure(), kErrNoChannels);
}

TEST(EmulatedDaq, PulseModeStartsOnTheEdgeAndEndsAfterTheTrigger)
{
    Rig r;
    ASSERT_EQ(r.setUp(1000, true), kOk);
    ASSERT_EQ(r.ai.start(), kOk);
    r.advanceMs(1000);
    ReadPosition pos;
    std::vector<float> nothing;
    EXPECT_EQ(r.ai.read(0, nothing, pos), kOk);
    EXPECT_EQ(pos.scansAcquired, 0);  // waiting for the camera's start

    r.board.cameraStart();
    r.advanceMs(500);
    EXPECT_EQ(r.board.scansAcquired(), 500);
    PulseGenerator& post = r.board.pulseGenerator(1);
    post.setGateMode(4);
    post.setCount(100);
    ASSERT_EQ(post.configure(), kOk);
    ASSERT_EQ(post.start(), kOk);
    r.board.triggerAtScan(700);
    r.advanceMs(10000);
    EXPECT_EQ(r.board.scansAcquired(), 800);

    // The newest ten scans, interleaved: the ramp is the scan plus a step per channel.
    std::vector<float> data;
    pos = {ReadFrom::MostRecent, -10};
    ASSERT_EQ(r.ai.read(10, data, pos), kOk);
    ASSERT_EQ(data.size(), 20u);
    EXPECT_EQ(data[0], 790.0f);
    EXPECT_EQ(data[1], 790.0f + kRampChannelStep);
    EXPECT_EQ(data[19], 799.0f + kRampChannelStep);
}

// The frame pulses that clock a camera slaved to the board: one at the first scan of every frame,
// for the samples per frame the first generator's width was set for, only while it runs and the
// board scans; the output held by a camera gives nothing once the board is gone.
TEST(EmulatedDaq, TheFramePulsesFollowTheScans)
{
    struct Case {
        double rate;
        int samplesPerFrame;
        double ms;  // after the start edge
        long long scans, pulses;
    };
    const Case cases[] = {
        {1000, 2, 100, 100, 50},   {1000, 2, 101, 101, 51},  {500 * 7, 7, 1000, 3500, 500},
        {250 * 20, 20, 3, 15, 1}, {10000, 1, 10, 100, 100},
    };
    for (const Case& c : cases) {
        Rig r;
        ASSERT_EQ(r.setUp(c.rate, true), kOk);
        PulseGenerator& frames = r.board.pulseGenerator(0);
        frames.setTimebase(20000000.0);
        frames.setWidthTicks(int((c.samplesPerFrame - 0.5) * 20000000.0 / c.rate) - 2);
        ASSERT_EQ(frames.configure(), kOk);
        ASSERT_EQ(frames.start(), kOk);
        ASSERT_EQ(r.ai.start(), kOk);
        r.advanceMs(50);
        EXPECT_EQ(r.board.framePulsesAt(r.clock.steadyNs()), 0) << "none before the camera's start";
        r.board.cameraStart();
        r.advanceMs(c.ms);
        const int64_t now = r.clock.steadyNs();
        EXPECT_EQ(r.board.scansAcquired(), c.scans) << c.samplesPerFrame;
        EXPECT_EQ(r.board.framePulsesAt(now), c.pulses) << c.samplesPerFrame;
        EXPECT_EQ(r.board.frameOutput()->pulsesAt(now), c.pulses);
        frames.stop();
        EXPECT_EQ(r.board.framePulsesAt(now), 0) << "a stopped generator gives none";
        EXPECT_FALSE(r.board.frameOutput()->pulsesAt(now)) << "and leaves the line idle";
    }

    // The run's end stops them with the scans.
    Rig r;
    ASSERT_EQ(r.setUp(1000, false), kOk);
    PulseGenerator& frames = r.board.pulseGenerator(0);
    frames.setWidthTicks(int(9.5 * 20000) - 2);
    frames.configure();
    frames.start();
    r.ai.start();
    PulseGenerator& post = r.board.pulseGenerator(1);
    post.setGateMode(4);
    post.setCount(45);
    post.configure();
    post.start();
    r.board.triggerAtScan(100);
    r.advanceMs(1000);
    EXPECT_EQ(r.board.scansAcquired(), 145);
    EXPECT_EQ(r.board.framePulsesAt(r.clock.steadyNs()), 15);
    const std::shared_ptr<FramePulseOutput> cable = r.board.frameOutput();
    EXPECT_EQ(cable, r.driver.frameOutput()) << "the driver's boards share one line";
    r.driver.removeBoard(1);
    EXPECT_FALSE(cable->pulsesAt(r.clock.steadyNs()));
}

TEST(EmulatedDaq, ReadsOutsideTheRingAndStops)
{
    Rig r;
    ASSERT_EQ(r.setUp(1000, false, 200), kOk);
    ASSERT_EQ(r.ai.start(), kOk);
    r.advanceMs(1000);
    std::vector<float> data;
    ReadPosition older{ReadFrom::MostRecent, -300};
    EXPECT_EQ(r.ai.read(10, data, older), kErrOverflow);  // overwritten
    ReadPosition mark;
    EXPECT_EQ(r.ai.read(10, data, mark), kErrOverflow);   // the read mark fell behind
    ReadPosition ahead{ReadFrom::MostRecent, 0};
    EXPECT_EQ(r.ai.read(10, data, ahead), kErrTimeout);   // scans not there yet

    // The stop pulse ends the run its count of scans later; the clock stopping freezes it too.
    PulseGenerator& post = r.board.pulseGenerator(1);
    post.setGateMode(1);
    post.setCount(2);
    post.configure();
    post.start();
    r.advanceMs(100);
    EXPECT_EQ(r.board.scansAcquired(), 1002);

    Rig s;
    ASSERT_EQ(s.setUp(1000, false), kOk);
    s.ai.start();
    s.advanceMs(250);
    s.board.stopClock();
    s.advanceMs(250);
    EXPECT_EQ(s.board.scansAcquired(), 250);
    s.ai.stop();
    EXPECT_EQ(s.board.scansAcquired(), 250);
}

TEST(EmulatedDaq, ExternalClockAndCounterWrap)
{
    Rig r;
    r.ai.removeAllChannels();
    r.ai.addChannel(QStringLiteral("0"), 0, 5, InputMode::Rse, 1);
    r.ai.setReadChunk(10);
    r.ai.setBufferLength(1000);
    r.ai.setScanClock(ScanClock::External, 0, QStringLiteral("5"));
    r.board.setExternalScanRate(2000);
    r.board.setCounterRate(1000000);
    ASSERT_EQ(r.ai.configure(), kOk);
    Counter& counter = r.board.counter();
    counter.reset();
    ASSERT_EQ(counter.configure(), kOk);
    ASSERT_EQ(r.ai.start(), kOk);
    ASSERT_EQ(counter.start(), kOk);
    r.advanceMs(17000);
    EXPECT_EQ(r.board.scansAcquired(), 34000);
    unsigned count = 0;
    ASSERT_EQ(counter.readCount(count), kOk);
    EXPECT_EQ(count, 17000000u - 16777216u);
}

// An outside clock cabled by the driver (the timing card's heartbeat): the scans and the counter
// count its ticks from the start, and the frame pulses follow them once its rate is known, staying
// counted when the clock stops at the run's end. Boards put in later get the same cable.
TEST(EmulatedDaq, FramePulsesOnACabledOutsideClock)
{
    Rig r;
    long long ticks = 7;  // given before the run
    double hz = 0;
    r.driver.cableExternalClock([&](int64_t) { return ticks; }, [&] { return hz; });
    r.ai.removeAllChannels();
    r.ai.addChannel(QStringLiteral("0"), 0, 5, InputMode::Rse, 1);
    r.ai.setReadChunk(10);
    r.ai.setBufferLength(1000);
    r.ai.setScanClock(ScanClock::External, 0, QStringLiteral("5"));
    ASSERT_EQ(r.ai.configure(), kOk);
    PulseGenerator& frames = r.board.pulseGenerator(0);
    frames.setWidthTicks(int(3.5 * 20000000.0 / 2000) - 2);  // 4 scans at 2000 scans/s
    ASSERT_EQ(frames.configure(), kOk);
    ASSERT_EQ(frames.start(), kOk);
    ASSERT_EQ(r.ai.start(), kOk);
    Counter& counter = r.board.counter();
    ASSERT_EQ(counter.configure(), kOk);
    ASSERT_EQ(counter.start(), kOk);
    const auto pulses = [&] { return r.board.frameOutput()->pulsesAt(r.clock.steadyNs()); };
    EXPECT_EQ(pulses(), 0) << "the line is live, the clock not running yet";

    hz = 2000;
    const struct {
        long long ticks;
        double hz;
        long long pulses;
    } steps[] = {{8, 2000, 1}, {11, 2000, 1}, {12, 2000, 2}, {17, 2000, 3}, {20, 0, 4}};
    for (const auto& step : steps) {
        ticks = step.ticks;
        hz = step.hz;
        EXPECT_EQ(r.board.scansAcquired(), step.ticks - 7);
        EXPECT_EQ(pulses(), step.pulses) << step.ticks;
        unsigned count = 0;
        ASSERT_EQ(counter.readCount(count), kOk);
        EXPECT_EQ(count, unsigned(step.ticks - 7));
    }

    EmulatedBoard& later = r.driver.addBoard(2, QStringLiteral("EMU-6071E"));
    AnalogInput& ai = later.analogInput();
    ai.addChannel(QStringLiteral("0"), 0, 5, InputMode::Rse, 1);
    ai.setReadChunk(10);
    ai.setBufferLength(1000);
    ai.setScanClock(ScanClock::External, 0, QStringLiteral("5"));
    ASSERT_EQ(ai.configure(), kOk);
    ASSERT_EQ(ai.start(), kOk);
    ticks = 25;
    EXPECT_EQ(later.scansAcquired(), 5);

    // Without a rate the generator cannot size its frames: the line stays idle.
    r.board.setExternalScanSource([&](int64_t) { return ticks; });
    EXPECT_FALSE(r.board.givesFramePulses());
}

// The camera line: the recording head's record output on the sync bus clocks the scans, each pulse
// a train of samples per frame scans. Only frames it records count, up to its end at the trigger,
// and a camera clock that stops stops the scans; the train makes no frame pulses of its own.
TEST(EmulatedDaq, TheRecordingCameraClocksTheScansThroughTheTrain)
{
    Rig r;
    const auto bus = std::make_shared<emu::SyncBus>();
    emu::CameraHead head(emu::HeadConfig{}, r.clock, {}, bus);
    emu::HeadSetup setup = head.Setup();
    setup.rate = 100;
    setup.length = 1000;
    setup.delay = -1000;  // the recording ends at the trigger
    ASSERT_TRUE(head.ApplySetup(setup));
    r.driver.cableCameraPulses([&](int64_t ns) -> std::optional<long long> {
        const std::optional<int64_t> pulses = bus->RecordPulsesAt(ns);
        return pulses ? std::optional<long long>(*pulses) : std::nullopt;
    });
    r.ai.removeAllChannels();
    r.ai.addChannel(QStringLiteral("2"), 0, 5, InputMode::Rse, 1);
    r.ai.setReadChunk(10);
    r.ai.setBufferLength(1000);
    r.ai.setScanClock(ScanClock::External, 300, QLatin1String(kCameraLine));
    ASSERT_EQ(r.ai.configure(), kOk);
    PulseGenerator& train = r.board.pulseGenerator(0);
    train.setGateMode(kGateTrain);
    train.setCount(3);
    ASSERT_EQ(train.configure(), kOk);
    ASSERT_EQ(train.start(), kOk);
    ASSERT_EQ(r.ai.start(), kOk);
    EXPECT_FALSE(r.board.givesFramePulses());

    r.advanceMs(100);
    EXPECT_EQ(r.board.scansAcquired(), 0) << "a camera in live view clocks nothing";
    ASSERT_TRUE(head.Record());
    r.advanceMs(100);
    EXPECT_EQ(r.board.scansAcquired(), 30);
    ASSERT_TRUE(head.Trigger());
    r.advanceMs(100);
    EXPECT_EQ(r.board.scansAcquired(), 30) << "its recording ended at the trigger";
    std::vector<float> scans;
    ReadPosition from{ReadFrom::ReadMark, 0};
    ASSERT_EQ(r.ai.read(30, scans, from), kOk);
    EXPECT_EQ(scans.back(), 29 + 2 * kRampChannelStep);

    ASSERT_TRUE(head.Record());
    r.advanceMs(50);
    EXPECT_EQ(r.board.scansAcquired(), 45);
    emu::HeadFaults stopped;
    stopped.clockStopped = true;
    head.SetFaults(stopped);
    r.advanceMs(100);
    EXPECT_EQ(r.board.scansAcquired(), 45) << "the camera's clock stopped";
}

TEST(EmulatedDaq, FaultSwitchesPerCall)
{
    struct Case {
        const char* call;
        Fault fault;
        int want;
    };
    const Case cases[] = {
        {"ai.configure", Fault::Refuse, kErrRefused}, {"ai.start", Fault::Timeout, kErrTimeout},
        {"ai.read", Fault::Overflow, kErrOverflow},   {"pulse1.configure", Fault::Refuse, kErrRefused},
        {"counter.readCount", Fault::Timeout, kErrTimeout}, {"route", Fault::Gone, kErrGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Rig r;
        r.setUp(1000, false);
        r.board.setFault(QString::fromLatin1(c.call), c.fault);
        std::vector<float> data;
        ReadPosition pos;
        unsigned count = 0;
        const QString call = QString::fromLatin1(c.call);
        const int got = call == "ai.configure"        ? r.ai.configure()
                        : call == "ai.start"          ? r.ai.start()
                        : call == "ai.read"           ? r.ai.read(0, data, pos)
                        : call == "pulse1.configure"  ? r.board.pulseGenerator(1).configure()
                        : call == "counter.readCount" ? r.board.counter().readCount(count)
                                                      : r.board.route(1, 8, 9);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(r.board.route(1, 8, 9), c.fault == Fault::Gone ? kErrGone : kOk);
    }
    // Gone: every later call fails and the name query throws.
    Rig r;
    r.board.setFault(QStringLiteral("ai.stop"), Fault::Gone);
    EXPECT_EQ(r.ai.stop(), kErrGone);
    EXPECT_EQ(r.setUp(1000, false), kErrGone);
    EXPECT_THROW(r.board.name(), DeviceError);
    EXPECT_THROW(r.driver.board(2), DeviceError);
}

TEST(EmulatedDaq, CallLogAndBackendChoice)
{
    Rig r;
    r.setUp(500, true);
    r.ai.start();
    EXPECT_EQ(r.board.callLog(), (QStringList{"ai.removeAllChannels", "ai.addChannel 0 -10 10 1 1",
                                              "ai.addChannel 1 -10 10 1 1", "ai.readChunk 100",
                                              "ai.bufferLength 100000", "ai.scanClock internal 500",
                                              "ai.startTrigger PFI1", "ai.configure", "ai.start"}));

    unsetenv("TAVRO_DAQ_BACKEND");
    EXPECT_EQ(chosenBackend({}), QStringLiteral("emulated"));
    EXPECT_EQ(chosenBackend(QStringLiteral("none")), QStringLiteral("none"));
    setenv("TAVRO_DAQ_BACKEND", "emulated", 1);
    EXPECT_EQ(chosenBackend(QStringLiteral("none")), QStringLiteral("emulated"));
    unsetenv("TAVRO_DAQ_BACKEND");
    EXPECT_EQ(openDriver(QStringLiteral("emulated"))->board(1).name(), QStringLiteral("EMU-6071E"));
    EXPECT_THROW(openDriver(QStringLiteral("none"))->board(1), DeviceError);
}
