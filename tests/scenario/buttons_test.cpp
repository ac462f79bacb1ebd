// The push-button test on the virtual board with an operator: the prompts and what each
// turn reports, a press held down, both buttons at once, and nobody at the bench.
#include "fresh_process.h"
#include "operator_settings.h"
#include "scenario_run.h"
#include "timed_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace buttons_test {

using vboard::Board;
using vboard::RunReport;
using vboard::OperatorConfig;
using vboard::Scenario;
using Action = OperatorConfig::Action;

const std::string kStart = "Button press timeout = 60 secs\r\nPress each button once in any order (2 buttons)\r\n";
const std::string kPromptBoth = "\r\n\r\nPress buttons SW7 or SW6 (1 of 2)\r\n";
const std::string kPromptSW7 = "\r\n\r\nPress button SW7 (2 of 2)\r\n";
const std::string kPromptSW6 = "\r\n\r\nPress button SW6 (2 of 2)\r\n";
const std::string kPromptNone = "\r\n\r\nPress button  (2 of 2)\r\n";
const std::string kOk = "Read button OK\r\n";
const std::string kTimeout = "Button read timeout\r\n";
const std::string kPassed = "\r\n\n\rButtons Test PASSED!!\r\n";
const std::string kFailed = "\r\n\n\rButtons Test FAILED!!\r\n";

// 60000 polls of usleep(1000), 99000 counts each.
constexpr double kTimeoutS = 60000.0 * 99000 / 99999001;

struct ButtonCase {
    const char *what;
    OperatorConfig op;
    std::string console;        // from the test's first line to its result line
    std::vector<double> ok_at;  // when each "Read button OK" is expected, in virtual seconds
    double ends_at;             // when the result line is expected
};

void PrintTo(const ButtonCase &c, std::ostream *os) { *os << c.what; }

class ButtonsTest : public testing::TestWithParam<ButtonCase> {};

// A press is seen within a poll or two of 1 ms; the test's prompt comes once the banner
// and the test's first lines have gone out at 115200 baud (some 600 bytes, 0.05 s); each
// poll costs a little more than its sleep (0.1 % is plenty).
double latest(double expected) { return expected * 1.001 + 0.07; }

