// The clock-frequency test on the virtual board: conversion of counts to MHz, the value
// lines, the windows, and readings kept from one run to the next.
#include "scenario_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clocks_test {

using vboard::RunReport;
using vboard::Scenario;

// Each test builds a scenario with clocks(), runs it on the virtual board and compares the console
// text, the result word or, where repeated reads matter, the bus trace. A clock's counts are
// handed out one per read and the last one holds from then on; clocks left out of the map read
// their healthy values. The order of kClockNames is the order in which the lines are printed.
const char *const kClockNames[] = {"CLK95211_OUT0_SYSCLK2", "CLK95211_OUT1_SYSCLK1", "CLK95211_OUT2_SYSCLK0",
                                   "CLK95211_OUT9_B206_REFCLK0", "CLK95314_OUT2_B206_REFCLK1"};

// Each entry of batches is one run within the same scenario, so {0x1, 0x1} runs the clock test
// twice and yields two results.
Scenario clocks(std::map<std::string, std::vector<uint32_t>> counts, std::vector<uint32_t> batches = {0x1})
{
    Scenario s;
    s.batches = std::move(batches);
    s.clock_counts = std::move(counts);
    return s;
}

std::string line(const std::string &name, const std::string &value, bool passed)
{
    std::string padded = name;
    // The 26-character REFCLK names are longer than the column, and resize() without this check
    // would cut them to 24; the 21-character SYSCLK names get three spaces.
    if (padded.size() < 24)
        padded.resize(24, ' ');
    return padded + " = " + value + (passed ? "\t passed\r\n" : "\t failed\r\n");
}

TEST(ClocksTest, HealthyBoardPassesWithOneLinePerClock)
{
    const RunReport r = run_scenario(clocks({}));
    const std::string expected = "Testing Clocks\r\n\r\n\r\n" + line(kClockNames[0], " 319.999969472", true) +
                                 line(kClockNames[1], " 319.999969472", true) + line(kClockNames[2], " 319.999969472", true) +
                                 line(kClockNames[3], " 322.000030517", true) + line(kClockNames[4], " 400.000000000", true) +
                                 "\n\rClocks Test PASSED!!\r\n";
    EXPECT_NE(r.console.find(expected), std::string::npos) << r.console;
    // Bit 31 is set in passing and failing results alike; a failure adds the bit the batch used to
    // select the test, here 0x1.
    EXPECT_EQ(r.batches.at(0).result, 0x80000000U);
}

TEST(ClocksTest, CountJustAbove320MHzFailsOnlyTheFourHundredMHzWindow)
{
    std::map<std::string, std::vector<uint32_t>> counts;
    // A count is worth 100 / 2^20 MHz, as 4194304 counts make 400 MHz, so 3355444 * 100 / 1048576
    // = 320.000061 MHz.
    for (const char *name : kClockNames)
        counts[name] = {3355444};
    const RunReport r = run_scenario(clocks(counts));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(r.console.find(line(kClockNames[i], " 320.000061035", true)), std::string::npos) << kClockNames[i];
    // Matching the last clock's line and the summary as one string also proves that nothing is
    // printed between them.
    EXPECT_NE(r.console.find(line(kClockNames[4], " 320.000061035", false) + "\r\n1 Clocks Failed\r\n\r\n\n\rClocks Test FAILED!!"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.batches.at(0).result, 0x80000001U);
    EXPECT_EQ(r.exit_status(), 1);
}

TEST(ClocksTest, StoppedClockIsReadInEveryPassAndFails)
{
    run_and_inspect(clocks({{kClockNames[2], {0}}}), [](vboard::Board &board, const RunReport &r) {
        EXPECT_NE(r.console.find(line(kClockNames[2], "   0.000000000", false)), std::string::npos) << r.console;
        EXPECT_NE(r.console.find("\r\n1 Clocks Failed\r\n"), std::string::npos);
        size_t stuck_reads = 0, healthy_reads = 0;
        for (const auto &e : board.trace().entries()) {
            // Clock 2 is read at 0xB0020000 and clock 0 at 0xB0000000; the comparison adds 1 for
            // each matching bus access.
            stuck_reads += e.is_bus() && e.address == 0xB0020000;
            healthy_reads += e.is_bus() && e.address == 0xB0000000;
        }
        EXPECT_EQ(stuck_reads, 1000U);
        EXPECT_EQ(healthy_reads, 1U) << "a clock inside its window is not read again";
    });
}

TEST(ClocksTest, FullScaleCounterAndSeveralFailuresAreCounted)
{
    // 0xFFFFFF counts are 1599.9999046 MHz, but the printed digits are those of the nearest
    // single-precision value, 1599.99987793, its fraction rounded once more when scaled to nine
    // digits.
    const RunReport r = run_scenario(clocks({{kClockNames[0], {0xFFFFFF}}, {kClockNames[4], {0}}}));
    EXPECT_NE(r.console.find(line(kClockNames[0], "1599.999877952", false)), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("\r\n2 Clocks Failed\r\n"), std::string::npos);
}

TEST(ClocksTest, ReadingsThatPassedAreKeptForTheNextRun)
{
    // Clock 0 would read 0 after its first reading; clock 4 reads 0 for the whole first run
    // and its nominal count from then on.
    std::vector<uint32_t> late(1000, 0);
    // This is the 1001st reading: the first run uses up the 1000 zeros, one per pass, and the
    // second run gets the nominal count at once.
    late.push_back(4194304);
    const RunReport r = run_scenario(clocks({{kClockNames[0], {3355444, 0}}, {kClockNames[4], late}}, {0x1, 0x1}));
    ASSERT_EQ(r.batches.size(), 2U);
    EXPECT_EQ(r.batches[0].result, 0x80000001U);
    EXPECT_EQ(r.batches[1].result, 0x80000000U);
    // A fresh reading of clock 0 in the second run would print 0, so the second match can only
    // come from the kept value.
    EXPECT_EQ(occurrences(r.console, line(kClockNames[0], " 320.000061035", true)), 2U);
    EXPECT_NE(r.console.find(line(kClockNames[4], " 400.000000000", true)), std::string::npos);
}

TEST(ClocksTest, SamplingTakesAThousandShortSleeps)
{
    const RunReport r = run_scenario(clocks({}));
    const vboard::TestRecord &test = r.batches.at(0).tests.at(0);
    // 1000 sleeps of 10 us (990 counts each), the reads, and the printing of the test's
    // console at the UART's rate.
    const double sleeps = 1000 * 990 / 99999001.0;
    // The sleeps alone take about 9.9 ms. The last 32 bytes may still be in the FIFO when the test
    // ends, which lowers the bound; the 2 ms above leaves room for the reads.
    EXPECT_GT(test.virtual_s, sleeps + console_seconds(console_bytes(test) - 32)) << "less the FIFO's 32 bytes";
    EXPECT_LT(test.virtual_s, sleeps + console_seconds(console_bytes(test)) + 0.002);
}

} // namespace clocks_test
