#include "platform/framework/TimerSet.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

// Timing bounds are generous on the late side (a loaded machine delivers late, never early).
namespace {
struct Owner {
    QObject object;
    std::vector<int> ticks;
    fw::TimerSet timers{&object, [this](int id) { ticks.push_back(id); }};

    int count(int id) const { return int(std::count(ticks.begin(), ticks.end(), id)); }
    // Until a one-shot timer of its own, id, set now with period ms, has ticked: ms went by with
    // the loop serving the set's timers.
    bool tickOnceAfter(int id, int ms)
    {
        timers.setTimer(id, ms);
        const bool ticked = QTest::qWaitFor([&] { return count(id) > 0; }, ms + 10000);
        timers.killTimer(id);
        return ticked;
    }
};
} // namespace

TEST(TimerSet, TicksCarryTheirIdsAndKillStops)
{
    Owner o;
    o.timers.setTimer(1124, 15);
    o.timers.setTimer(1125, 15, true);
    EXPECT_TRUE(o.timers.isActive(1124));
    EXPECT_EQ(o.timers.period(1125), 15);
    EXPECT_TRUE(QTest::qWaitFor([&] { return o.count(1124) >= 2 && o.count(1125) >= 2; }, 800));

    EXPECT_TRUE(o.timers.killTimer(1124));
    EXPECT_FALSE(o.timers.killTimer(1124));  // already stopped
    EXPECT_FALSE(o.timers.killTimer(7));     // never set
    EXPECT_FALSE(o.timers.isActive(1124));
    EXPECT_EQ(o.timers.period(1124), -1);
    const int before = o.count(1124);
    const int other = o.count(1125);
    ASSERT_TRUE(QTest::qWaitFor([&] { return o.count(1125) >= other + 4; }, 10000));
    EXPECT_EQ(o.count(1124), before);
    EXPECT_TRUE(o.timers.isActive(1125));

    // A zero period is raised to the minimum instead of spinning.
    o.timers.setTimer(3, 0);
    EXPECT_EQ(o.timers.period(3), fw::TimerSet::kMinimumPeriod_ms);
    o.timers.killAll();
    EXPECT_FALSE(o.timers.isActive(1125));
    EXPECT_FALSE(o.timers.isActive(3));
}

TEST(TimerSet, SettingAnExistingIdRearmsIt)
{
    Owner o;
    // A long period shortened while waiting: the new period counts from the re-arm.
    o.timers.setTimer(1, 5000);
    ASSERT_TRUE(o.tickOnceAfter(9, 20));
    QElapsedTimer clock;
    clock.start();
    o.timers.setTimer(1, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return o.count(1) > 0; }, 800));
    EXPECT_GE(clock.elapsed(), 35);

    // Re-arming with the same period restarts it: no tick at the original deadline.
    o.ticks.clear();
    o.timers.setTimer(2, 200);
    ASSERT_TRUE(o.tickOnceAfter(9, 120));
    clock.restart();
    o.timers.setTimer(2, 200);
    o.ticks.clear();  // a tick a slow loop let through before the re-arm
    ASSERT_TRUE(QTest::qWaitFor([&] { return o.count(2) > 0; }, 900));
    EXPECT_GE(clock.elapsed(), 185);  // coarse timers may come up to 5% early
}

TEST(TimerSet, HandlerMayKillItsOwnTimerAndSetOthers)
{
    QObject owner;
    std::vector<int> ticks;
    std::unique_ptr<fw::TimerSet> timers;
    timers = std::make_unique<fw::TimerSet>(&owner, [&](int id) {
        ticks.push_back(id);
        timers->killTimer(id);  // a one-shot
        if (id == 1)
            timers->setTimer(2, 10);
    });
    timers->setTimer(1, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 2; }, 800));
    // Another one-shot of 5 of their periods: neither came again meanwhile.
    timers->setTimer(3, 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 3; }, 10000));
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3}));
    // Re-arming a killed id reuses it.
    timers->setTimer(1, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 4; }, 800));
    EXPECT_EQ(ticks[3], 1);
}

TEST(TimerSet, TimersDieWithTheSetOrWithTheOwner)
{
    QObject owner;
    {
        fw::TimerSet timers(&owner, [](int) {});
        timers.setTimer(1, 10);
        timers.setTimer(2, 10);
        EXPECT_EQ(owner.findChildren<QTimer*>().size(), 2);
    }
    EXPECT_TRUE(owner.findChildren<QTimer*>().isEmpty());

    auto doomed = std::make_unique<QObject>();
    int ticks = 0;
    fw::TimerSet timers(doomed.get(), [&](int) { ++ticks; });
    timers.setTimer(1, 10);
    doomed.reset();  // the owner takes its timers down first
    EXPECT_FALSE(timers.isActive(1));
    EXPECT_FALSE(timers.killTimer(1));
    timers.setTimer(1, 10);  // nothing to attach to: ignored
    Owner other;
    ASSERT_TRUE(other.tickOnceAfter(1, 40));
    EXPECT_EQ(ticks, 0);
}
