// The interrupt library and the card's event model: the mask, the event signalled once per
// interrupt, a stop while the thread is blocked, and a synchronised recording's sequence of
// start, trigger and strobe as the timing controller drives it through the registers.
#include "CardFixture.h"

#include "emulators/timecard/ZqEvents.h"
#include "timecard/zq_int/zq_int.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zq::WaitResult;
// A signal that is due comes at once; the cap only bounds a failing run on a loaded machine.
constexpr int kSignalCap_ms = 10000;

class InterruptTest : public CardTest {
protected:
    void TearDown() override
    {
        zqStopInt();
        CardTest::TearDown();
    }
    void setControl(uint32_t v) { ASSERT_EQ(zqSetReg(0x10, &v), 0); }
    uint32_t get(int off)
    {
        uint32_t v = 0;
        zqGetReg(off, &v);
        return v;
    }
    void clearStatus(uint32_t bits) { ASSERT_EQ(zqSetReg(0x1C, &bits), 0); }
    // Started and blocked in the driver.
    uint32_t start()
    {
        const uint32_t ev = zqStartInt(0);
        // Blocked in the wait means the library has its registers in place: masks can be set.
        EXPECT_TRUE(card.waitForInterruptWaiter(60000));
        return ev;
    }
};

TEST_F(InterruptTest, MaskOnlyWhileRunning)
{
    uint32_t mask = 0x07, second = 9;
    EXPECT_EQ(zqSetInts(&mask, &second), -1);
    EXPECT_EQ(zqReqInts(&mask, &second), -1);
    EXPECT_TRUE(card.registerWrites().empty());

    ASSERT_NE(start(), 0u);
    ASSERT_EQ(zqSetInts(&mask, &second), 0);
    const auto writes = card.registerWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].offset, 0x18u);
    EXPECT_EQ(writes[1].offset, 0x1Cu);
    EXPECT_EQ(writes[0].value, 0x07u);
    EXPECT_EQ(writes[1].value, 0x07u);
    EXPECT_EQ(card.reg(0x18), 0x07u);
    uint32_t m = 0, s = 0;
    ASSERT_EQ(zqReqInts(&m, &s), 0);
    EXPECT_EQ(m, 0x07u);
    EXPECT_EQ(s, 9u);
}

