#include "externaldata/timing/TimeCardController.h"

#include "emulators/timecard/EmuCard.h"
#include "platform/framework/RecordingPrompt.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace timing;

TEST(TimingMath, StrobeTimeCarriesMicrosecondsIntoSeconds)
{
    struct Case {
        CardBinaryTime trigger;
        int postMs;
        CardBinaryTime strobe;
    } cases[] = {
        {{10, 999500}, 1500, {12, 499500}},
        {{10, 999500}, 600, {11, 599500}},
        {{10, 0}, 1000, {11, 0}},
        {{10, 500}, 999, {10, 999500}},  // exactly 999999 - u still fits
        {{10, 1}, 999, {10, 999001}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strobeTime(c.trigger, c.postMs), c.strobe) << c.trigger.microseconds << " + " << c.postMs;
}

TEST(TimingMath, FrameCountCountsBothEnds)
{
    EXPECT_EQ(frameCount({100, 0}, {102, 0}, 1000.0), 2001);
    EXPECT_EQ(frameCount({100, 999999}, {101, 1}, 1000000.0), 3);
    EXPECT_EQ(frameCount({100, 0}, {100, 0}, 500.0), 1);
}

TEST(TimingMath, HeartbeatDividersAreWholeAndFitTheCard)
{
    struct Case {
        int rate;
        bool made;
        int first, second;
    } cases[] = {
        {500, true, 4000, 5},
        {1000, true, 2000, 5},
        {3, false, 0, 0},
        {20, false, 0, 0},  // 100 000 does not fit the card's 16 bits
        {31, false, 0, 0},
        {32, true, 62500, 5},
        {625000, true, 4, 4},  // not whole for 5
        {0, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto d = heartbeatDividers(c.rate);
        ASSERT_EQ(d.has_value(), c.made) << c.rate;
        if (d) {
            EXPECT_EQ(d->first, c.first) << c.rate;
            EXPECT_EQ(d->second, c.second) << c.rate;
            EXPECT_FLOAT_EQ(heartbeatRate(d->first, d->second), float(c.rate));
        }
    }
}

TEST(TimingMath, RateSupportWalksTheCardFrequencies)
{
    ASSERT_EQ(cardFrequencies().size(), 49u);
    EXPECT_EQ(cardFrequencies().front(), 32);
    EXPECT_EQ(cardFrequencies().back(), 625000);
    struct Case {
        int rate, limit;
        bool supported;
    } cases[] = {{3, 625000, false}, {20, 40, true}, {1000, 500, false}, {1000, 1000, true}, {7, 625000, false},
                 {0, 625000, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isRateSupported(c.rate, c.limit), c.supported) << c.rate << " up to " << c.limit;
}

TEST(TimingMath, ModeIndexOfWhatTheCardReports)
{
    struct Case {
        int mode;
        char format, modulation;
        int previous, index;
    } cases[] = {
        {0, 'B', 'D', 6, 0}, {0, 'B', 'M', 6, 1}, {0, 'A', 'D', 6, 2}, {0, 'A', 'M', 6, 3}, {0, 'I', 'D', 6, 7},
        {0, 'N', 'M', 6, 8}, {0, 'C', 'M', 5, 5},  // an unknown format keeps the index
        {2, 0, 0, 0, 5},     {6, 0, 0, 0, 4},      {1, 0, 0, 0, 6},     {9, 0, 0, 0, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modeIndexFor(c.mode, c.format, c.modulation, c.previous), c.index) << c.mode << c.format;
    for (int i = 0; i < kModeCount; ++i)
        EXPECT_EQ(modeIndexFor(kTimeSyncModes[i].cardMode, kTimeSyncModes[i].format, kTimeSyncModes[i].modulation, -1), i);
}

TEST(TimingMath, CardTimeTextAndWallClockSeconds)
{
    EXPECT_EQ(FormatCardTime(1000000000, 42), QStringLiteral("09/09/2001  01:46:40.000042"));
    // The wall-clock fields as UTC, whatever the zone (a half-hour zone lost its half hour before).
    EXPECT_EQ(cardSecondsFor(2001, 9, 9, 1, 46, 40), 1000000000);
}

class ControllerTest : public ::testing::Test {
protected:
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    static constexpr int64_t kStartUs = 1000000000LL * 1000000;
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped {rec};
    std::unique_ptr<CTimeCardController> ctl;
    std::vector<std::pair<int, int>> messages;

    void SetUp() override
    {
        card.reset();
        card.useVirtualClock(kStartUs);
        ctl = std::make_unique<CTimeCardController>();
        // As the page does: every posted message is noted, interrupts go back to the controller.
        QObject::connect(
            ctl.get(), &CTimeCardController::posted, ctl.get(),
            [this](int message, int, int bits) {
                messages.emplace_back(message, bits);
                if (message == WM_TIMESYNC_INTERRUPT)
                    ctl->OnTimeSyncInterrupt(bits);
            },
            Qt::QueuedConnection);
        ASSERT_EQ(ctl->StartCard(), 1);
    }
    void TearDown() override
    {
        ctl.reset();
        card.reset();
    }
    void poll()
    {
        ctl->PollInterrupts();
        // Messages posted while the posted ones are handled come in the next pass.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    static int64_t us(const CardBinaryTime& t) { return int64_t(t.seconds) * 1000000 + t.microseconds; }
    // Armed as the page arms a recording: a 1000 Hz heartbeat, the trigger on the first edge.
    void armAt1000Hz(int postTriggerMs)
    {
        const auto d = heartbeatDividers(1000);
        ctl->SetHeartbeat(d->first, d->second);
        ctl->setPostTriggerTime(postTriggerMs);
        ctl->setTriggerEdge(1);
        ctl->Start();
        ctl->HeartbeatOn();
    }
};

TEST_F(ControllerTest, SynchronisedRecordingCapturesStartTriggerAndEnd)
{
    armAt1000Hz(2000);
    EXPECT_TRUE(ctl->pollTimerRunning());
    EXPECT_DOUBLE_EQ(card.heartbeatHz(), 1000.0);

    card.advance(250000);
    card.injectEdge(true);  // the camera starts recording
    poll();
    EXPECT_EQ(ctl->acquisitionState(), 1);
    card.advance(700000);
    card.injectEdge(true);  // the trigger
    poll();
    EXPECT_EQ(ctl->acquisitionState(), 4);
    card.advance(1999999);
    poll();
    EXPECT_TRUE(ctl->isArmed()) << "the strobe is not reached yet";
    // The pulses the slave cameras get from trigger to strobe, while the heartbeat still runs.
    const int64_t pulses = card.heartbeatPulses(kStartUs + 950000, kStartUs + 2950000);
    card.advance(1);
    poll();

    CardBinaryTime start, trigger, end;
    ctl->GetStartEventTime(start.seconds, start.microseconds);
    ctl->GetTriggerEventTime(trigger.seconds, trigger.microseconds);
    ctl->GetEndEventTime(end.seconds, end.microseconds);
    EXPECT_EQ(us(start), kStartUs + 250000);
    EXPECT_EQ(us(trigger), kStartUs + 950000);
    EXPECT_EQ(us(end), kStartUs + 2950000);
    EXPECT_EQ(ctl->GetFrameCount(), 2001);
    EXPECT_EQ(pulses, 2001);
    EXPECT_EQ(card.heartbeatHz(), 0.0) << "the heartbeat stops at the end";
    EXPECT_FALSE(ctl->isArmed());
    EXPECT_FALSE(ctl->pollTimerRunning());
    const std::vector<std::pair<int, int>> order {{WM_TIMESYNC_INTERRUPT, 2},
                                                  {WM_TIMESYNC_INTERRUPT, 1},
                                                  {WM_TIMESYNC_TRIGGER, 0},
                                                  {WM_TIMESYNC_INTERRUPT, 4},
                                                  {WM_TIMESYNC_EVENT_TIME, 0}};
    EXPECT_EQ(messages, order);
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(ControllerTest, RearmedTriggerComesOnTheEventInput)
{
    ctl->setPostTriggerTime(100);
    ctl->Start();
    ctl->HeartbeatOn();
    ctl->ArmTrigger();
    card.advance(1000);
    card.injectEdge(true);
    poll();
    EXPECT_EQ(ctl->acquisitionState(), 4) << "the event input was the trigger";
    card.advance(100000);
    poll();
    EXPECT_FALSE(ctl->isArmed());
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[1].first, WM_TIMESYNC_TRIGGER);
}

// A busy host: the camera's start was read from the card but not handled yet when the trigger is
// armed. The arm clears it as it clears what the card still held: the next edge is the trigger.
TEST_F(ControllerTest, AStartStillOnItsWayWhenTheTriggerIsArmedIsNotTheTrigger)
{
    ctl->setPostTriggerTime(100);
    ctl->Start();
    ctl->HeartbeatOn();
    card.advance(1000);
    card.injectEdge(true);  // the camera starts recording
    ctl->PollInterrupts();  // read and posted, not handled yet
    ctl->ArmTrigger();
    poll();
    EXPECT_EQ(ctl->acquisitionState(), 2) << "the start is no trigger";
    card.advance(300000);
    const int64_t pressedAt = card.cardTimeUs();
    card.injectEdge(true);
    poll();
    EXPECT_EQ(ctl->acquisitionState(), 4);
    card.advance(100000);
    poll();
    ASSERT_FALSE(ctl->isArmed());
    CardBinaryTime trigger, end;
    ctl->GetTriggerEventTime(trigger.seconds, trigger.microseconds);
    ctl->GetEndEventTime(end.seconds, end.microseconds);
    EXPECT_EQ(us(trigger), pressedAt);
    EXPECT_EQ(us(end), pressedAt + 100000);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::make_pair(int(WM_TIMESYNC_TRIGGER), 0)), 1);
    EXPECT_TRUE(rec.calls().empty());
}

// Stop now: a trigger that never comes no longer holds the recording. The card's time compare ends
// it 100 ms after the stop, which counts as the trigger; a trigger already in keeps its time, and
// its own end when that is sooner.
TEST_F(ControllerTest, StopNowEndsAtTheCardsArmedTimeWithOrWithoutATrigger)
{
    struct Case {
        const char* what;
        int postTriggerMs;
        bool triggered;
        int64_t endAfterStopUs;
    } cases[] = {
        {"no trigger", 2000, false, 100000},
        {"a trigger with a long post-trigger time", 2000, true, 100000},
        {"a trigger whose end is sooner", 50, true, 30000},
    };
    for (const Case& c : cases) {
        messages.clear();
        ctl->setPostTriggerTime(c.postTriggerMs);
        ctl->Start();
        ctl->HeartbeatOn();
        ctl->ArmTrigger();
        card.advance(1000);
        if (c.triggered) {
            card.pulseEventInput();
            poll();
            ASSERT_EQ(ctl->acquisitionState(), 4) << c.what;
        }
        card.advance(20000);
        const int64_t stoppedAt = card.cardTimeUs();
        ctl->setPostTriggerTime(100);
        ctl->StopNow();
        EXPECT_EQ(ctl->acquisitionState(), 4) << c.what;
        card.advance(c.endAfterStopUs - 1);
        poll();
        EXPECT_TRUE(ctl->isArmed()) << c.what << ": not before the armed time";
        card.advance(1);
        poll();
        ASSERT_FALSE(ctl->isArmed()) << c.what;
        EXPECT_FALSE(ctl->pollTimerRunning()) << c.what;
        CardBinaryTime trigger, end;
        ctl->GetTriggerEventTime(trigger.seconds, trigger.microseconds);
        ctl->GetEndEventTime(end.seconds, end.microseconds);
        EXPECT_EQ(us(end), stoppedAt + c.endAfterStopUs) << c.what;
        EXPECT_EQ(us(trigger), c.triggered ? stoppedAt - 20000 : stoppedAt) << c.what;
        EXPECT_EQ(ctl->triggerSeen(), c.triggered) << c.what;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), std::make_pair(int(WM_TIMESYNC_TRIGGER), 0)),
                  c.triggered ? 1 : 0)
            << c.what;
        EXPECT_EQ(messages.back().first, WM_TIMESYNC_EVENT_TIME) << c.what;
    }
    ctl->StopNow();
    EXPECT_FALSE(ctl->pollTimerRunning()) << "nothing to stop once ended";
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(ControllerTest, AllThreeBitsAtOnceRunTriggerStartEndInOrder)
{
    ctl->Start();
    ctl->HeartbeatOn();
    ctl->OnTimeSyncInterrupt(0x07);
    QApplication::processEvents();
    // Trigger first, then the event input (a start, no re-arm), then the end.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, WM_TIMESYNC_TRIGGER);
    EXPECT_EQ(messages[1].first, WM_TIMESYNC_EVENT_TIME);
    EXPECT_EQ(ctl->acquisitionState(), 1) << "the start came after the trigger";
    EXPECT_FALSE(ctl->isArmed());
}

TEST_F(ControllerTest, InterruptsWhileDisarmedAreIgnored)
{
    ctl->Start();
    ctl->OnTimeSyncInterrupt(0x07);
    QApplication::processEvents();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ctl->acquisitionState(), 2);
}

