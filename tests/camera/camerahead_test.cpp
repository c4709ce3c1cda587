// The emulated head on a clock moved by hand: the recording kinds, memory, the sync bus and every
// fault switch, seen through the emulated cameras where a caller sees them.
#include "tests/common/camera/EmulatedCamera.h"
#include "emulators/camera/CameraHead.h"
#include "platform/framework/RecordingPrompt.h"
#include "CameraTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace emu;

namespace {

struct HeadFixture : ::testing::Test {
    SharedManualClock clock;
    std::shared_ptr<TriggerLine> line = std::make_shared<TriggerLine>(clock);
    std::shared_ptr<SyncBus> bus = std::make_shared<SyncBus>();
    HeadConfig config(int id)
    {
        HeadConfig c;
        c.id = id;
        c.memoryBytes = int64_t(1280) * 1024 * 200;  // 200 full frames
        return c;
    }
    HeadSetup setup(int length, int pre, int trigger = kHeadFalling, int burst = 0)
    {
        HeadSetup s;
        s.rate = 1000;
        s.length = length;
        s.delay = -pre;
        s.trigger = trigger;
        s.burstFrames = burst;
        return s;
    }
    // A data board's frame-pulse line on the bus: its pulses while it runs, nothing while idle.
    std::atomic<int64_t> pulses{0};
    std::atomic<bool> running{false};
    void cableBoard()
    {
        bus->SetOutsidePulses([this](int64_t) -> std::optional<int64_t> {
            if (!running)
                return std::nullopt;
            return pulses.load();
        });
    }
};

} // namespace

TEST_F(HeadFixture, RecordOnTriggerKeepsThePreTriggerRingAndTheFramesAfter)
{
    CameraHead head(config(1), clock, line, bus);
    ASSERT_TRUE(head.ApplySetup(setup(100, 30)));
    ASSERT_TRUE(head.Record());
    EXPECT_EQ(head.State(), kHeadArmed);
    clock.advanceFrames(500, 1000);
    ASSERT_TRUE(head.Trigger());
    EXPECT_EQ(head.State(), kHeadTriggered);
    clock.advanceFrames(69, 1000);
    EXPECT_EQ(head.State(), kHeadTriggered);
    clock.advanceFrames(1, 1000);
    EXPECT_EQ(head.State(), kHeadIdle);
    const auto capture = head.Capture(0);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->frames, 100);
    EXPECT_EQ(capture->postFrames, 70);
    // The trigger frame is the 31st held: 30 before it.
    EXPECT_EQ(capture->frameNumber(30), capture->triggerFrame);
}

TEST_F(HeadFixture, RecordingKinds)
{
    struct Case {
        const char* name;
        int trigger, burst;
        std::vector<int> expectedStates;  // after each step
        int frames;
    };
    // Steps: arm; 10 frames; pulse; 10 frames; pulse; 10 frames; stop by the user.
    const Case cases[] = {
        {"a trigger before the ring is full keeps what was there", kHeadFalling, 0,
         {kHeadArmed, kHeadArmed, kHeadTriggered, kHeadTriggered, kHeadTriggered, kHeadTriggered, kHeadIdle}, 30},
        {"bursts of 4 frames on every trigger", kHeadRising, 4,
         {kHeadArmed, kHeadArmed, kHeadTriggered, kHeadBurstWait, kHeadTriggered, kHeadBurstWait, kHeadIdle}, 8},
    };
    for (const Case& c : cases) {
        CameraHead head(config(1), clock, line, bus);
        head.ApplySetup(setup(50, 10, c.trigger, c.burst));
        std::vector<int> states;
        head.Record();
        states.push_back(head.State());
        clock.advanceFrames(10, 1000);
        states.push_back(head.State());
        line->Pulse();
        states.push_back(head.State());
        clock.advanceFrames(10, 1000);
        states.push_back(head.State());
        line->Pulse();
        states.push_back(head.State());
        clock.advanceFrames(10, 1000);
        states.push_back(head.State());
        head.StopRecord();
        states.push_back(head.State());
        EXPECT_EQ(states, c.expectedStates) << c.name;
        EXPECT_EQ(head.Capture(0)->frames, c.frames) << c.name;
    }
}

