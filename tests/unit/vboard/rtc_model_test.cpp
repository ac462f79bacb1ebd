// The RTC model: the count runs from virtual time at the rate the calibration gives, a
// stopped oscillator holds it, a set time loads at the next boundary, and the interrupt
// and safety-check registers behave as the driver relies on.
#include "core/clock.h"
#include "devices/rtc.h"

#include <gtest/gtest.h>

namespace rtc_model_test {

using vboard::Rtc;
using vboard::RtcConfig;
using vboard::VirtualClock;

// One second in counts of the virtual clock, the unit in which these tests advance time. Each test
// builds an Rtc on its own clock, writes registers, moves the clock and reads the registers back,
// so the results depend on virtual time and not on the speed of the host. The order of writes and
// advances matters, because a new calibration or set time takes effect at a second boundary and
// not at the write.
constexpr uint64_t kSecond = vboard::kCounterHz;

struct RateCase {
    const char *what;
    uint32_t calibration;
    uint32_t crystal_hz;
    uint32_t counted_in_10s;
};

void PrintTo(const RateCase &c, std::ostream *os) { *os << c.what; }

class RtcRate : public testing::TestWithParam<RateCase> {};

// The count rises by crystal_hz / (calibration + 1) per second. For 0x3FFF that is 32768 / 16384 =
// 2, so ten seconds give 1 + 9 * 2 = 19. For 0xFFFF it is one half: 1 in the first second, then 4
// whole counts in the other nine, 5 in total.
TEST_P(RtcRate, FollowsCrystalOverMaxTickPlusOne)
{
    VirtualClock clock;
    Rtc rtc(clock, RtcConfig{1000, true, GetParam().crystal_hz, std::nullopt, std::nullopt});
    rtc.write(Rtc::kCalibWr, 4, GetParam().calibration);
    // The extra hundredth of a second carries the clock clearly past the tenth boundary, so a
    // count due there is included.
    clock.advance(10 * kSecond + kSecond / 100);
    EXPECT_EQ(rtc.count() - 1000, GetParam().counted_in_10s);
    EXPECT_EQ(rtc.read(Rtc::kCalibRd, 4), GetParam().calibration);
}

// The first second runs at the power-on calibration (0x7FFF), the next at the new one.
INSTANTIATE_TEST_SUITE_P(Rtc, RtcRate,
                         testing::Values(RateCase{"nominal", 0x7FFF, 32768, 10},
                                         RateCase{"calibrated for half the crystal: twice as fast", 0x3FFF, 32768, 19},
                                         RateCase{"calibrated for a crystal twice as fast: half speed", 0xFFFF, 32768, 5},
                                         RateCase{"slow crystal", 0x7FFF, 16384, 5}),
                         [](const testing::TestParamInfo<RateCase> &param) { return "case" + std::to_string(param.index); });

TEST(RtcModel, StoppedOscillatorHoldsTheCountAndNeverLoadsASetTime)
{
    VirtualClock clock;
    // 77 is what the set-time register reads before any write; the write below replaces it
    // although the count never takes the new value.
    Rtc rtc(clock, RtcConfig{5000, false, 32768, 77, std::nullopt});
    EXPECT_EQ(rtc.read(Rtc::kSetTimeRd, 4), 77U);
    rtc.write(Rtc::kSetTimeWr, 4, 9000);
    clock.advance(100 * kSecond);
    EXPECT_EQ(rtc.read(Rtc::kCurTime, 4), 5000U);
    EXPECT_EQ(rtc.read(Rtc::kSetTimeRd, 4), 9000U);
    EXPECT_EQ(rtc.read(Rtc::kIntSts, 4), 0U);
}

TEST(RtcModel, SetTimeLoadsAtTheNextBoundaryAndSetsTheSecondsBit)
{
    VirtualClock clock;
    Rtc rtc(clock, RtcConfig{});
    clock.advance(kSecond / 2);
    EXPECT_EQ(rtc.read(Rtc::kCurTick, 4), 16383U) << "just short of half the 32768 ticks";
    rtc.write(Rtc::kSetTimeWr, 4, 42);
    EXPECT_EQ(rtc.read(Rtc::kCurTime, 4), RtcConfig{}.start);
    EXPECT_EQ(rtc.read(Rtc::kIntSts, 4), 0U);
    // Written as a difference so that the two advances add up to exactly kSecond even if halving
    // it rounds down.
    clock.advance(kSecond - kSecond / 2);
    EXPECT_EQ(rtc.read(Rtc::kCurTime, 4), 42U);
    EXPECT_EQ(rtc.read(Rtc::kIntSts, 4), Rtc::kIntSecs);
    rtc.write(Rtc::kIntSts, 4, Rtc::kIntSecs);
    EXPECT_EQ(rtc.read(Rtc::kIntSts, 4), 0U) << "write 1 to clear";
    clock.advance(kSecond);
    EXPECT_EQ(rtc.read(Rtc::kCurTime, 4), 43U);
    // The readback keeps the 42 that was written while the count has moved on to 43.
    EXPECT_EQ(rtc.report(), (nlohmann::json{{"count", 43}, {"set_time_readback", 42}}));
}

TEST(RtcModel, MaskResetsToBothAndFollowsEnableAndDisable)
{
    VirtualClock clock;
    Rtc rtc(clock, RtcConfig{});
    EXPECT_EQ(rtc.read(Rtc::kIntMsk, 4), 0x3U);
    // A set mask bit means the interrupt is off, so enabling bit 0 clears it: 0x3 becomes 0x2.
    // Disabling sets bits again.
    rtc.write(Rtc::kIntEn, 4, 0x1);
    EXPECT_EQ(rtc.read(Rtc::kIntMsk, 4), 0x2U);
    rtc.write(Rtc::kIntDis, 4, 0x3);
    EXPECT_EQ(rtc.read(Rtc::kIntMsk, 4), 0x3U);
    rtc.write(Rtc::kIntMsk, 4, 0x0);
    EXPECT_EQ(rtc.read(Rtc::kIntMsk, 4), 0x3U) << "read only";
}

TEST(RtcModel, SafetyCheckHoldsWhatIsWrittenUnlessStuck)
{
    VirtualClock clock;
    Rtc working(clock, RtcConfig{});
    working.write(Rtc::kSafetyCheck, 4, 0x1234);
    EXPECT_EQ(working.read(Rtc::kSafetyCheck, 4), 0x1234U);
    // The last field fixes what the register reads, so the 0 written next has no effect on it.
    Rtc stuck(clock, RtcConfig{1, true, 32768, std::nullopt, 0xDEAD});
    stuck.write(Rtc::kSafetyCheck, 4, 0);
    EXPECT_EQ(stuck.read(Rtc::kSafetyCheck, 4), 0xDEADU);
}

} // namespace rtc_model_test