TEST_F(ControllerTest, ModesAndTimeReachTheCard)
{
    for (int index = 0; index < kModeCount; ++index) {
        ctl->SetTimingMode(index);
        EXPECT_EQ(ctl->GetTimingMode(), index) << kTimeSyncModes[index].text;
        EXPECT_EQ(ctl->GetTimeSourceClass(), timeSourceClass(kTimeSyncModes[index].cardMode));
    }
    ASSERT_EQ(ctl->SetCardTime(2024, 2, 29, 13, 5, 7), 0);
    uint32_t s = 0, u = 0;
    ASSERT_EQ(ctl->ReadTime(s, u), 0);
    EXPECT_EQ(FormatCardTime(s, u).left(21), QStringLiteral("02/29/2024  13:05:07."));
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(ControllerTest, RefusedFormatIsReportedAndDoesNotCountAsAStart)
{
    card.setNoAck(true);
    ctl->SetTimingMode(0);  // the time-code format is refused
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("Error setting format"));
    EXPECT_EQ(rec.calls()[0].caption, QStringLiteral("Format"));
    EXPECT_EQ(ctl->TakeStartedFlag(), 1) << "from the card's start";
    ctl->SetTimingMode(1);
    EXPECT_EQ(ctl->TakeStartedFlag(), 0);
}