TEST_F(HeadFixture, LevelRecordingRecordsWhileTheInputIsHighUntilMemoryIsFull)
{
    CameraHead head(config(1), clock, line, bus);
    head.ApplySetup(setup(30, 0, kHeadLevelHigh));
    head.Record();
    clock.advanceFrames(5, 1000);
    line->SetLevel(true);
    EXPECT_EQ(head.State(), kHeadLevelActive);
    clock.advanceFrames(10, 1000);
    line->SetLevel(false);
    EXPECT_EQ(head.State(), kHeadLevelGone);
    clock.advanceFrames(10, 1000);
    line->SetLevel(true);
    clock.advanceFrames(25, 1000);
    EXPECT_EQ(head.State(), kHeadIdle);
    EXPECT_EQ(head.Capture(0)->frames, 30);
}

TEST_F(HeadFixture, ASlaveTakesItsFramesFromTheMastersClock)
{
    CameraHead master(config(1), clock, line, bus);
    CameraHead slave(config(2), clock, line, bus);
    HeadSetup s = slave.Setup();
    s.slave = true;
    s.rate = 25;  // its own rate counts for nothing
    slave.ApplySetup(s);
    clock.advanceFrames(10, 60);
    EXPECT_EQ(slave.CurrentFrame(), master.CurrentFrame());
    HeadFaults stop;
    stop.clockStopped = true;
    master.SetFaults(stop);
    const int64_t stoppedAt = master.CurrentFrame();
    clock.advanceFrames(10, 60);
    EXPECT_EQ(master.CurrentFrame(), stoppedAt) << "a stopped clock makes no frames";
    EXPECT_EQ(slave.CurrentFrame(), stoppedAt) << "nor for its slaves";
}

// A data board's frame-pulse line beats a master head while it gives pulses; idle, the slaves go
// back to the master. Whatever the source, a slave's count goes on from the frame it had (the
// Record page arms the data owner while the other camera still runs free), a new run of the board
// goes on from the pulses already given, and a count taken for an earlier time changes nothing.
TEST_F(HeadFixture, SlavesCountTheBoardsPulsesWhileItGivesThemAndNeverJump)
{
    cableBoard();
    CameraHead master(config(1), clock, line, bus);
    CameraHead first(config(2), clock, line, bus);
    CameraHead second(config(3), clock, line, bus);
    clock.advanceFrames(100, 60);
    const int64_t ownAtSwitch = first.CurrentFrame();
    ASSERT_GT(ownAtSwitch, 0);
    for (CameraHead* head : {&first, &second}) {
        HeadSetup s = head->Setup();
        s.slave = true;
        s.rate = 25;  // its own rate counts for nothing
        head->ApplySetup(s);
    }
    EXPECT_EQ(first.CurrentFrame(), ownAtSwitch) << "no jump to the master's number";
    clock.advanceFrames(10, 60);
    EXPECT_EQ(first.CurrentFrame(), ownAtSwitch + 10) << "the master's clock while the line is idle";
    EXPECT_EQ(second.CurrentFrame(), ownAtSwitch + 10);

    running = true;
    const int64_t atRun = first.CurrentFrame();
    EXPECT_EQ(second.CurrentFrame(), atRun);
    clock.advanceFrames(10, 60);
    EXPECT_EQ(first.CurrentFrame(), atRun) << "a run that has not pulsed yet gives no frames";
    pulses = 40;
    EXPECT_EQ(first.CurrentFrame(), atRun + 40);
    EXPECT_EQ(second.CurrentFrame(), atRun + 40);
    pulses = 50;
    EXPECT_EQ(bus->SlaveSourceAt(&first, 0)->pulses, 40) << "a stale count";

    running = false;
    EXPECT_EQ(first.CurrentFrame(), atRun + 40) << "back to the master, from the frame it had";
    clock.advanceFrames(5, 60);
    EXPECT_EQ(first.CurrentFrame(), atRun + 45);
    running = true;
    pulses = 3;  // the board's next run
    EXPECT_EQ(first.CurrentFrame(), atRun + 45);
    pulses = 13;
    EXPECT_EQ(first.CurrentFrame(), atRun + 55);

    HeadSetup own = first.Setup();
    own.slave = false;
    first.ApplySetup(own);
    EXPECT_EQ(first.CurrentFrame(), atRun + 55) << "its own clock goes on from there too";
}

