// The cause of a failure is found by the firmware's own failure lines: the lines a step's
// failure prints match whatever values they carry, and no information, restore or count
// line does, whatever words it holds.
#include "report/failure_cause.h"

#include <gtest/gtest.h>

namespace failure_cause_test {

using vboard::failure_cause;
using vboard::failure_step;
using vboard::is_failure_line;

struct Line {
    const char *test;
    const char *line;
    bool failure;
};

std::ostream &operator<<(std::ostream &out, const Line &l) { return out << l.test << ": " << l.line; }

class FailureLine : public ::testing::TestWithParam<Line> {};

TEST_P(FailureLine, IsKnownByTheFirmwaresOwnFormat)
{
    EXPECT_EQ(is_failure_line(GetParam().line, GetParam().test), GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FailureLine,
    ::testing::Values(Line{"Clocks", "CLK95211_OUT0_SYSCLK2    =    0.000000000\t failed\r", true},
                      Line{"Clocks", "CLK95211_OUT0_SYSCLK2    =  320.000030517\t passed\r", false},
                      Line{"Clocks", "\r\n1 Clocks Failed\r", false},
                      Line{"Buttons", "Button press timeout = 60 secs\r", false},
                      Line{"Buttons", "Button read timeout\r", true},
                      Line{"DIP Switches", "\rDIP switches read timeout = 60 secs\r", false},
                      Line{"OSPI", "Flash write failed\r", true},
                      Line{"OSPI", "Flash original data not restored\r", false},
                      Line{"OSPI", "Button read timeout\r", false}, // another test's line
                      Line{"DRAM", "\t\t    TEST4 - ERROR #12: Address = 0x800000040\r", true},
                      Line{"DRAM", "\t\t\tExpected Data = 0xFFFFFFBF\r", false},
                      Line{"DRAM", "Total number of errors for all iterations = 4\r", false},
                      Line{"DRAM", "\t\t32-bit test: FAILED!\n", false}, // printed, never counted
                      Line{"Solnara", "Solnara Self Test Initialize failed\r", true},
                      Line{"QSPI", "QSPI test is not built yet\r", true}));

TEST(FailureCause, ShowsTheFirstThreeLinesAndCountsTheRest)
{
    std::string console = "Testing Clocks\r\n";
    for (int i = 0; i < 5; ++i)
        console += "CLK" + std::to_string(i) + " =    0.000000000\t failed\r\n";
    console += "\r\n5 Clocks Failed\r\n";
    const vboard::FailureCause cause = failure_cause(console, "Clocks");
    ASSERT_EQ(cause.lines.size(), 3U);
    EXPECT_EQ(cause.lines[0], "CLK0 = 0.000000000 failed");
    EXPECT_EQ(cause.more, 2U);
    EXPECT_EQ(cause.text(), "CLK0 = 0.000000000 failed; CLK1 = 0.000000000 failed; CLK2 = 0.000000000 failed; +2 more");
    EXPECT_TRUE(failure_cause("Testing Clocks\r\n\r\n", "Clocks").empty());
}

// A campaign groups the lines of one failed step, whatever values they carry: the numbers a
// format's conversions print are left out, the names they print stay.
TEST(FailureStep, LeavesOutTheNumbersOfTheFirmwaresFormatAndKeepsItsNames)
{
    EXPECT_EQ(failure_step("\t\tTEST1 - ERROR #1: Address = 0x800000120, Data Expected was 0xFFFFFFFF, Data Received was 0xFFFFFFFE\r",
                           "DRAM"),
              "TEST1 - ERROR #\u2026: Address = 0x\u2026, Data Expected was 0x\u2026, Data Received was 0x\u2026");
    EXPECT_EQ(failure_step("\t\t    TEST4 - ERROR #12: Address = 0x800000040\r", "DRAM"), "TEST4 - ERROR #\u2026: Address = 0x\u2026");
    EXPECT_EQ(failure_step("CLK95211_OUT0_SYSCLK2    =    0.000000000\t failed\r", "Clocks"),
              "CLK95211_OUT0_SYSCLK2 = \u2026.\u2026 failed");
    EXPECT_EQ(failure_step("Flash write failed\r", "OSPI"), "Flash write failed");
    EXPECT_EQ(failure_step("QSPI test is not built yet\r", "QSPI"), "QSPI test is not built yet");
    EXPECT_EQ(failure_step("  not a failure line  ", "OSPI"), "not a failure line") << "tidied, as it is";
}

} // namespace failure_cause_test