TEST_F(ControllerTest, MissingCardIsReported)
{
    card.setPresentCards({});
    EXPECT_EQ(ctl->StartCard(), 0);
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("Unable to launch the Time Sync Device Driver.  Press OK to continue."));
    EXPECT_EQ(rec.calls()[0].caption, QStringLiteral("Tavro"));
}

TEST_F(ControllerTest, SilentReceiverNeverHoldsTheWindow)
{
    card.setReplyFault(zq::emu::ReplyFault::Silent);
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    ctl->GetPosition([&](int ok) { answered = ok != 0; });
    EXPECT_LT(clock.elapsed(), 100);
    // The window's own command cancels the ask and goes through at once.
    uint32_t s = 0, u = 0;
    EXPECT_EQ(ctl->ReadTime(s, u), 0);
    ctl->SetTimingMode(6);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(ctl->GetTimingMode(), 6);
    QApplication::processEvents();
    EXPECT_FALSE(answered);
    float lat = 0, lon = 0, alt = 0;
    ctl->GetCachedPosition(lat, lon, alt);
    EXPECT_EQ(lat, -1.0f);
}

TEST_F(ControllerTest, PositionArrivesOnTheWindowThread)
{
    int result = -1;
    ctl->GetPosition([&](int ok) { result = ok; });
    QElapsedTimer clock;
    clock.start();
    while (result < 0 && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(result, 1);
    float lat = 0, lon = 0, alt = 0;
    ctl->GetCachedPosition(lat, lon, alt);
    EXPECT_NEAR(lat, 40.0, 1e-3);
    EXPECT_NEAR(lon, -107.0, 1e-3);
    EXPECT_NEAR(alt, 1609.0, 1e-3);
}

// The window's commands go first, but the receiver work they cut short, running or queued, is
// asked again and answers once; only the work of an owner that drops it never answers.
TEST_F(ControllerTest, ReceiverWorkCutShortIsAskedAgainUnlessItsOwnerDropsIt)
{
    const auto waitUntil = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // A read that holds the worker the first time until something cuts it short.
    struct Holding {
        std::atomic<int> runs {0};
        std::atomic<bool> held {false};
        int operator()()
        {
            if (runs++ > 0)
                return 7;
            held = true;
            while (!zq::cancelled())
                std::this_thread::yield();
            return -1;
        }
    };
    const auto hold = [](Holding& h) { return [&h] { return h(); }; };

    Holding first;
    std::vector<int> answers;
    ctl->onCardLater(hold(first), [&](int r) { answers.push_back(r); });
    int position = -1;
    ctl->GetPosition([&](int ok) { position = ok; });  // queued behind the held read
    ASSERT_TRUE(waitUntil([&] { return first.held.load(); }));
    ctl->SetTimingMode(6);
    EXPECT_EQ(ctl->GetTimingMode(), 6);
    ASSERT_TRUE(waitUntil([&] { return position >= 0 && !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<int> {7});
    EXPECT_GE(first.runs, 2);  // asked again; a later command may cut the new ask short too
    EXPECT_EQ(position, 1);
    float lat = 0, lon = 0, alt = 0;
    ctl->GetCachedPosition(lat, lon, alt);
    EXPECT_NEAR(lat, 40.0, 1e-3);

    // A dialog closed unanswered drops its own read; the page's position still comes.
    Holding dialogs;
    int dialogAnswers = 0;
    {
        QObject dialog;
        ctl->onCardLater(hold(dialogs), [&](int) { ++dialogAnswers; }, &dialog);
        position = -1;
        ctl->GetPosition([&](int ok) { position = ok; });
        ASSERT_TRUE(waitUntil([&] { return dialogs.held.load(); }));
        ctl->cancelCardWork(&dialog);
    }
    ASSERT_TRUE(waitUntil([&] { return position >= 0; }));
    EXPECT_EQ(position, 1);
    QApplication::processEvents();
    EXPECT_EQ(dialogAnswers, 0);
    EXPECT_EQ(dialogs.runs, 1);
}

TEST_F(ControllerTest, AcquisitionErrorsAreReportedOnceAfterTheHandler)
{
    ctl->Start();
    ctl->HeartbeatOn();
    zqStopPCI();  // every card access fails from here on
    ctl->OnTimeSyncInterrupt(0x05);
    EXPECT_TRUE(rec.calls().empty()) << "no box inside the handler";
    EXPECT_FALSE(ctl->isArmed()) << "the sequence went on to its end";
    QApplication::processEvents();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("Error Reading Event Time"));
}

// The card ends the acquisition when its clock reaches the strobe time: an end time that cannot be
// read is that time, not the end an earlier acquisition left behind, and the frames are counted
// from it. The failed read is still said.
TEST_F(ControllerTest, AnEndTimeThatCannotBeReadIsTheStrobeTime)
{
    armAt1000Hz(2000);
    ctl->ArmTrigger();
    card.advance(950000);
    card.injectEdge(true);  // the trigger
    poll();
    ASSERT_EQ(ctl->acquisitionState(), 4);
    card.advance(2000000);
    zqStopPCI();  // the end's time can no longer be read
    ctl->OnTimeSyncInterrupt(0x04);
    EXPECT_FALSE(ctl->isArmed());
    CardBinaryTime end;
    ctl->GetEndEventTime(end.seconds, end.microseconds);
    EXPECT_EQ(us(end), kStartUs + 2950000);
    EXPECT_EQ(ctl->GetFrameCount(), 2001);
    QApplication::processEvents();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("Error Reading Event Time"));
}
