// The RTC test's date line: names from the two tables, and a week day or month beyond
// them printed as "???" instead of read from past the table.
#include "attached_board.h"

#include "rtc.h"

#include <gtest/gtest.h>

#include <string>

namespace rtc_print_test {

// Prints dates through an attached board's console and compares the whole line, first from
// filled-in date records, then from a clock the scenario has set.
struct PrintCase {
    KRtcSbk_DT dt;
    std::string line;
};

void PrintTo(const PrintCase &c, std::ostream *os) { *os << c.line; }

class RtcPrintDateTime : public testing::TestWithParam<PrintCase> {};

TEST_P(RtcPrintDateTime, PrintsOneLine)
{
    AttachedBoard b;
    PrintDateTime(&GetParam().dt);
    EXPECT_EQ(b.console(), GetParam().line);
}

// The last field alone picks the week day, 0 for Fri up to 6 for Thu, and month 0 prints three
// spaces. The last row's month and week day would be negative as signed numbers, which an upper
// bound alone would let through.
INSTANTIATE_TEST_SUITE_P(
    Rtc, RtcPrintDateTime,
    testing::Values(PrintCase{{2023, 4, 17, 9, 30, 0, 3}, "Mon 17 Apr 2023 09:30:00\n\r"},
                    PrintCase{{2000, 1, 1, 0, 0, 0, 0}, "Fri 01 Jan 2000 00:00:00\n\r"},
                    PrintCase{{2099, 12, 31, 23, 59, 59, 6}, "Thu 31 Dec 2099 23:59:59\n\r"},
                    PrintCase{{2024, 0, 5, 1, 2, 3, 2}, "Sun 05     2024 01:02:03\n\r"},
                    PrintCase{{2024, 13, 5, 1, 2, 3, 7}, "??? 05 ??? 2024 01:02:03\n\r"},
                    PrintCase{{2024, 0xFFFFFFFF, 5, 1, 2, 3, 0x80000000}, "??? 05 ??? 2024 01:02:03\n\r"}),
    [](const testing::TestParamInfo<PrintCase> &param) { return "case" + std::to_string(param.index); });

TEST(Rtc, PrintRtcDateTimeReadsTheClockAndPrintsItsDate)
{
    vboard::Scenario s;
    // 735125400 seconds are 8508 days and 34200 seconds (09:30); with 1 January 2000 as day 1, day
    // 8508 is 17 April 2023.
    s.rtc.start = 735125400;
    AttachedBoard b(s);
    KRtcSbk rtc{};
    rtc.RtcConfig.BaseAddr = 0xF12A0000;
    PrintRTCDateTime(&rtc);
    EXPECT_EQ(b.console(), "Mon 17 Apr 2023 09:30:00\n\r");
}

} // namespace rtc_print_test
