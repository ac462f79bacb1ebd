// The DIP-switch test on the virtual board with an operator: both phases, their timeouts,
// the blinking that tells the operator how far the test got, and the LEDs left off.
#include "fresh_process.h"
#include "operator_settings.h"
#include "scenario_run.h"
#include "timed_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dip_switches_test {

using vboard::Board;
using vboard::LedWrite;
using vboard::RunReport;
using vboard::OperatorConfig;
using vboard::Scenario;
using Action = OperatorConfig::Action;

// Scripted switch positions drive the DIP-switch test, and its timing is checked in virtual
// seconds. The test has two phases: the first waits until all four switches are on, the second
// until all are off, and a timeout in either makes the result a failure. One parameterized suite
// checks the console text and the time of its lines, the other measures the intervals between LED
// writes, and a last test checks the order of the first register accesses. The expected times all
// derive from the length of one poll.
const std::string kStart = "\r\n\rDIP switches read timeout = 60 secs\r\n";
const std::string kTimeout = "DIP Switch read timeout\r\n";
const std::string kPassed = "\n\rDIP Switches Test PASSED!!\r\n";
const std::string kFailed = "\n\rDIP Switches Test FAILED!!\r\n";

// A poll is usleep(10000): 990000 counts.
constexpr double kPollS = 990000.0 / 99999001;
// 6000 polls of about 9.9 ms make 59.40 s, slightly less than the 60 secs the console announces.
constexpr double kPhaseS = 6000 * kPollS;
// The LEDs toggle after a whole number of polls: 100 for slow, about 0.990 s, and 25 for fast,
// about 0.248 s.
constexpr double kSlowS = 100 * kPollS;
constexpr double kFastS = 25 * kPollS;

// Each poll costs a little more than its sleep; the operator's first move waits for the
// test's first lines, which go out after the banner at 115200 baud (some 0.05 s).
double latest(double expected) { return expected * 1.001 + 0.07; }

Scenario dip_run(OperatorConfig op)
{
    Scenario s;
    s.batches = {0x100};
    s.op = std::move(op);
    // Exact mode: the adaptive step may end each 10 ms poll up to 100 us late, which over
    // a phase's 6000 polls is more than the timings here allow.
    s.step_counts = 100;
    return s;
}

// Each pair is a time and the complete switch position from then on, one bit per switch, not a
// change: 0xF followed by 0xE turns only bit 0 off.
OperatorConfig moves(std::vector<std::pair<double, uint32_t>> positions)
{
    std::vector<Action> actions;
    for (const auto &[at_s, dip] : positions)
        actions.push_back(Action{at_s, {}, {}, dip});
    return scripted_operator(std::move(actions));
}

// Times are virtual seconds and serve as lower bounds; latest() turns each into its upper bound.
struct DipCase {
    const char *what;
    OperatorConfig op;
    std::string console;             // from the test's first line to its result line
    std::vector<double> timeout_at;  // when each timeout line is expected
    double ends_at;                  // when the result line is expected
};

// GoogleTest prints the parameter through this when a case fails. The descriptions hold spaces and
// punctuation, which test names may not, so the cases are named by index.
void PrintTo(const DipCase &c, std::ostream *os) { *os << c.what; }

class DipSwitchesTest : public testing::TestWithParam<DipCase> {};

