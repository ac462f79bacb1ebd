// The console with and without a debugger draining the debug channel: the board's console
// must not depend on one being attached, and a debugger, however slow, gets every byte
// while it drains.
#include "scenario_run.h"

#include <gtest/gtest.h>

#include <optional>

namespace debug_channel_test {

vboard::Scenario with_debug_host(bool present, double drain_us, std::optional<double> detach_s = std::nullopt)
{
    vboard::Scenario s;
    s.batches = {0x1};
    s.dcc_host.present = present;
    s.dcc_host.drain_us = drain_us;
    s.dcc_host.detach_s = detach_s;
    return s;
}

std::string received_by_debugger(const vboard::RunReport &r)
{
    return r.devices.at("debug_channel").at("received").get<std::string>();
}

struct Debugger {
    const char *name;
    double drain_us;
};

void PrintTo(const Debugger &d, std::ostream *os) { *os << d.name; }

class AttachedDebugger : public testing::TestWithParam<Debugger> {};

TEST_P(AttachedDebugger, ReceivesEveryConsoleByte)
{
    const vboard::RunReport r = run_scenario(with_debug_host(true, GetParam().drain_us));
    ASSERT_FALSE(r.stopped) << r.stopped->reason << ": " << r.stopped->where;
    EXPECT_EQ(r.batches.at(0).result, 0x80000000U);
    // The last byte may still sit in the channel when the run ends.
    const std::string received = received_by_debugger(r);
    EXPECT_GE(received.size() + 1, r.console.size());
    EXPECT_EQ(received, r.console.substr(0, received.size()));
}

INSTANTIATE_TEST_SUITE_P(DebugChannel, AttachedDebugger,
                         testing::Values(Debugger{"Fast", 1}, Debugger{"Slower1500us", 1500},
                                         Debugger{"Polling50ms", 50000}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(DebugChannel, ConsoleIsTheSameWithoutADebuggerAndCostsAboutOneMillisecond)
{
    const vboard::RunReport attached = run_scenario(with_debug_host(true, 1));
    const vboard::RunReport absent = run_scenario(with_debug_host(false, 0));
    ASSERT_FALSE(absent.stopped);
    EXPECT_EQ(absent.console, attached.console);
    EXPECT_EQ(absent.batches.at(0).result, 0x80000000U);
    EXPECT_EQ(received_by_debugger(absent), "");
    // One bounded wait of about 1 ms, then copies are kept without waiting.
    EXPECT_LT(absent.virtual_s - attached.virtual_s, 0.003);
}

TEST(DebugChannel, DebuggerThatDetachesGetsTheConsoleUpToThenAndCostsOneLongWait)
{
    const vboard::RunReport attached = run_scenario(with_debug_host(true, 1));
    const vboard::RunReport detached = run_scenario(with_debug_host(true, 1, 0.5));
    ASSERT_FALSE(detached.stopped);
    EXPECT_EQ(detached.console, attached.console);
    const std::string received = received_by_debugger(detached);
    EXPECT_GT(received.size(), 0U);
    EXPECT_LT(received.size(), detached.console.size());
    EXPECT_EQ(received, detached.console.substr(0, received.size()));
    // The first byte after it left waits 250 ms for it; the rest are kept without waiting.
    EXPECT_GT(detached.virtual_s - attached.virtual_s, 0.24);
    EXPECT_LT(detached.virtual_s - attached.virtual_s, 0.26);
}

} // namespace debug_channel_test
