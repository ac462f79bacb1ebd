// The console with and without a debugger draining the debug channel: the board's console
// must not depend on one being attached.
#include "scenario_run.h"

#include <gtest/gtest.h>

namespace {

vboard::Scenario with_debug_host(bool present, double drain_us)
{
    vboard::Scenario s;
    s.batches = {0x1};
    s.dcc_host.present = present;
    s.dcc_host.drain_us = drain_us;
    return s;
}

TEST(DebugChannel, ConsoleIsTheSameWithoutADebuggerAndCostsAboutOneMillisecond)
{
    const vboard::RunReport attached = run_scenario(with_debug_host(true, 1));
    const vboard::RunReport absent = run_scenario(with_debug_host(false, 0));
    ASSERT_FALSE(absent.stopped);
    EXPECT_EQ(absent.console, attached.console);
    EXPECT_EQ(absent.batches.at(0).result, 0x80000000U);
    // One bounded wait of about 1 ms, then copies are dropped without waiting.
    EXPECT_LT(absent.virtual_s - attached.virtual_s, 0.003);
}

TEST(DebugChannel, SlowDebuggerGetsEveryByteAndSlowsTheConsole)
{
    run_and_inspect(with_debug_host(true, 100), [](vboard::Board &board, const vboard::RunReport &r) {
        // The last byte may still sit in the channel when the run ends.
        const std::string &received = board.debug_host().received();
        EXPECT_GE(received.size() + 1, r.console.size());
        EXPECT_EQ(received, r.console.substr(0, received.size()));
        EXPECT_EQ(board.debug_host().overruns(), 0U);
        // Each byte after the first waits for the previous one to be read.
        EXPECT_GT(r.virtual_s, 1.0 + 100e-6 * static_cast<double>(r.console.size() - 1) * 0.9);
    });
}

} // namespace
