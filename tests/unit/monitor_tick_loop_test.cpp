// The tick driver of the command line and the benchmark: real time, bounded waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/clock.h"
#include "operations/operation_runner.h"
#include "operations/tick_loop.h"

namespace pellox {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(TickLoop, TicksAtThePeriodUntilTheTimerIsStopped) {
    TickLoop loop;
    loop.Start(2);
    int ticks = 0;
    const auto start = Clock::now();
    const bool stopped = loop.Run(
        [&] {
            if (++ticks == 20) loop.Stop();
        },
        {}, milliseconds(5000));
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(loop.Ticks(), 20);
    // 20 periods of 2 ms: never sooner; later only by what the system adds.
    EXPECT_GE(elapsed.count(), 39);
    EXPECT_LT(elapsed.count(), 1000);
}

TEST(TickLoop, GivesUpAtTheLimitAndTicksAtOnceWhenReady) {
    TickLoop loop;
    loop.Start(1000);
    int ticks = 0;
    EXPECT_FALSE(loop.Run([&] { ++ticks; }, {}, milliseconds(30)));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(loop.Armed());

    // A long period, but `ready` answers true every other check: the ticks come early.
    bool ready = false;
    const auto start = Clock::now();
    EXPECT_TRUE(loop.Run(
        [&] {
            if (++ticks == 5) loop.Stop();
        },
        [&] { return ready = !ready; }, milliseconds(5000)));
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(loop.EarlyTicks(), 5);
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count(), 500);

    // Not armed: nothing to run.
    EXPECT_TRUE(loop.Run([&] { ++ticks; }, {}, milliseconds(100)));
    EXPECT_EQ(ticks, 5);
}

// A wait that comes back at once without the answer being whole (bytes in pieces, a device
// gone) must not turn the loop into a spin: the pause after it is a plain interval.
TEST(TickLoop, AWaitThatReturnsAtOnceDoesNotMakeTheLoopSpin) {
    TickLoop loop;
    loop.Start(1000);
    long waits = 0;
    std::chrono::microseconds longest{0};
    const auto start = Clock::now();
    EXPECT_FALSE(loop.Run([] {}, [] { return false; }, milliseconds(30),
                          [&](std::chrono::microseconds most) {
                              ++waits;
                              longest = std::max(longest, most);
                          }));
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    EXPECT_GE(elapsed, 30);
    // One wait per interval of kReadyCheckInterval at most: 300 in 30 ms.
    EXPECT_GT(waits, 0);
    EXPECT_LE(waits, 30000 / kReadyCheckInterval.count() + 1);
    // Never asked to wait past the limit.
    EXPECT_LE(longest, std::chrono::microseconds(30000));

    // A wait that sees the answer arrive: the tick comes at once, long before the period.
    bool arrived = false;
    int ticks = 0;
    const auto again = Clock::now();
    EXPECT_TRUE(loop.Run(
        [&] {
            arrived = false;
            if (++ticks == 3) loop.Stop();
        },
        [&] { return arrived; }, milliseconds(5000),
        [&](std::chrono::microseconds) { arrived = true; }));
    EXPECT_EQ(loop.EarlyTicks(), 3);
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - again).count(), 500);
}

TEST(TickLoop, ARestartDuringATickTakesTheNewPeriod) {
    TickLoop loop;
    loop.Start(200);
    int ticks = 0;
    const auto start = Clock::now();
    loop.Run(
        [&] {
            if (++ticks == 1) loop.Start(1);
            if (ticks == 10) loop.Stop();
        },
        {}, milliseconds(5000));
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(ticks, 10);
    EXPECT_GE(elapsed, 200 + 9);
    EXPECT_LT(elapsed, 200 + 500);
}

TEST(OperationRunner, ProgressBarTextFollowsTheWindowsBar) {
    EXPECT_EQ(ProgressBarText(0, 0, 3, 10), "[..........] 0/3");
    EXPECT_EQ(ProgressBarText(50, 1, 3, 10), "[#####.....] 1/3");
    EXPECT_EQ(ProgressBarText(150, 2, 3, 10), "[##########] 2/3");  // above 100: full
    EXPECT_EQ(ProgressBarText(-4, 0, 0, 4), "[....] 0/0");
}

TEST(OperationRunner, TimeLimitCoversEveryStepSpendingItsBudget) {
    // Write: 5000 ticks of 1 ms a step; Load: 100 ticks of 10 ms.
    EXPECT_GE(OperationTimeLimit({kFastTickPeriodMs, kWriteBudgetTicks}, 10).count(), 11 * 5000);
    EXPECT_GE(OperationTimeLimit({kSlowTickPeriodMs, kLoadBudgetTicks}, 10).count(), 11 * 100 * 10);
}

}  // namespace
}  // namespace pellox