TEST_P(DipSwitchesTest, EndsAsExpectedWithTheLedsOff)
{
    in_fresh_process([] {
        Board board(dip_run(GetParam().op));
        // Attached before power_on() so that the console is timed from its first byte.
        TimedConsole console(board);
        const RunReport r = board.power_on();
        ASSERT_FALSE(r.stopped) << r.stopped->reason;
        const size_t start = r.console.find(kStart);
        ASSERT_NE(start, std::string::npos) << r.console;
        // The search is case-sensitive: the opening line says "DIP switches" and the timeout line
        // "DIP Switch read", so only the result line matches.
        const size_t end = r.console.find("DIP Switches Test ", start);
        ASSERT_NE(end, std::string::npos) << r.console;
        EXPECT_EQ(r.console.substr(start, r.console.find("\r\n", end) + 2 - start), GetParam().console);

        const std::vector<double> timeouts = console.times_of("DIP Switch read timeout");
        ASSERT_EQ(timeouts.size(), GetParam().timeout_at.size());
        for (size_t i = 0; i < timeouts.size(); ++i) {
            EXPECT_GE(timeouts[i], GetParam().timeout_at[i]);
            // For a timeout at 59.40 s, latest() gives 59.53 s. The lower bound needs no slack, as
            // polls do not end before their sleep does.
            EXPECT_LE(timeouts[i], latest(GetParam().timeout_at[i]));
        }
        const bool passed = GetParam().console.ends_with(kPassed);
        const std::vector<double> ended = console.times_of(passed ? "DIP Switches Test PASSED!!" : "DIP Switches Test FAILED!!");
        ASSERT_EQ(ended.size(), 1U);
        EXPECT_GE(ended[0], GetParam().ends_at);
        EXPECT_LE(ended[0], latest(GetParam().ends_at));
        EXPECT_EQ(r.batches.at(0).result, passed ? 0x80000000U : 0x80000100U);

        ASSERT_FALSE(r.led_writes.empty());
        // Both the last recorded write and the state of the output pins are checked, whichever way
        // the test ended.
        EXPECT_EQ(r.led_writes.back().value, 0U);
        EXPECT_EQ(board.gpio(Board::kLedBase).outputs(1), 0U);
    });
}

// The default operator makes eight moves 0.5 s apart from 0.8 s on, four on and four off, so the
// last falls at 0.8 + 7 * 0.5 = 4.3 s. With nobody there, the first phase times out at 59.40 s and
// the second finds all switches off at once, yet the earlier timeout still decides the result.
INSTANTIATE_TEST_SUITE_P(
    DipSwitches, DipSwitchesTest,
    testing::Values(
        DipCase{"the default operator: on one at a time, then off", OperatorConfig{}, kStart + kPassed, {}, 0.8 + 7 * 0.5},
        DipCase{"already on at the start, then turned off", moves({{0, 0xF}, {3.0, 0xE}, {3.5, 0xC}, {4.0, 0x8}, {4.5, 0x0}}),
                kStart + kPassed, {}, 4.5},
        DipCase{"turned on one by one, later all off", moves({{2.0, 0x1}, {2.5, 0x3}, {3.0, 0x7}, {3.5, 0xF}, {6.0, 0x0}}),
                kStart + kPassed, {}, 6.0},
        DipCase{"never all on: timeout, then failed as soon as all are off", moves({{1.0, 0x7}, {70.0, 0x0}}),
                kStart + kTimeout + kFailed, {kPhaseS}, 70.0},
        DipCase{"a switch left on at the end: the second phase times out", moves({{1.0, 0xF}, {2.0, 0x1}}),
                kStart + kTimeout + kFailed, {1.0 + kPhaseS}, 1.0 + kPhaseS},
        DipCase{"nobody at the bench: one timeout, then failed at once", absent_operator(), kStart + kTimeout + kFailed,
                {kPhaseS}, kPhaseS}),
    [](const testing::TestParamInfo<DipCase> &param) { return "case" + std::to_string(param.index); });

// Between `from_s` and `to_s` the LEDs toggle every `period_s`.
struct Window {
    double from_s;
    double to_s;
    double period_s;
};

struct BlinkCase {
    const char *what;
    OperatorConfig op;
    std::vector<Window> windows;
};

void PrintTo(const BlinkCase &c, std::ostream *os) { *os << c.what; }

class DipSwitchesBlink : public testing::TestWithParam<BlinkCase> {};

