// The RTC test on the virtual board: a working clock, a stopped one, a failing self-test,
// and read-back registers whose dates lie at and beyond the ends of the calendar.
#include "device_scenarios.h"
#include "scenario_run.h"

#include <gtest/gtest.h>

#include <string>

namespace rtc_test {

using vboard::RunReport;

constexpr uint32_t kStart = 763898400;    // the default count, 2024-03-15 10:00:00
constexpr uint32_t kSetTime = 735125400;  // 2023-04-17 09:30:00

// The test's output from "Last set time" on, with the readings it shows.
std::string rtc_output(const std::string &last_set, const std::string &current, const std::string &after_set,
                       const std::string &after_delay_1, const std::string &after_delay_2)
{
    return "\n\rLast set time for RTC is..\n\r" + last_set + "\n\r\n\rCurrent RTC time is..\n\r" + current +
           "\n\r\n\rSetting Time to Mon 17 Apr 2023 09:30:00\n\rRTC time after set is..\n\r" + after_set +
           "\n\r\n\rRTC time after delay_1 is..\n\r" + after_delay_1 + "\n\r\n\rRTC time after delay_2 is..\n\r" +
           after_delay_2 + "\n\r";
}

const std::string kStartDate = "Fri 15 Mar 2024 10:00:00";

TEST(Rtc, WorkingClockPassesAndGetsItsTimeBackPlusTheFourSeconds)
{
    // A clock test after it keeps the run going past the RTC's next whole second.
    vboard::Scenario s = device_scenario("rtc");
    s.batches = {0x2, 0x1};
    const RunReport r = run_scenario(s);
    // The time is written a second ahead and loads at the crystal's next second, at 1 s.
    // Each reading comes 2 s plus the printing before it after the last, so the two
    // readings fall just after the RTC's seconds at 2 s and 4 s: 09:30:02 and 09:30:04.
    EXPECT_EQ(test_output(r.console, "RTC"),
              rtc_output(kStartDate, kStartDate, "Mon 17 Apr 2023 09:30:00", "Mon 17 Apr 2023 09:30:02",
                         "Mon 17 Apr 2023 09:30:04"));
    ASSERT_EQ(r.batches.at(0).tests.at(0).result, "PASSED");
    EXPECT_EQ(r.batches[0].result, 0x80000000U);
    // The restore writes the time read before the test plus 4, plus the one second the
    // driver writes ahead. The test ends at about 4.1 s: the time loads at 5 s, and the
    // count runs on from there for the rest of the run.
    EXPECT_EQ(r.devices["rtc"]["set_time_readback"], kStart + 4 + 1);
    ASSERT_GT(r.virtual_s, 5.0);
    EXPECT_EQ(r.devices["rtc"]["count"], kStart + 4 + 1 + static_cast<uint32_t>(r.virtual_s - 5.0));
}

TEST(Rtc, EveryRunSetsAndPrintsTheSameTestDate)
{
    const RunReport r = run_scenario(device_scenario("rtc_twice"));
    for (size_t run = 0; run < 2; ++run) {
        const std::string out = test_output(r.console, "RTC", run);
        EXPECT_NE(out.find("\n\rSetting Time to Mon 17 Apr 2023 09:30:00\n\rRTC time after set is..\n\r"
                           "Mon 17 Apr 2023 09:30:00\n\r"),
                  std::string::npos)
            << "run " << run << ":\n" << out;
        EXPECT_EQ(r.batches.at(run).tests.at(0).result, "PASSED") << "run " << run;
    }
}

TEST(Rtc, StoppedClockFailsAndKeepsTheTestTime)
{
    const RunReport r = run_scenario(device_scenario("rtc_stopped"));
    const std::string set = "Mon 17 Apr 2023 09:30:00";
    EXPECT_EQ(test_output(r.console, "RTC"), rtc_output(kStartDate, kStartDate, set, set, set));
    ASSERT_EQ(r.batches.at(0).tests.at(0).result, "FAILED");
    EXPECT_EQ(r.batches[0].result, 0x80000002U);
    EXPECT_EQ(r.devices["rtc"]["set_time_readback"], kSetTime + 1) << "the test time, not restored";
    EXPECT_EQ(r.devices["rtc"]["count"], kStart) << "the counter never took it";
}

TEST(Rtc, SafetyCheckFaultFailsWithoutAMessageOrASetTime)
{
    const RunReport r = run_scenario(device_scenario("rtc_safety_check_stuck"));
    EXPECT_EQ(test_output(r.console, "RTC"), "");
    ASSERT_EQ(r.batches.at(0).tests.at(0).result, "FAILED");
    EXPECT_EQ(r.batches[0].result, 0x80000002U);
    EXPECT_EQ(r.devices["rtc"]["set_time_readback"], kStart);
}

struct ReadbackCase {
    const char *scenario;
    std::string last_set;
};

void PrintTo(const ReadbackCase &c, std::ostream *os) { *os << c.scenario; }

class RtcLastSetTime : public testing::TestWithParam<ReadbackCase> {};

TEST_P(RtcLastSetTime, PrintsTheReadBackRegistersDate)
{
    const RunReport r = run_scenario(device_scenario(GetParam().scenario));
    const std::string expected = "\n\rLast set time for RTC is..\n\r" + GetParam().last_set + "\n\r";
    EXPECT_EQ(test_output(r.console, "RTC").substr(0, expected.size()), expected);
    EXPECT_EQ(r.batches.at(0).tests.at(0).result, "PASSED");
}

// 0 reads as the first day; the largest count stays in December 2100, its day counting on.
INSTANTIATE_TEST_SUITE_P(Rtc, RtcLastSetTime,
                         testing::Values(ReadbackCase{"rtc_readback_zero", "Sat 01 Jan 2000 00:00:00"},
                                         ReadbackCase{"rtc_readback_beyond_2100", "Mon 12851 Dec 2100 06:28:15"}),
                         [](const auto &param) { return std::string(param.param.scenario); });

} // namespace rtc_test
