// The RTC and device self-tests when their configuration record is missing: the RTC test
// fails silently, the self-test with its lookup message; neither touches its device.
#include "attached_board.h"
#include "fresh_process.h"

#include "board_tests.h"
#include "common.h"
#include "krtcsbk_g.h"
#include "kscugic_g.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace device_config_missing_test {

struct MissingCase {
    const char *what;
    int (*test)(void);
    std::function<void()> remove_record;
    std::string console;
    const char *device; // trace prefix of the device's registers
};

void PrintTo(const MissingCase &c, std::ostream *os) { *os << c.what; }

class MissingRecord : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingRecord, FailsWithoutTouchingTheDevice)
{
    in_fresh_process([] {
        GetParam().remove_record();
        AttachedBoard b;
        b.board.trace().keep(true, vboard::Trace::Scope::BusOnly);
        EXPECT_EQ(GetParam().test(), TEST_FAILED);
        EXPECT_EQ(b.console(), GetParam().console);
        for (const vboard::TraceEntry &e : b.board.trace().entries())
            EXPECT_NE(e.what.rfind(GetParam().device, 0), 0U) << "touched " << e.what;
    });
}

INSTANTIATE_TEST_SUITE_P(
    BoardTests, MissingRecord,
    testing::Values(MissingCase{"RTC", rtc_test, [] { KRtcSbk_ConfigTable[0].BaseAddr = 0xF12B0000; }, "", "rtc."},
                    MissingCase{"Solnara", solnara_test, [] { KScuGic_ConfigTable[0].DistBaseAddress = 0xE3000000; },
                                "\r\nStarting Solnara device Self Test...\r\nSolnara Self Test Lookup config failed\r\n!",
                                "gic"}),
    [](const testing::TestParamInfo<MissingCase> &param) { return std::string(param.param.what); });

} // namespace device_config_missing_test