TEST_P(ButtonsTest, ReportsEachTurnAndEndsWhenExpected)
{
    Scenario s;
    s.batches = {0x80};
    s.op = GetParam().op;
    // Exact mode: the adaptive step may end each 1 ms poll up to 1/64 late, which over a
    // timeout's 60000 polls is more than the timings here allow.
    s.step_counts = 100;
    in_fresh_process([&] {
        Board board(s);
        TimedConsole console(board);
        const RunReport r = board.power_on();
        ASSERT_FALSE(r.stopped) << r.stopped->reason;
        const size_t start = r.console.find(kStart);
        ASSERT_NE(start, std::string::npos) << r.console;
        const size_t end = r.console.find("Buttons Test ", start);
        ASSERT_NE(end, std::string::npos) << r.console;
        EXPECT_EQ(r.console.substr(start, r.console.find("\r\n", end) + 2 - start), GetParam().console);

        const std::vector<double> ok_at = console.times_of("Read button OK");
        ASSERT_EQ(ok_at.size(), GetParam().ok_at.size());
        for (size_t i = 0; i < ok_at.size(); ++i) {
            EXPECT_GE(ok_at[i], GetParam().ok_at[i]) << "Read button OK " << i;
            EXPECT_LE(ok_at[i], latest(GetParam().ok_at[i])) << "Read button OK " << i;
        }
        const bool passed = GetParam().console.ends_with(kPassed);
        const std::vector<double> ended = console.times_of(passed ? "Buttons Test PASSED!!" : "Buttons Test FAILED!!");
        ASSERT_EQ(ended.size(), 1U);
        EXPECT_GE(ended[0], GetParam().ends_at);
        EXPECT_LE(ended[0], latest(GetParam().ends_at));
        EXPECT_EQ(r.batches.at(0).result, passed ? 0x80000000U : 0x80000080U);
        EXPECT_EQ(board.gpio(Board::kButtonBase).direction(1), 0x3U) << "both pins inputs";
    });
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonsTest,
    testing::Values(
        ButtonCase{"the default operator presses SW7, then SW6",
                   OperatorConfig{},
                   kStart + kPromptBoth + kOk + "Detected: SW7\r\n" + kPromptSW6 + kOk + "Detected: SW6\r\n" + kPassed,
                   {0.8 + 0.3, 0.8 + 0.3 + 0.8 + 0.3},
                   2.2},
        ButtonCase{"SW6 first",
                   scripted_operator({Action{1.0, {"SW6"}, 0.2, {}}, Action{2.0, {"SW7"}, 0.2, {}}}),
                   kStart + kPromptBoth + kOk + "Detected: SW6\r\n" + kPromptSW7 + kOk + "Detected: SW7\r\n" + kPassed,
                   {1.2, 2.2},
                   2.2},
        ButtonCase{"a button held down: Read button OK only once it is released",
                   scripted_operator({Action{1.0, {"SW7"}, 5.0, {}}, Action{7.0, {"SW6"}, 0.2, {}}}),
                   kStart + kPromptBoth + kOk + "Detected: SW7\r\n" + kPromptSW6 + kOk + "Detected: SW6\r\n" + kPassed,
                   {6.0, 7.2},
                   7.2},
        ButtonCase{"the other button held after the press: every button must be up",
                   scripted_operator({Action{1.0, {"SW7"}, 0.2, {}}, Action{1.1, {"SW6"}, 2.0, {}}, Action{4.0, {"SW6"}, 0.2, {}}}),
                   kStart + kPromptBoth + kOk + "Detected: SW7\r\n" + kPromptSW6 + kOk + "Detected: SW6\r\n" + kPassed,
                   {3.1, 4.2},
                   4.2},
        ButtonCase{"a button already detected is not accepted again",
                   scripted_operator({Action{1.0, {"SW7"}, 0.2, {}}, Action{2.0, {"SW7"}, 0.2, {}}, Action{3.0, {"SW6"}, 0.2, {}}}),
                   kStart + kPromptBoth + kOk + "Detected: SW7\r\n" + kPromptSW6 + kOk + "Detected: SW6\r\n" + kPassed,
                   {1.2, 3.2},
                   3.2},
        ButtonCase{"both at once: the second turn names no button and times out",
                   scripted_operator({Action{1.0, {"SW7", "SW6"}, 0.2, {}}}),
                   kStart + kPromptBoth + kOk + "Detected: SW7 SW6\r\n" + kPromptNone + kTimeout + kFailed,
                   {1.2},
                   1.2 + kTimeoutS},
        ButtonCase{"a button never released: the release wait times out",
                   scripted_operator({Action{1.0, {"SW7"}, 1000.0, {}}}),
                   kStart + kPromptBoth + kTimeout + kFailed,
                   {},
                   1.0 + kTimeoutS},
        ButtonCase{"nobody at the bench", absent_operator(), kStart + kPromptBoth + kTimeout + kFailed, {}, kTimeoutS}),
    [](const testing::TestParamInfo<ButtonCase> &param) { return "case" + std::to_string(param.index); });

TEST(Buttons, EachTurnIsABusyPollOfTheDataRegisterAfterOneDirectionWrite)
{
    Scenario s;
    s.batches = {0x80};
    run_and_inspect(s, [](Board &board, const RunReport &) {
        std::vector<std::string> first;
        size_t data_reads = 0;
        for (const auto &e : board.trace().entries()) {
            if (!e.is_bus() || (e.address & ~uint64_t{0xFFFF}) != Board::kButtonBase)
                continue;
            const bool write = e.kind == vboard::TraceEntry::Kind::Write;
            if (first.size() < 2)
                first.push_back((write ? "W " : "R ") + e.what + " " + std::to_string(e.value));
            data_reads += !write && e.address == Board::kButtonBase;
            EXPECT_TRUE(e.address == Board::kButtonBase || (write && e.address == Board::kButtonBase + 4)) << e.what;
        }
        EXPECT_EQ(first, (std::vector<std::string>{"W gpio_pb.GPIO_TRI 3", "R gpio_pb.GPIO_DATA 0"}));
        // About one read a millisecond over the 2.2 s of the test.
        EXPECT_GT(data_reads, 2000U);
        EXPECT_LT(data_reads, 2300U);
    });
}

} // namespace buttons_test
