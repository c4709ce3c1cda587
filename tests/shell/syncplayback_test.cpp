// Synced videos in the main frame: transport commands carried to the other synced views, the
// realignment, the one timer that steps them all, its adaptive period and the achieved-rate meter.
#include "PlaybackFakes.h"

#include "platform/framework/RecordingPrompt.h"
#include "platform/time/Clock.h"
#include "shell/MainFrm.h"
#include "shell/SyncPlayback.h"

#include <gtest/gtest.h>

namespace {

struct FakePlayPanel : PlayPanelLink {
    int ratio = 1;
    double desired = 25.0;
    double shownRate = -1.0;
    int shownSkip = -1;
    std::optional<double> percent;

    int playbackRatioField() const override { return ratio; }
    double desiredRate() const override { return desired; }
    void SetAvgPlaybackRate(double rate, int skip) override
    {
        shownRate = rate;
        shownSkip = skip;
    }
    void SetPercentRecordedRate(double value) override { percent = value; }
};

class SyncPlaybackTest : public ::testing::Test {
protected:
    SyncPlaybackTest()
    {
        frame.show();
        sync().setClock(clock);
        frame.playPanelSource() = [this] { return &panel; };
        clock.advanceMs(1000);
    }
    ~SyncPlaybackTest() override { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    CSyncPlayback& sync() { return frame.syncPlayback(); }
    // Each new view opens on top of the others.
    FakeVideoView& video(const std::string& name)
    {
        auto* v = new FakeVideoView(name);
        v->log = &log;
        addChild(frame, v);
        return *v;
    }
    void tickAfter(double ms)
    {
        clock.advanceMs(ms);
        ASSERT_TRUE(frame.OnTimer(CSyncPlayback::IDT_SYNC_PLAYBACK));
    }
    void restartAt25(FakeVideoView& v)
    {
        panel.desired = 25;
        frame.DispatchPlayCommand(&v, CSyncPlayback::kResetRateMeter);
        frame.DispatchPlayCommand(&v, CSyncPlayback::kPlay);
    }

    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    ManualClock clock;
    FakePlayPanel panel;
    std::vector<std::string> log;
    CMainFrame frame{nullptr};
};

} // namespace

TEST_F(SyncPlaybackTest, StepCommandGoesRoundTheOtherSyncedViewsThenRealignsToTheSmallestOffset)
{
    FakeVideoView& a = video("A").sync(50, 46);  // 4 before its reference
    FakeVideoView& b = video("B").sync(20, 30);  // the caller, already stepped: 10 past
    FakeVideoView& c = video("C");               // not synced
    c.current = 5;
    FakeVideoView& d = video("D").sync(0, 12);
    ASSERT_EQ(frame.childFrames().size(), 4);
    ASSERT_EQ(CChildWalk::videoView(frame.childFrames().front()), &d);  // z-order: D C B A
    frame.childWalk().setCursor(frame.childFrames().front());

    frame.DispatchPlayCommand(&b, CSyncPlayback::kStepForward);

    // After the caller's window: A, then round to D; C is skipped, B did its own step.
    EXPECT_EQ(log, (std::vector<std::string>{"A:2005", "D:2005"}));
    // A is now 3 before its reference, the smallest offset: everyone goes there, D to frame 0.
    EXPECT_EQ(a.current, 47);
    EXPECT_EQ(b.current, 17);
    EXPECT_EQ(d.current, 0);
    EXPECT_EQ(c.current, 5);
    EXPECT_EQ(frame.childWalk().cursor(), nullptr);
}

TEST_F(SyncPlaybackTest, SyncOffsetIsTheSmallestMagnitudeAndTheTopViewWinsATie)
{
    EXPECT_EQ(frame.GetSyncOffset(), CSyncPlayback::kNoOffset);
    FakeVideoView& a = video("A").sync(10, 7);   // -3
    video("B");                                   // not synced, at 0
    video("C").sync(10, 13);                      // +3, on top of A
    EXPECT_EQ(frame.GetSyncOffset(), 3);
    a.current = 8;
    EXPECT_EQ(frame.GetSyncOffset(), -2);
}

TEST_F(SyncPlaybackTest, SeekLoopAndRatioFollowTheCaller)
{
    FakeVideoView& a = video("A").sync(50, 0);
    FakeVideoView& b = video("B").sync(20, 27);
    FakeVideoView& c = video("C");
    FakeVideoView& d = video("D").sync(0, 0);
    d.count = 5;

    frame.DispatchPlayCommand(&b, CSyncPlayback::kSeek);
    EXPECT_EQ(a.current, 57);
    EXPECT_EQ(d.current, 4);  // limited to its last frame
    EXPECT_EQ(c.current, 0);

    frame.DispatchPlayCommand(&b, CSyncPlayback::kLoop);
    EXPECT_TRUE(b.looping);
    EXPECT_TRUE(a.looping);
    EXPECT_TRUE(d.looping);
    EXPECT_FALSE(c.looping);
    frame.DispatchPlayCommand(&b, CSyncPlayback::kLoop);
    EXPECT_FALSE(b.looping);
    EXPECT_FALSE(a.looping);

    panel.ratio = 3;
    frame.DispatchPlayCommand(&b, CSyncPlayback::kApplyRatio);
    EXPECT_EQ(b.skipFrames, 2);
    EXPECT_EQ(a.skipFrames, 2);
    EXPECT_EQ(d.skipFrames, 2);
    EXPECT_EQ(c.skipFrames, 0);

    frame.DispatchPlayCommand(&b, CSyncPlayback::kSync);
    EXPECT_EQ(a.current, 57);
    EXPECT_TRUE(log.empty());
}

TEST_F(SyncPlaybackTest, PlayStartsEverySyncedViewAtTheCallersRateAndStopRealignsAll)
{
    FakeVideoView& a = video("A").sync(0, 10);
    FakeVideoView& c = video("C");
    c.playing = true;  // playing on its own
    c.rate = 30;
    FakeVideoView& b = video("B").sync(0, 12);
    b.rate = 50;

    frame.DispatchPlayCommand(&b, CSyncPlayback::kPlayReverse);
    EXPECT_TRUE(a.playing && a.reverse);
    EXPECT_TRUE(b.playing && b.reverse);
    EXPECT_EQ(a.rate, 50);
    EXPECT_EQ(c.rate, 30);
    EXPECT_TRUE(sync().isRunning());
    EXPECT_EQ(sync().timerPeriod_ms(), 20);

    b.current = 15;
    c.playing = true;
    frame.DispatchPlayCommand(&b, CSyncPlayback::kStop);
    EXPECT_FALSE(sync().isRunning());
    EXPECT_FALSE(a.playing || b.playing || c.playing);  // every video view stops
    EXPECT_EQ(a.current, 10);
    EXPECT_EQ(b.current, 10);

    b.rate = 25;
    frame.DispatchPlayCommand(&b, CSyncPlayback::kPlay);
    EXPECT_TRUE(a.playing && !a.reverse);
    EXPECT_EQ(sync().timerPeriod_ms(), 40);
    b.rate = 400;
    frame.DispatchPlayCommand(&b, CSyncPlayback::kPlay);
    EXPECT_EQ(sync().timerPeriod_ms(), 10);
}

TEST_F(SyncPlaybackTest, TimerPeriodFollowsTheTickIntervalButNeverDropsBelowTenMs)
{
    FakeVideoView& v = video("A").sync(0, 0);
    restartAt25(v);
    EXPECT_EQ(sync().timerPeriod_ms(), 40);

    tickAfter(40);  // the first tick of a run has nothing to measure: half the nominal period
    EXPECT_EQ(sync().period_ms(), 20);
    EXPECT_EQ(sync().timerPeriod_ms(), 20);
    tickAfter(5);  // early: capped at the nominal period
    EXPECT_EQ(sync().period_ms(), 40);
    tickAfter(50);  // late by 10: 40 + 0.6 x (40 - 50)
    EXPECT_DOUBLE_EQ(sync().period_ms(), 34);
    EXPECT_EQ(sync().timerPeriod_ms(), 34);
    EXPECT_EQ(v.current, 3);

    panel.desired = 200;
    frame.ResetRateMeter();
    for (int i = 0; i < 3; ++i)
        tickAfter(5);
    EXPECT_LE(sync().period_ms(), 5);
    EXPECT_EQ(sync().timerPeriod_ms(), 10);
}

TEST_F(SyncPlaybackTest, FirstTickAfterAPauseNeitherRecordsThePauseNorRushesTheTimer)
{
    FakeVideoView& v = video("A").sync(0, 0);
    restartAt25(v);
    for (int i = 0; i < 4; ++i)
        tickAfter(40);
    EXPECT_DOUBLE_EQ(sync().averageRate(), 25);
    frame.DispatchPlayCommand(&v, CSyncPlayback::kStop);

    clock.advanceMs(5000);
    frame.DispatchPlayCommand(&v, CSyncPlayback::kPlay);
    tickAfter(40);
    for (int i = 0; i < sync().ringLength(); ++i)
        EXPECT_TRUE(sync().ring()[size_t(i)] == -1.0 || sync().ring()[size_t(i)] == 40.0) << i;  // ms apart
    EXPECT_EQ(sync().timerPeriod_ms(), 20);
    tickAfter(40);
    EXPECT_DOUBLE_EQ(sync().averageRate(), 25);
}

TEST_F(SyncPlaybackTest, AchievedRateAndShareOfTheRecordedRate)
{
    FakeVideoView& v = video("A").sync(0, 0);
    panel.ratio = 2;
    restartAt25(v);
    tickAfter(40);
    EXPECT_FALSE(panel.percent);  // nothing measured yet

    struct Case {
        int recorded;
        double percent;  // 0 shows "N/A"
    };
    for (const Case& c : {Case{50, 100.0}, Case{30, 166.66}, Case{0, 0.0}, Case{-1, 0.0}}) {
        v.recorded = c.recorded;
        panel.percent.reset();
        tickAfter(40);
        EXPECT_DOUBLE_EQ(panel.shownRate, 25) << c.recorded;
        EXPECT_EQ(panel.shownSkip, 1);
        ASSERT_TRUE(panel.percent) << c.recorded;
        EXPECT_DOUBLE_EQ(*panel.percent, c.percent) << c.recorded;
    }

    // The rate covers the measured entries only, as frames over the time they took (not the mean
    // of 25, 25, 25, 25 and 50, which reads 30); a tick at the same instant measures nothing.
    tickAfter(20);
    EXPECT_DOUBLE_EQ(sync().averageRate(), 5 * 1000.0 / (4 * 40 + 20));
    tickAfter(0);
    EXPECT_DOUBLE_EQ(sync().averageRate(), 5 * 1000.0 / (4 * 40 + 20));
}

TEST_F(SyncPlaybackTest, RateMeterRingLengthIsTwiceTheWantedRateWithinOneToFifty)
{
    struct Case {
        double desired;
        double wanted;
        int length;
    };
    for (const Case& c : {Case{0.3, 0.3, 1}, Case{12.5, 12.5, 25}, Case{30, 30, 50}, Case{1000, 1000, 50},
                          Case{0, 1000, 50}}) {
        panel.desired = c.desired;
        frame.ResetRateMeter();
        EXPECT_EQ(sync().wantedRate(), c.wanted) << c.desired;
        EXPECT_EQ(sync().ringLength(), c.length) << c.desired;
        for (int i = 0; i < c.length; ++i)
            EXPECT_EQ(sync().ring()[size_t(i)], -1.0);
    }
}

TEST_F(SyncPlaybackTest, TickStepsBySkipAndStopsAtTheEndOrTheSegmentsFirstFrame)
{
    FakeVideoView& a = video("A").sync(0, 10);
    FakeVideoView& b = video("B").sync(0, 10);
    b.end = 15;
    panel.ratio = 2;
    restartAt25(a);
    tickAfter(40);
    tickAfter(40);
    EXPECT_EQ(a.current, 14);
    EXPECT_EQ(b.current, 14);
    EXPECT_TRUE(sync().isRunning());
    tickAfter(40);  // B would pass its segment's last frame: it stops there, and so does everyone
    EXPECT_FALSE(sync().isRunning());
    EXPECT_EQ(b.current, 15);
    EXPECT_EQ(a.current, 15);
    EXPECT_FALSE(a.playing || b.playing);

    b.synced = false;
    a.start = 12;
    frame.DispatchPlayCommand(&a, CSyncPlayback::kPlayReverse);
    tickAfter(40);
    EXPECT_EQ(a.current, 13);
    tickAfter(40);
    EXPECT_FALSE(sync().isRunning());
    EXPECT_EQ(a.current, 12);
    EXPECT_EQ(b.current, 15);
}

TEST_F(SyncPlaybackTest, TheTimerEndsWhenNoViewIsLeftToStep)
{
    FakeVideoView& a = video("A").sync(0, 10);
    restartAt25(a);
    tickAfter(40);
    ASSERT_TRUE(sync().isRunning());
    a.synced = false;  // its Sync switched off while playing: nothing is synced any more
    tickAfter(40);
    EXPECT_FALSE(sync().isRunning());
    EXPECT_EQ(a.current, 11);
}

TEST_F(SyncPlaybackTest, LoopingGoesToTheEndOfTheCommonHistoryAndKeepsTheViewsAligned)
{
    // Forward: A ends first; B's segment starts 15 frames before its reference, A has 10 before its.
    FakeVideoView& a = video("A").sync(10, 98);
    FakeVideoView& b = video("B").sync(20, 108);
    b.count = 200;
    b.start = 5;
    a.looping = b.looping = true;
    restartAt25(a);
    tickAfter(40);
    EXPECT_EQ(a.current, 99);
    tickAfter(40);
    EXPECT_TRUE(sync().isRunning());
    EXPECT_EQ(a.current, 0);
    EXPECT_EQ(b.current, 10);
    tickAfter(40);
    EXPECT_EQ(a.current - a.reference, b.current - b.reference);

    // Reverse: back past frame 0 goes to the latest offset both can show.
    b.end = 150;
    a.current = 10;
    b.current = 20;
    frame.DispatchPlayCommand(&a, CSyncPlayback::kPlayReverse);
    tickAfter(40);
    tickAfter(40);
    EXPECT_EQ(a.current, 8);
    for (int i = 0; i < 9; ++i)
        tickAfter(40);
    EXPECT_TRUE(sync().isRunning());
    EXPECT_EQ(a.current, 99);
    EXPECT_EQ(b.current, 109);
}

TEST_F(SyncPlaybackTest, SyncAllOnZeroFrameSyncsOnlyViewsWhoseZeroFrameIsInTheVideo)
{
    FakeVideoView& inside = video("in").sync(0, 50);
    inside.zero = 30;
    FakeVideoView& atCount = video("end");
    atCount.zero = 100;
    FakeVideoView& before = video("none").sync(0, 5);
    before.zero = -1;
    FakeVideoView& past = video("past");
    past.zero = 101;
    restartAt25(inside);

    frame.SyncAllOnZeroFrame();
    EXPECT_FALSE(sync().isRunning());
    EXPECT_TRUE(inside.synced);
    EXPECT_EQ(inside.current, 30);
    EXPECT_EQ(inside.reference, 30);
    EXPECT_TRUE(atCount.synced);
    EXPECT_EQ(atCount.reference, 99);
    EXPECT_FALSE(before.synced);
    EXPECT_FALSE(past.synced);
}

TEST_F(SyncPlaybackTest, OtherTimerIdsAreNotTheFramesToHandle)
{
    EXPECT_FALSE(frame.OnTimer(1124));
    EXPECT_FALSE(sync().isRunning());
}