// A slave recording on the board's pulses takes a frame for each pulse and none besides: when the
// board stops pulsing before the recording is stopped (the card's end stops the board's clock
// first), it stands still rather than go on with the master's clock, so that its frames and the
// board's scans end together. Once stopped, it goes back to the master.
TEST_F(HeadFixture, ASlaveRecordingOnTheBoardsPulsesStandsStillWhenTheyStop)
{
    cableBoard();
    running = true;
    CameraHead master(config(1), clock, line, bus);
    CameraHead slave(config(2), clock, line, bus);
    HeadSetup s = setup(20, 5);
    s.slave = true;
    ASSERT_TRUE(slave.ApplySetup(s));
    ASSERT_TRUE(slave.Record());
    pulses = 30;
    const int64_t lastPulsed = slave.CurrentFrame();
    running = false;  // the board's clock stopped, then its frame pulses
    clock.advanceFrames(10, 60);
    EXPECT_EQ(slave.CurrentFrame(), lastPulsed) << "no frames without the board's pulses";
    ASSERT_TRUE(slave.StopRecord());
    const std::optional<HeadCapture> capture = slave.Capture(0);
    ASSERT_TRUE(capture);
    ASSERT_EQ(capture->frames, 20);
    EXPECT_EQ(capture->frameNumber(19), lastPulsed - 1) << "the last frame is the last pulse's";
    clock.advanceFrames(5, 60);
    EXPECT_EQ(slave.CurrentFrame(), lastPulsed + 5) << "stopped, the master's clock again";
}

// With no master head and no board pulsing, slaves count the card's heartbeat pulses one for one,
// and stand still while it gives none.
TEST_F(HeadFixture, SlavesWithoutAMasterCountTheCardsHeartbeat)
{
    std::atomic<int64_t> ticks{500};
    bus->SetOutsideTicks([&](int64_t) { return ticks.load(); }, [] { return false; });
    CameraHead head(config(1), clock, line, bus);
    HeadSetup s = head.Setup();
    s.slave = true;
    head.ApplySetup(s);
    const int64_t from = head.CurrentFrame();
    clock.advanceFrames(10, 60);
    EXPECT_EQ(head.CurrentFrame(), from) << "no heartbeat, no frames";
    ticks = 537;
    EXPECT_EQ(head.CurrentFrame(), from + 37);
}

// Heads changing their slave flags while others read their clocks never wait for each other.
TEST_F(HeadFixture, HeadsSwitchingSlaveModeWhileReadingNeverDeadlock)
{
    CameraHead a(config(1), clock, line, bus);
    CameraHead b(config(2), clock, line, bus);
    const auto toggle = [this](CameraHead& head, CameraHead& other) {
        for (int i = 0; i < 3000; ++i) {
            HeadSetup s = head.Setup();
            s.slave = !s.slave;
            head.ApplySetup(s);
            other.CurrentFrame();
            clock.advanceMs(1);
        }
    };
    std::thread one(toggle, std::ref(a), std::ref(b));
    std::thread two(toggle, std::ref(b), std::ref(a));
    one.join();
    two.join();
    SUCCEED();
}

TEST_F(HeadFixture, ADisconnectKeepsMemoryAndReadsAgainOnReconnect)
{
    CameraHead head(config(1), clock, line, bus);
    head.ApplySetup(setup(20, 0));
    head.Record();
    clock.advanceFrames(30, 1000);
    head.StopRecord();
    HeadFaults f;
    f.disconnectAtFrame = head.CurrentFrame() + 5;
    head.SetFaults(f);
    std::vector<uint8_t> frame(1280 * 1024);
    EXPECT_TRUE(head.ReadFrame(0, 0, frame.data()));
    clock.advanceFrames(5, 1000);
    HeadStatus st;
    EXPECT_FALSE(head.ReadStatus(st));
    EXPECT_FALSE(head.ReadFrame(0, 0, frame.data()));
    EXPECT_FALSE(head.Record());
    head.Reconnect();
    ASSERT_TRUE(head.ReadFrame(0, 19, frame.data()));
    EXPECT_EQ(head.Capture(0)->frames, 20);
}

