/*
 * Pins down how VirtualClock moves: time passes only through advance, and a callback sees the
 * moment it was due, not the end of the advance. Plain timers, timers started by timers and
 * sleeping coroutines are covered.
 */
#include "support/VirtualClock.h"

#include "support/QtPrinters.h"
#include <QCoroTask>

#include <gtest/gtest.h>

#include <vector>

using tillora::testing::VirtualClock;

namespace {

// The coroutine holds references across the co_await, so clock and seen must outlive it.
QCoro::Task<> sleepThenRecord(VirtualClock& clock, qint64 ms, std::vector<qint64>& seen) {
    co_await clock.sleep(ms);
    seen.push_back(clock.nowMs());
}

} // namespace

TEST(VirtualClock, RunsDueTimersInOrderAtTheirOwnTime) {
    VirtualClock clock(1000);
    std::vector<std::pair<int, qint64>> fired;
    clock.startTimer(300, [&] { fired.emplace_back(3, clock.nowMs()); });
    clock.startTimer(100, [&] { fired.emplace_back(1, clock.nowMs()); });
    clock.startTimer(100, [&] { fired.emplace_back(2, clock.nowMs()); });
    // Due at 1200, inside the first advance, so a failed cancel would show up as 99.
    const auto cancelled = clock.startTimer(200, [&] { fired.emplace_back(99, clock.nowMs()); });
    clock.cancelTimer(cancelled);

    clock.advance(250);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], std::make_pair(1, qint64{1100}));
    EXPECT_EQ(fired[1], std::make_pair(2, qint64{1100}));
    EXPECT_EQ(clock.nowMs(), 1250);

    // Reaches 1300 exactly: a timer due at the end of an advance still runs.
    clock.advance(50);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[2], std::make_pair(3, qint64{1300}));
}

TEST(VirtualClock, TimerStartedByATimerRunsInTheSameAdvanceWhenDue) {
    VirtualClock clock(0);
    std::vector<qint64> seen;
    // The inner timer counts from 10, when the outer one fires, and so is due at 20, not 35.
    clock.startTimer(10, [&] { clock.startTimer(10, [&] { seen.push_back(clock.nowMs()); }); });
    clock.advance(25);
    EXPECT_EQ(seen, std::vector<qint64>{20});
}

TEST(VirtualClock, CoroutineSleepResumesWhenTimeIsAdvanced) {
    VirtualClock clock(0);
    std::vector<qint64> seen;
    auto first = sleepThenRecord(clock, 5000, seen);
    auto second = sleepThenRecord(clock, 1200, seen);
    clock.advance(4999);
    EXPECT_EQ(seen, std::vector<qint64>{1200});
    clock.advance(1);
    EXPECT_EQ(seen, (std::vector<qint64>{1200, 5000}));
}