TEST_P(DipSwitchesBlink, TogglesAllLedsSlowlyOrFastAsTheSwitchesSay)
{
    const RunReport r = run_scenario(dip_run(GetParam().op));
    // Two toggles and the final switching off are the least that leave one interval to measure
    // below.
    ASSERT_GE(r.led_writes.size(), 3U);
    // Every write but the last toggles all four LEDs, starting with all on.
    for (size_t i = 0; i + 1 < r.led_writes.size(); ++i)
        EXPECT_EQ(r.led_writes[i].value, i % 2 == 0 ? 0xFU : 0x0U) << "write " << i;
    EXPECT_EQ(r.led_writes.back().value, 0U);

    for (const Window &w : GetParam().windows) {
        size_t periods = 0;
        // The final write is left out because it comes when the test ends, not when a blink period
        // is over.
        for (size_t i = 1; i + 1 < r.led_writes.size(); ++i) {
            const LedWrite &before = r.led_writes[i - 1];
            const LedWrite &after = r.led_writes[i];
            // An interval that crosses a switch move may mix both speeds, so only those lying
            // wholly inside the window count.
            if (before.virtual_s < w.from_s || after.virtual_s > w.to_s)
                continue;
            // Half a percent is about 5 ms for slow and 1.2 ms for fast, both less than one 9.9 ms
            // poll, so a period one poll too long or too short fails.
            EXPECT_NEAR(after.virtual_s - before.virtual_s, w.period_s, w.period_s * 0.005)
                << "toggle at " << after.virtual_s << " s";
            ++periods;
        }
        // Without this, a window in which the LEDs never toggled would pass unchecked.
        EXPECT_GE(periods, 1U) << "no whole period between " << w.from_s << " and " << w.to_s << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(
    DipSwitches, DipSwitchesBlink,
    testing::Values(
        BlinkCase{"slow until the first switch, fast until all are on, slow while all stay on",
                  moves({{2.0, 0x1}, {2.5, 0x3}, {3.0, 0x7}, {3.5, 0xF}, {6.0, 0x0}}),
                  {{0, 2.0, kSlowS}, {2.0, 3.5, kFastS}, {3.5, 6.0, kSlowS}}},
        BlinkCase{"fast stays on in the first phase when the switch goes off again",
                  moves({{2.0, 0x1}, {2.5, 0x0}, {4.0, 0xF}, {7.0, 0x0}}),
                  {{0, 2.0, kSlowS}, {2.0, 4.0, kFastS}, {4.0, 7.0, kSlowS}}},
        BlinkCase{"already on: slow while all are on, fast while only some are off",
                  moves({{0, 0xF}, {3.0, 0xE}, {3.5, 0xC}, {4.0, 0x8}, {4.5, 0x0}}),
                  {{0, 3.0, kSlowS}, {3.0, 4.5, kFastS}}},
        BlinkCase{"nobody at the bench: slow for the whole minute", absent_operator(), {{0, kPhaseS, kSlowS}}}),
    [](const testing::TestParamInfo<BlinkCase> &param) { return "case" + std::to_string(param.index); });

TEST(DipSwitches, SetsBothDirectionsThenPollsTheSwitches)
{
    run_and_inspect(dip_run(OperatorConfig{}), [](Board &board, const RunReport &) {
        std::vector<std::string> first;
        for (const auto &e : board.trace().entries()) {
            // Clearing the low 16 bits gives the base of the 64 KiB block, so any register of
            // either GPIO matches.
            const uint64_t block = e.address & ~uint64_t{0xFFFF};
            if (e.is_bus() && (block == Board::kLedBase || block == Board::kDipBase) && first.size() < 4)
                first.push_back((e.kind == vboard::TraceEntry::Kind::Write ? "W " : "R ") + e.what + " " +
                                std::to_string(e.value));
        }
        // A 1 in GPIO_TRI makes a pin an input: 0 drives all four LEDs, 15 reads all four
        // switches. Both polls read 0 because the operator's first move comes at 0.8 s.
        EXPECT_EQ(first, (std::vector<std::string>{"W gpio_led.GPIO_TRI 0", "W gpio_dip.GPIO_TRI 15",
                                                   "R gpio_dip.GPIO_DATA 0", "R gpio_dip.GPIO_DATA 0"}));
    });
}

} // namespace dip_switches_test