TEST(CameraSwitches, EachFaultReachesTheCallerAsItsResult)
{
    struct Case {
        const char* name;
        HeadFaults faults;
        int connect, initialize;
        QStringList texts;
    };
    HeadFaults absent, busy, initFails;
    absent.absent = true;
    busy.busy = true;
    initFails.initializeFails = true;
    const Case cases[] = {
        {"absent", absent, 2, -1, {}},
        {"busy", busy, 1, -1, {}},
        {"set-up fails", initFails, 0, 2, {"Unable to initialize the camera"}},
    };
    for (const Case& c : cases) {
        TestRig rig(QStringLiteral("board"));
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped(rec);
        MessageLog log;
        rig.bench->Head(2, 0)->SetFaults(c.faults);
        auto camera = rig.CreateEmulatedCamera(2, 0);
        EXPECT_EQ(camera->Connect(log.sink.sink()), c.connect) << c.name;
        if (c.initialize >= 0) {
            EXPECT_EQ(camera->Initialize(0), c.initialize) << c.name;
        }
        EXPECT_EQ(rec.texts(), c.texts) << c.name;
    }
}

TEST(CameraSwitches, RefusedModeTimedOutPollDroppedFrame)
{
    TestRig rig(QStringLiteral("board"));
    MessageLog log;
    auto camera = rig.CreateEmulatedCamera(2, 0);
    auto* emulated = static_cast<CEmulatedCamera*>(camera.get());
    ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
    ASSERT_EQ(camera->Initialize(0), 0);
    ASSERT_EQ(camera->SetMode(kModeLive, 0, 0, 0), 0);
    HeadFaults f;
    f.refuseMode = kModePlayback;
    emulated->head().SetFaults(f);
    EXPECT_EQ(camera->SetMode(kModePlayback, 0, 0, 0), 2);

    rig.manual.advanceFrames(10, 60);
    int size = 0;
    camera->GetLiveFrame(&size, nullptr);
    std::vector<uint8_t> live(static_cast<size_t>(size));
    f = {};
    f.droppedFrame = emulated->head().CurrentFrame() - 1;
    emulated->head().SetFaults(f);
    EXPECT_EQ(camera->GetLiveFrame(&size, live.data()), 2) << "the dropped frame never arrives";
    int ready = -1;
    CameraSync& sync = rig.rig.boardSync();
    EXPECT_EQ(CEmulatedCamera::IsFrameReady(&sync, 1, 0, camera.get(), &ready), 1);
    rig.manual.advanceFrames(1, 60);
    EXPECT_EQ(camera->GetLiveFrame(&size, live.data()), 0) << "the next one does";

    f = {};
    f.pollTimeout = true;
    emulated->head().SetFaults(f);
    int state = -1;
    EXPECT_EQ(CEmulatedCamera::PollState(&sync, 1, camera.get(), &state), 0);
    int mode = 0;
    EXPECT_EQ(camera->GetMode(&mode), 2);
}

TEST(CameraSwitches, ArmingThatCannotHappenIsRefused)
{
    // Every buffer held: arming answers a failure instead of pretending to record.
    TestRig rig(QStringLiteral("board"));
    MessageLog log;
    auto camera = rig.CreateEmulatedCamera(2, 0);
    ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
    ASSERT_EQ(camera->Initialize(0), 0);
    camera->SetImageSize(128, 4);
    camera->SetMaxFrames(10);
    for (int i = 0; i < kMaxCaptures; ++i) {
        ASSERT_EQ(camera->SetMode(kModeRecord, 0, 0, 0), 0) << i;
        rig.manual.advanceFrames(20, 60);
        camera->StopRecord();
    }
    int count = 0;
    ASSERT_EQ(camera->GetRecordedBufferCount(&count), 0);
    EXPECT_LT(count, 0) << "all buffers held reads negative";
    EXPECT_EQ(camera->SetMode(kModeRecord, 0, 0, 0), 2);
    ASSERT_EQ(camera->ClearLastBuffer(), 0);
    camera->GetRecordedBufferCount(&count);
    EXPECT_EQ(count, kMaxCaptures);
}
