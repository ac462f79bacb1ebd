// Virtual clock: events run at their own time, in order, and the queue
// survives an event that ends the run.
#include "core/clock.h"
#include "core/run_control.h"

#include <gtest/gtest.h>

#include <vector>

namespace clock_test {

using vboard::VirtualClock;

TEST(VirtualClock, EventsRunAtTheirTimeInOrderAndTiesInSchedulingOrder)
{
    VirtualClock clock;
    std::vector<std::pair<int, uint64_t>> ran;
    // Scheduled first but due last, so the order seen comes from the due times and not from the
    // calls.
    clock.schedule_at(30, [&] { ran.emplace_back(3, clock.now()); });
    clock.schedule_at(10, [&] { ran.emplace_back(1, clock.now()); });
    clock.schedule_at(10, [&] { ran.emplace_back(2, clock.now()); });
    clock.advance(25);
    EXPECT_EQ(ran, (std::vector<std::pair<int, uint64_t>>{{1, 10}, {2, 10}}));
    EXPECT_EQ(clock.now(), 25U);
    // 25 + 5 reaches 30 exactly: an event due at the very end of an advance still runs in it.
    clock.advance(5);
    EXPECT_EQ(ran.back(), (std::pair<int, uint64_t>{3, 30}));
}

TEST(VirtualClock, AnEventMayScheduleAnotherWithinTheSameAdvance)
{
    VirtualClock clock;
    std::vector<uint64_t> times;
    clock.schedule_at(5, [&] {
        times.push_back(clock.now());
        // Inside an event the clock stands at that event's time, so this falls due at 5 + 5 = 10,
        // not 5 after the end of the advance.
        clock.schedule_in(5, [&] { times.push_back(clock.now()); });
    });
    clock.advance(100);
    EXPECT_EQ(times, (std::vector<uint64_t>{5, 10}));
}

TEST(VirtualClock, AnEventThatThrowsLeavesTheRestQueued)
{
    VirtualClock clock;
    bool later_ran = false;
    clock.schedule_at(1, [] { throw vboard::CoreStopped{"watchdog", ""}; });
    clock.schedule_at(2, [&] { later_ran = true; });
    EXPECT_THROW(clock.advance(10), vboard::CoreStopped);
    // The clock stays at the throwing event's time instead of moving on to 10, so one more count
    // reaches the event at 2.
    EXPECT_EQ(clock.now(), 1U);
    clock.advance(1);
    EXPECT_TRUE(later_ran);
}

TEST(VirtualClock, NextEventIsTheEarliestStillToRun)
{
    VirtualClock clock;
    EXPECT_EQ(clock.next_event(), std::nullopt);
    clock.schedule_at(20, [] {});
    clock.schedule_at(10, [] {});
    EXPECT_EQ(clock.next_event(), 10U);
    clock.advance(15);
    EXPECT_EQ(clock.next_event(), 20U);
    clock.advance(5);
    EXPECT_EQ(clock.next_event(), std::nullopt);
}

TEST(VirtualClock, ConvertsSecondsAtTheSystemCounterFrequency)
{
    // The counter runs at 99999001 counts a second, and conversions round to the nearest count:
    // 1000 us is 99999.001, giving 99999, and 100 ns is 9.9999, giving 10.
    EXPECT_EQ(VirtualClock::counts_from_seconds(1.0), 99'999'001U);
    EXPECT_EQ(VirtualClock::counts_from_us(1000), 99'999U);
    EXPECT_EQ(VirtualClock::counts_from_ns(100), 10U);
}

} // namespace clock_test
