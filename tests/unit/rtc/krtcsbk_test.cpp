// The RTC driver: the conversions against the C library's calendar, the register
// sequences of initialisation, set and self-test, and the time-update states against the
// RTC model.
#include "attached_board.h"
#include "bus_accesses.h"

#include "krtcsbk.h"
#include "kstatus.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace krtcsbk_test {

// Seconds from the C library's epoch to the RTC's, 1999-12-31 00:00:00.
constexpr int64_t kRtcEpoch = 946598400;

// Holds the driver's record in a form the assertions can compare and print. The fields keep the
// order of KRtcSbk_DT, as the brace initialisers in both directions rely on position.
struct Date {
    u32 year, month, day, hour, min, sec, week_day;
};

// The record starts full of 99s so that a field the conversion failed to write shows up in the
// comparison instead of passing as a plausible zero.
Date converted(u32 seconds)
{
    KRtcSbk_DT dt{99, 99, 99, 99, 99, 99, 99};
    KRtcSbk_SecToDateTime(seconds, &dt);
    return {dt.Year, dt.Month, dt.Day, dt.Hour, dt.Min, dt.Sec, dt.WeekDay};
}

bool operator==(const Date &a, const Date &b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.min == b.min &&
           a.sec == b.sec && a.week_day == b.week_day;
}

void PrintTo(const Date &d, std::ostream *os)
{
    *os << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.min << ":" << d.sec << " wd"
        << d.week_day;
}

struct ConversionCase {
    u32 seconds;
    Date date;
};

void PrintTo(const ConversionCase &c, std::ostream *os) { *os << c.seconds; }

class RtcSecToDateTime : public testing::TestWithParam<ConversionCase> {};

TEST_P(RtcSecToDateTime, GivesTheDate) { EXPECT_EQ(converted(GetParam().seconds), GetParam().date); }

// The week day is the number of whole days modulo 7: 735125400 s is 8508 days and a remainder, and
// 8508 % 7 is 3, a Monday. Counts below 86400 give the same date as the day after, so 0 and 86400
// both read 1 January 2000. The largest count is 49710 days, and 31 December 2100 is day 36890, so
// the day field runs on to 31 + 12820 = 12851. The count forms the test name, so each must appear
// once.
INSTANTIATE_TEST_SUITE_P(
    Rtc, RtcSecToDateTime,
    testing::Values(ConversionCase{735125400, {2023, 4, 17, 9, 30, 0, 3}}, ConversionCase{86400, {2000, 1, 1, 0, 0, 0, 1}},
                    ConversionCase{0, {2000, 1, 1, 0, 0, 0, 1}}, ConversionCase{86399, {2000, 1, 1, 23, 59, 59, 1}},
                    ConversionCase{5184000, {2000, 2, 29, 0, 0, 0, 4}}, ConversionCase{5270400, {2000, 3, 1, 0, 0, 0, 5}},
                    ConversionCase{31622400, {2000, 12, 31, 0, 0, 0, 2}},
                    ConversionCase{3155846399, {2099, 12, 31, 23, 59, 59, 6}},
                    ConversionCase{3155846400, {2100, 1, 1, 0, 0, 0, 0}},
                    // 2100 is a common year: 28 February, then 1 March.
                    ConversionCase{3155846400 + 58 * 86400, {2100, 2, 28, 0, 0, 0, 2}},
                    ConversionCase{3155846400 + 59 * 86400, {2100, 3, 1, 0, 0, 0, 3}},
                    ConversionCase{3187382399, {2100, 12, 31, 23, 59, 59, 0}},
                    // Beyond the calendar the date stays in December 2100 and the day counts on.
                    ConversionCase{3187382400, {2100, 12, 32, 0, 0, 0, 1}},
                    ConversionCase{4294967295, {2100, 12, 12851, 6, 28, 15, 3}}),
    [](const testing::TestParamInfo<ConversionCase> &param) { return "count" + std::to_string(param.param.seconds); });

// Week day 0 is a Friday; struct tm counts from Sunday.
u32 week_day_from_tm(int tm_wday) { return static_cast<u32>((tm_wday + 2) % 7); }

