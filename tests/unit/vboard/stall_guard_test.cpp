// The no-progress guard on the firmware's own thread: a spin that touches nothing is
// abandoned after the stall time; a run that keeps making progress is left alone; and a
// stalled host run says which access it made last.
#include "board/board.h"
#include "core/stall_guard.h"
#include "fresh_process.h"
#include "port/abandonable_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace stall_guard_test {

using vboard::StallGuard;

// A guard whose stop abandons the run on this thread, as the board wires it for a host run.
StallGuard::Watch host_watch(const std::atomic<uint64_t> &progress)
{
    return {[&progress] { return progress.load(); }, [] { vboard::port::abandon_run(); }};
}

TEST(StallGuard, AbandonsASpinThatTouchesNothing)
{
    std::atomic<uint64_t> progress = 0;
    volatile bool spin = true;
    bool returned = true;
    {
        StallGuard guard(0.2, host_watch(progress));
        returned = vboard::port::run_abandonable([&] {
            while (spin) {
            }
        });
    }
    EXPECT_FALSE(returned);
}

TEST(StallGuard, LeavesARunThatMakesProgressAlone)
{
    std::atomic<uint64_t> progress = 0;
    bool returned = false;
    {
        StallGuard guard(0.1, host_watch(progress));
        returned = vboard::port::run_abandonable([&] {
            // Five stall times long, an access every 10 ms.
            for (int i = 0; i < 50; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ++progress;
            }
        });
    }
    EXPECT_TRUE(returned);
}

TEST(StallGuard, AStallTimeOfZeroWatchesNothing)
{
    std::atomic<int> stops = 0;
    {
        StallGuard off(0, {[] { return uint64_t{0}; }, [&] { ++stops; }});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(stops.load(), 0);
}

TEST(StallGuard, AStalledHostRunNamesTheLastAccessItMade)
{
    in_fresh_process([] {
        vboard::Board board({});
        EXPECT_EQ(board.last_access_made(), "before any access");
        board.bus().read(0xF1920018, 4);
        EXPECT_EQ(board.last_access_made(), "after a read of 0xF1920018 (uart0.UARTFR)");
        board.bus().write(0xF1920000, 4, 'x');
        EXPECT_EQ(board.last_access_made(), "after a write to 0xF1920000 (uart0.UARTDR)");
    });
}

} // namespace stall_guard_test
