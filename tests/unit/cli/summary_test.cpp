// The summary's columns: names, results, durations and starts line up down the summary
// whatever their widths, a run of an hour included.
#include "cli/summary.h"

#include <gtest/gtest.h>

#include <sstream>

namespace summary_test {

using vboard::BatchRecord;
using vboard::RunReport;
using vboard::TestRecord;

// Formats a report of three tests whose times differ widely in digits, then compares where the
// text after each number falls on the summary's lines.
TEST(Summary, ColumnsStayAlignedAtAnyWidthOfTime)
{
    RunReport report;
    report.console = std::string(100, 'x');
    // The third value is printed as the duration and the last as the start. Durations run from
    // 0.047283 to 1234.5, starts from 0.013628 to 1236.560911.
    TestRecord clocks{"Clocks", "PASSED", 0.047283, 0, 10, 0, 0.013628};
    TestRecord leds{"LEDs", "COMPLETED", 1234.5, 10, 20, 0, 1.060911};
    TestRecord buttons{"Buttons", "FAILED", 59.573139, 20, 30, 0, 1236.560911};
    report.batches = {BatchRecord{0x1C1, 0x80000080, {clocks, leds, buttons}, 0.002, 1297.2}};
    report.virtual_s = 1297.2;
    const std::string summary = vboard::cli::format_summary(report, {});
    std::istringstream lines(summary);
    std::vector<size_t> virtual_at, from_at;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" s virtual, from ") == std::string::npos)
            continue;
        virtual_at.push_back(line.find(" s virtual"));
        // The start time ends the line, so equal line lengths mean that its column lines up.
        from_at.push_back(line.size());
    }
    ASSERT_EQ(virtual_at.size(), 3U) << summary;
    EXPECT_EQ(virtual_at[0], virtual_at[1]) << summary;
    EXPECT_EQ(virtual_at[1], virtual_at[2]) << summary;
    EXPECT_EQ(from_at[0], from_at[2]) << summary;
    // Fixes the padding itself: 1.060911 gets three extra spaces to fill the eleven characters of
    // 1236.560911.
    EXPECT_NE(summary.find("  LEDs         COMPLETED    1234.500000 s virtual, from    1.060911 s\n"), std::string::npos)
        << summary;
}

} // namespace summary_test