// Starts at 86400 because the first day's counts share their date with the second day's and could
// not be recovered from it. Both directions are checked in each step: count to date against
// gmtime_r, then date back to count.
TEST(Rtc, ConversionsAgreeWithTheCLibraryAndInvertEachOtherFrom2000To2099)
{
    // A stride prime to the day and the minute, so every field takes many values.
    for (uint64_t count = 86400; count <= 3155846399; count += 60013) {
        const auto seconds = static_cast<u32>(count);
        const time_t t = static_cast<time_t>(kRtcEpoch + static_cast<int64_t>(count));
        std::tm expected{};
        gmtime_r(&t, &expected);
        const Date d = converted(seconds);
        // struct tm counts years from 1900 and months from 0, whereas the driver uses the full
        // year and months from 1.
        const Date want{static_cast<u32>(expected.tm_year + 1900), static_cast<u32>(expected.tm_mon + 1),
                        static_cast<u32>(expected.tm_mday), static_cast<u32>(expected.tm_hour),
                        static_cast<u32>(expected.tm_min), static_cast<u32>(expected.tm_sec),
                        week_day_from_tm(expected.tm_wday)};
        // ASSERT stops at the first mismatch; the loop takes over 52,000 steps and would otherwise
        // repeat the same failure many times.
        ASSERT_EQ(d, want) << "count " << seconds;
        // A new record is built each time because the conversion overwrites its argument. The week
        // day is passed as 0 to show that the result does not depend on it.
        KRtcSbk_DT dt{d.year, d.month, d.day, d.hour, d.min, d.sec, 0};
        ASSERT_EQ(KRtcSbk_DateTimeToSec(&dt), seconds);
    }
}

