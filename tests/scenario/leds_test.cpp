// The LED test on the virtual board: the 32 patterns in order, each held a second, ending
// with every LED off.
#include "scenario_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace leds_test {

using vboard::Board;
using vboard::RunReport;
using vboard::Scenario;
using vboard::TraceEntry;

// One pass: walking one, four blinks, shrinking to 0; the test shows it twice.
const std::vector<uint32_t> kPass = {0x1, 0x2, 0x4, 0x8, 0xF, 0x0, 0xF, 0x0, 0xF, 0x0, 0xF, 0x0, 0x7, 0x3, 0x1, 0x0};

// usleep(1000000): 99000000 counts.
constexpr double kHoldS = 99000000.0 / 99999001;

Scenario leds_run()
{
    Scenario s;
    s.batches = {0x40};
    return s;
}

TEST(Leds, WritesTheThirtyTwoPatternsInOrderAfterMakingTheLinesOutputs)
{
    run_and_inspect(leds_run(), [](Board &board, const RunReport &r) {
        std::vector<std::string> accesses;
        for (const TraceEntry &e : board.trace().entries()) {
            if (e.is_bus() && (e.address & ~uint64_t{0xFFFF}) == Board::kLedBase)
                accesses.push_back((e.kind == TraceEntry::Kind::Write ? "W " : "R ") + e.what + " " + std::to_string(e.value));
        }
        std::vector<std::string> expected = {"W gpio_led.GPIO_TRI 0"};
        for (int pass = 0; pass < 2; ++pass) {
            for (const uint32_t value : kPass)
                expected.push_back("W gpio_led.GPIO_DATA " + std::to_string(value));
        }
        EXPECT_EQ(accesses, expected);
        EXPECT_EQ(board.gpio(Board::kLedBase).outputs(1), 0U) << "all LEDs off at the end";

        ASSERT_EQ(r.batches.at(0).tests.size(), 1U);
        EXPECT_EQ(r.batches[0].tests[0].result, "COMPLETED");
        EXPECT_EQ(r.batches[0].result, 0x80000000U) << "completed is no failure";
        EXPECT_NE(r.console.find(std::string(56, '.') + "\n\r\n\r\n\rLEDs Test COMPLETED!!\r\n"), std::string::npos)
            << "the test prints nothing itself";
    });
}

TEST(Leds, EachPatternIsHeldOneSecondAndTheReportListsEveryWrite)
{
    const RunReport r = run_scenario(leds_run());
    ASSERT_EQ(r.led_writes.size(), 32U);
    for (size_t i = 0; i < r.led_writes.size(); ++i) {
        EXPECT_EQ(r.led_writes[i].value, kPass[i % kPass.size()]) << "write " << i;
        if (i > 0) {
            EXPECT_NEAR(r.led_writes[i].virtual_s - r.led_writes[i - 1].virtual_s, kHoldS, 1e-4) << "write " << i;
        }
    }
    // The holds, and the test's banner and result line going out at the UART's rate.
    const vboard::TestRecord &test = r.batches.at(0).tests.at(0);
    EXPECT_GE(test.virtual_s, 32 * kHoldS);
    EXPECT_LE(test.virtual_s, 32 * kHoldS + console_seconds(console_bytes(test)) + 0.01);
}

} // namespace leds_test