TEST_F(InterruptTest, MissingCardReturnsToIdle)
{
    const uint32_t ev = zqStartInt(7);
    EXPECT_NE(ev, 0u);
    // The thread fails to open the card and cleans up: the event closes, the library is idle.
    EXPECT_EQ(zq::waitEvent(ev, 2000), WaitResult::Invalid);
    uint32_t mask = 1, second = 0;
    for (int i = 0; i < 200 && zqSetInts(&mask, &second) != -1; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(zqSetInts(&mask, &second), -1);
}

// The program ends without zqStopInt, the thread having ended on its own (no card) or still blocked
// in the driver: it exits as it asked, never through std::terminate.
TEST_F(InterruptTest, ProgramExitsWhateverBecameOfTheThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int number : {7, 0}) {
        EXPECT_EXIT(
            {
                const uint32_t ev = zqStartInt(number);
                if (number == 7)
                    zq::waitEvent(ev, kSignalCap_ms);  // the thread closes it as it ends
                else
                    card.waitForInterruptWaiter(60000);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << number;
    }
}

TEST_F(InterruptTest, OneSignalPerInterruptAndStopWhileBlocked)
{
    const uint32_t ev = start();
    uint32_t mask = 0x01, second = 0;
    ASSERT_EQ(zqSetInts(&mask, &second), 0);
    setControl(0x00);
    setControl(0x01);  // capture armed, rising edge, status bit 0
    EXPECT_EQ(zq::waitEvent(ev, 0), WaitResult::TimedOut);
    card.injectEdge(false);  // wrong edge: nothing
    EXPECT_EQ(zq::waitEvent(ev, 0), WaitResult::TimedOut);
    card.injectEdge(true);
    EXPECT_EQ(zq::waitEvent(ev, kSignalCap_ms), WaitResult::Signalled);
    card.injectEdge(true);  // one-shot until re-armed
    EXPECT_EQ(zq::waitEvent(ev, 0), WaitResult::TimedOut);
    clearStatus(0x01);
    setControl(0x00);
    setControl(0x01);
    card.injectEdge(true);
    EXPECT_EQ(zq::waitEvent(ev, kSignalCap_ms), WaitResult::Signalled);
    EXPECT_EQ(zq::waitEvent(ev, 0), WaitResult::TimedOut);

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(zqStopInt(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
    EXPECT_EQ(card.reg(0x18), 0u);
    EXPECT_EQ(card.mappedWindows(), 2);  // only the card library's own windows are left
    EXPECT_EQ(zqSetInts(&mask, &second), -1);
}

TEST_F(InterruptTest, SynchronisedRecordingSequence)
{
    ASSERT_EQ(zqSetHbt(1, 1999, 4), 0);  // 10 MHz / (2000 * 5) = 1000 Hz
    EXPECT_DOUBLE_EQ(card.heartbeatHz(), 1000.0);
    const uint32_t ev = start();
    uint32_t mask = 0x07, second = 0;
    ASSERT_EQ(zqSetInts(&mask, &second), 0);
    clearStatus(0x0F);

    // Arm: event input reports on bit 1, rising edge.
    setControl(0x00);
    setControl(0x0B);
    card.advance(250000);
    card.injectEdge(true);  // the start
    EXPECT_EQ(zq::waitEvent(ev, kSignalCap_ms), WaitResult::Signalled);
    EXPECT_EQ(get(0x1C), 0x02u);
    uint32_t startS = 0, startU = 0;
    ASSERT_EQ(zqReadEventTime(&startS, &startU), 0);
    clearStatus(0x0F);

    // After the start: trigger on bit 0, capture re-armed.
    setControl(0x09);
    setControl(0x08);
    setControl(0x09);
    card.advance(1750000);  // on a heartbeat pulse
    card.injectEdge(true);  // the trigger
    EXPECT_EQ(zq::waitEvent(ev, kSignalCap_ms), WaitResult::Signalled);
    EXPECT_EQ(get(0x1C), 0x01u);
    uint32_t trigS = 0, trigU = 0;
    ASSERT_EQ(zqReadEventTime(&trigS, &trigU), 0);
    clearStatus(0x01);

    // Strobe two seconds after the trigger ends the recording.
    setControl(0x0A);
    setControl(0x1A);
    uint32_t strobeU = trigU, strobeS = trigS + 2;
    ASSERT_EQ(zqSetReg(0x20, &strobeU), 0);
    ASSERT_EQ(zqSetReg(0x24, &strobeS), 0);
    card.advance(1999999);
    EXPECT_EQ(get(0x1C), 0x00u);
    card.advance(1);
    EXPECT_EQ(zq::waitEvent(ev, kSignalCap_ms), WaitResult::Signalled);
    EXPECT_EQ(get(0x1C), 0x04u);
    uint32_t endS = 0, endU = 0;
    ASSERT_EQ(zqReadEventTime(&endS, &endU), 0);

    const int64_t start = (CardTest::kStartUs + 250000);
    EXPECT_EQ(int64_t(startS) * 1000000 + startU, start);
    EXPECT_EQ(int64_t(trigS) * 1000000 + trigU, start + 1750000);
    EXPECT_EQ(int64_t(endS) * 1000000 + endU, start + 1750000 + 2000000);
    EXPECT_EQ(card.heartbeatPulses(int64_t(trigS) * 1000000 + trigU, int64_t(endS) * 1000000 + endU), 2001);
}

// The heartbeat's pulses counted over its runs, on the card's period grid from each switch-on:
// nothing while it is off, and a strobe that ends an acquisition ends the count at its time even
// before anyone touches the card, until the heartbeat is set again.
TEST_F(InterruptTest, HeartbeatTicksCountEveryRunAndStopAtTheStrobe)
{
    const int64_t s = CardTest::kStartUs;  // a whole second: on every period's grid
    const auto ticksNow = [&] { return card.heartbeatTicksAtHost(card.hostNowUs()); };
    EXPECT_EQ(ticksNow(), 0);
    ASSERT_EQ(zqSetHbt(1, 1999, 4), 0);  // 1000 Hz
    card.advance(100500);
    EXPECT_EQ(ticksNow(), 100);
    ASSERT_EQ(zqSetHbt(0, 64999, 64999), 0);
    card.advance(50000);
    EXPECT_EQ(ticksNow(), 100) << "none while off";
    EXPECT_EQ(card.heartbeatHz(), 0.0);

    ASSERT_EQ(zqSetHbt(1, 399, 4), 0);  // 5000 Hz from +150.5 ms
    setControl(0x1A);
    uint32_t strobeU = 160500, strobeS = uint32_t(s / 1000000);
    ASSERT_EQ(zqSetReg(0x20, &strobeU), 0);
    ASSERT_EQ(zqSetReg(0x24, &strobeS), 0);
    card.advance(5000);
    EXPECT_EQ(ticksNow(), 125);
    EXPECT_DOUBLE_EQ(card.heartbeatHz(), 5000.0);
    card.advance(100000);
    EXPECT_EQ(ticksNow(), 150) << "the strobe at +160.5 ms ended it";
    EXPECT_EQ(card.heartbeatHz(), 0.0);
    ASSERT_FALSE(card.latchedEvents().empty());
    EXPECT_EQ(card.latchedEvents().back().source, zq::emu::EmuCard::LatchedEvent::Strobe);

    // Each time asked afterwards answers what was given by then.
    const struct {
        int64_t atUs;
        int64_t ticks;
    } history[] = {{s - 1, 0}, {s + 1000, 1}, {s + 99999, 99}, {s + 120000, 100}, {s + 155500, 125}, {s + 999999, 150}};
    for (const auto& h : history)
        EXPECT_EQ(card.heartbeatTicksAtCard(h.atUs), h.ticks) << h.atUs - s;

    ASSERT_EQ(zqSetHbt(1, 1999, 4), 0);
    card.advance(3000);
    EXPECT_EQ(ticksNow(), 153) << "set again, it goes on from what it gave";
}

TEST_F(InterruptTest, ClockStopFreezesTheCard)
{
    card.stopClock(true);
    uint32_t s0, u0, s1, u1;
    uint8_t st;
    ASSERT_EQ(zqReadBinTime(&s0, &u0, &st), 0);
    card.advance(5000000);
    ASSERT_EQ(zqReadBinTime(&s1, &u1, &st), 0);
    EXPECT_EQ(s0, s1);
    EXPECT_EQ(u0, u1);
    card.stopClock(false);
    card.advance(5000000);
    ASSERT_EQ(zqReadBinTime(&s1, &u1, &st), 0);
    EXPECT_EQ(s1, s0 + 5);
}

} // namespace