// The argument is an in-out record: afterwards Year is 23 and Day is 31 + 28 + 31 + 17 = 107,
// while Month is unchanged. A caller that still needs the date must keep a copy, since the
// rewritten record no longer holds the day of the month.
TEST(Rtc, DateTimeToSecRewritesTheRecordAndTakesAShortYear)
{
    KRtcSbk_DT full{2023, 4, 17, 9, 30, 0, 3};
    EXPECT_EQ(KRtcSbk_DateTimeToSec(&full), 735125400U);
    EXPECT_EQ(full.Year, 23U) << "the offset from 2000";
    EXPECT_EQ(full.Day, 107U) << "the day of the year";
    EXPECT_EQ(full.Month, 4U);

    // Year 23 means the same as 2023, and the wrong week day, 6 instead of 3, has no effect.
    KRtcSbk_DT short_year{23, 4, 17, 9, 30, 0, 6};
    EXPECT_EQ(KRtcSbk_DateTimeToSec(&short_year), 735125400U);

    KRtcSbk_DT january{2024, 1, 20, 0, 0, 0, 0};
    const u32 seconds = KRtcSbk_DateTimeToSec(&january);
    EXPECT_EQ(january.Day, 20U) << "January's day already is the day of the year";
    // 20 January 2024 is a Saturday, 6 in struct tm, which becomes (6 + 2) % 7 = 1 here.
    EXPECT_EQ(converted(seconds), (Date{2024, 1, 20, 0, 0, 0, week_day_from_tm(6)}));

    // The RTC's epoch is one day earlier, so the first date of the calendar is a full day's count
    // and not 0.
    KRtcSbk_DT first{2000, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(KRtcSbk_DateTimeToSec(&first), 86400U);
}

// Tracing starts in the constructor, so the accesses made by initialisation are included unless a
// test clears the trace afterwards.
struct RtcBoard : AttachedBoard {
    explicit RtcBoard(const vboard::Scenario &s = {}) : AttachedBoard(s)
    {
        board.trace().keep(true, vboard::Trace::Scope::BusOnly);
    }
    std::vector<std::string> accesses() { return bus_accesses(board.trace()); }
    // Moves virtual time on by `seconds` as the firmware's waits would.
    void wait_s(double seconds) { board.clock().advance(vboard::VirtualClock::counts_from_seconds(seconds)); }
};

// Takes and returns the instance by value, so a test can preset fields before initialisation and
// its own preset object stays unchanged. The default argument is an all-zero instance, which makes
// the driver fill in its own frequency and calibration.
KRtcSbk initialised(KRtcSbk rtc = {})
{
    EXPECT_EQ(KRtcSbk_CfgInitialize(&rtc, KRtcSbk_LookupConfig(0xF12A0000), 0xF12A0000), KST_SUCCESS);
    return rtc;
}

// The list fixes the order as well as the values: calibration first, then a read and write-back of
// the control register, then 0x3 to the status register at 0x20 and to the interrupt disable
// register at 0x2C. Nothing writes the set-time register, which is why the count survives.
TEST(Rtc, CfgInitializeCalibratesStartsTheOscillatorAndMasksBothInterrupts)
{
    RtcBoard b;
    const KRtcSbk rtc = initialised();
    EXPECT_EQ(b.accesses(), (std::vector<std::string>{"W 0xF12A0008 0x7FFF", "R 0xF12A0040 0x0",
                                                      "W 0xF12A0040 0x81000000", "W 0xF12A0020 0x3",
                                                      "W 0xF12A002C 0x3"}));
    EXPECT_EQ(rtc.IsReady, KEL_COMPONENT_IS_READY);
    EXPECT_EQ(rtc.OscillatorFreq, 32768U);
    EXPECT_EQ(rtc.CalibrationValue, 0x7FFFU);
    // The stub asserts when called, so an event that arrives before a real handler is installed
    // stops the core.
    EXPECT_EQ(rtc.Handler, &KRtcSbk_StubHandler);
    EXPECT_EQ(rtc.RtcConfig.BaseAddr, 0xF12A0000U);
    EXPECT_EQ(b.board.rtc().interrupt_mask(), 0x3U);
    EXPECT_EQ(b.board.rtc().count(), vboard::RtcConfig{}.start) << "the count survives";
}

// Nonzero frequency and calibration fields are kept, where zeros would become 32768 and 0x7FFF.
// IsPeriodicAlarm is cleared whatever the caller put there.
TEST(Rtc, CfgInitializeKeepsTheCallersCalibrationAndControlBits)
{
    RtcBoard b;
    b.board.bus().write(0xF12A0040, 4, 0x1);
    // Drops the set-up write from the trace so that index 0 is the calibration and index 2 the
    // control write, 0x1 | 0x81000000 = 0x81000001.
    b.board.trace().clear();
    KRtcSbk preset{};
    preset.OscillatorFreq = 32000;
    preset.CalibrationValue = 0x7CFF;
    preset.IsPeriodicAlarm = 1;
    const KRtcSbk rtc = initialised(preset);
    EXPECT_EQ(b.accesses().at(0), "W 0xF12A0008 0x7CFF");
    EXPECT_EQ(b.accesses().at(2), "W 0xF12A0040 0x81000001");
    EXPECT_EQ(rtc.OscillatorFreq, 32000U);
    EXPECT_EQ(rtc.IsPeriodicAlarm, 0U);
}

// The counter takes a new value only at the next second, so the driver writes the time plus one:
// 735125400 is 0x2BD11F98 and 0x2BD11F99 is written. Until the seconds flag appears, a read
// returns the set value less one; after that it returns the counter.
TEST(Rtc, AfterASetTheTimeSetIsReadUntilTheCounterTakesItAtTheNextSecond)
{
    RtcBoard b;
    KRtcSbk rtc = initialised();
    // Places the set in the middle of a second. The waits that follow end at 1.1 s and 2.1 s, so
    // each crosses exactly one boundary.
    b.wait_s(0.3);
    b.board.trace().clear();
    KRtcSbk_SetTime(&rtc, 735125400);
    // The seconds flag is cleared before the time is written. A flag left from an earlier second
    // would otherwise look like the sign that the new time had been loaded.
    EXPECT_EQ(b.accesses(), (std::vector<std::string>{"W 0xF12A0020 0x1", "W 0xF12A0000 0x2BD11F99"}));
    EXPECT_EQ(rtc.TimeUpdated, 1U);
    EXPECT_EQ(b.board.rtc().count(), vboard::RtcConfig{}.start) << "not loaded before the boundary";

    b.board.trace().clear();
    EXPECT_EQ(KRtcSbk_GetCurrentTime(&rtc), 735125400U);
    EXPECT_EQ(b.accesses(), (std::vector<std::string>{"R 0xF12A0024 0x3", "R 0xF12A0020 0x0", "R 0xF12A0004 0x2BD11F99"}));
    EXPECT_EQ(rtc.TimeUpdated, 1U);

    b.wait_s(0.8); // past the boundary at 1 s
    EXPECT_EQ(b.board.rtc().count(), 735125401U);
    EXPECT_EQ(KRtcSbk_GetCurrentTime(&rtc), 735125401U);
    EXPECT_EQ(rtc.TimeUpdated, 0U) << "settled";
    b.wait_s(1.0);
    EXPECT_EQ(KRtcSbk_GetCurrentTime(&rtc), 735125402U);
}

// Adding one to 0xFFFFFFFF stores 0, and taking one off again on reading gives back the time that
// was set.
TEST(Rtc, SetTimeWrapsAtThirtyTwoBits)
{
    RtcBoard b;
    KRtcSbk rtc = initialised();
    KRtcSbk_SetTime(&rtc, 0xFFFFFFFF);
    EXPECT_EQ(b.board.rtc().set_time_readback(), 0U);
    EXPECT_EQ(KRtcSbk_GetCurrentTime(&rtc), 0xFFFFFFFFU);
}

// With the seconds interrupt enabled, the driver relies on CurrTimeUpdated and not on the status
// flag, so without it the set time is returned even after two seconds. The counter took 1001 at
// the first boundary and 1002 at the second.
TEST(Rtc, AnEnabledSecondsInterruptWaitsForTheInterruptPathsFlag)
{
    RtcBoard b;
    KRtcSbk rtc = initialised();
    b.board.bus().write(0xF12A0028, 4, 0x1); // seconds interrupt enabled
    KRtcSbk_SetTime(&rtc, 1000);
    b.wait_s(2.0);
    EXPECT_EQ(KRtcSbk_GetCurrentTime(&rtc), 1000U) << "no interrupt path set CurrTimeUpdated";
    // The test stands in for the interrupt path here. The next read then uses the counter and
    // clears TimeUpdated.
    rtc.CurrTimeUpdated = 1;
    EXPECT_EQ(KRtcSbk_GetCurrentTime(&rtc), 1002U);
    EXPECT_EQ(rtc.TimeUpdated, 0U);
}

// An empty `stuck` leaves the register working; a value makes it read back as that value whatever
// is written.
struct SelfTestCase {
    const char *what;
    std::optional<uint32_t> stuck;
    s32 status;
};

void PrintTo(const SelfTestCase &c, std::ostream *os) { *os << c.what; }

class RtcSelfTest : public testing::TestWithParam<SelfTestCase> {};

// Zero is the only pattern the self-test writes, so a register stuck at 0 passes. The read
// expected in the trace is the stuck value, or the 0 just written if the register works.
TEST_P(RtcSelfTest, WritesZeroToTheSafetyCheckAndReadsItBack)
{
    vboard::Scenario s;
    s.rtc.safety_check = GetParam().stuck;
    RtcBoard b(s);
    KRtcSbk rtc = initialised();
    b.board.trace().clear();
    EXPECT_EQ(KRtcSbk_SelfTest(&rtc), GetParam().status);
    char read[40];
    std::snprintf(read, sizeof read, "R 0xF12A0050 0x%X", GetParam().stuck.value_or(0));
    EXPECT_EQ(b.accesses(), (std::vector<std::string>{"W 0xF12A0050 0x0", read}));
}

// Names come from the index because the labels contain spaces, which googletest does not accept in
// test names.
INSTANTIATE_TEST_SUITE_P(Rtc, RtcSelfTest,
                         testing::Values(SelfTestCase{"working", std::nullopt, KST_SUCCESS},
                                         SelfTestCase{"stuck at 0x5A5A5A5A", 0x5A5A5A5A, KST_FAILURE},
                                         SelfTestCase{"stuck at 0", 0, KST_SUCCESS}),
                         [](const testing::TestParamInfo<SelfTestCase> &param) { return "case" + std::to_string(param.index); });

// The board model throws CoreStopped where the firmware would halt. An empty result means the call
// returned normally.
std::string stop_of(const std::function<void()> &call)
{
    try {
        call();
    } catch (const vboard::CoreStopped &stop) {
        return stop.reason;
    }
    return "";
}

// The empty trace at the end shows that the arguments are checked before the hardware is touched.
// The stub handler is called with a proper instance and event and still asserts.
TEST(Rtc, ChecksStopTheCoreBeforeAnyAccess)
{
    RtcBoard b;
    KRtcSbk not_ready{};
    KRtcSbk rtc{};
    EXPECT_EQ(stop_of([&] { KRtcSbk_CfgInitialize(nullptr, KRtcSbk_LookupConfig(0), 0xF12A0000); }), "assertion failed");
    EXPECT_EQ(stop_of([&] { KRtcSbk_CfgInitialize(&rtc, nullptr, 0xF12A0000); }), "assertion failed");
    EXPECT_EQ(stop_of([&] { KRtcSbk_SelfTest(&not_ready); }), "assertion failed");
    EXPECT_EQ(stop_of([&] { KRtcSbk_DateTimeToSec(nullptr); }), "assertion failed");
    EXPECT_EQ(stop_of([&] { KRtcSbk_StubHandler(&rtc, KRTCSBK_EVENT_SECS_GEN); }), "assertion failed");
    EXPECT_TRUE(b.accesses().empty());
}

} // namespace krtcsbk_test
