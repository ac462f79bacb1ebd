// The LED and DIP-switch tests when a GPIO block has no configuration row: their message,
// a failed result, and no register touched.
#include "attached_board.h"
#include "fresh_process.h"

#include "board_tests.h"
#include "common.h"
#include "kgpio.h"

#include <gtest/gtest.h>

#include <string>

namespace gpio_port_missing_test {

struct MissingCase {
    const char *what;
    int (*test)(void);
    UINTPTR missing; // the block whose row is taken out of the table
    std::string console;
};

void PrintTo(const MissingCase &c, std::ostream *os) { *os << c.what; }

class MissingPort : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingPort, PrintsTheMessageAndFailsWithoutTouchingARegister)
{
    in_fresh_process([] {
        KGpio_Config *row = KGpio_LookupConfig(GetParam().missing);
        ASSERT_NE(row, nullptr);
        row->BaseAddress = 0xB00D0000; // an address where the design has no block
        AttachedBoard b;
        b.board.trace().keep(true, vboard::Trace::Scope::BusOnly);
        EXPECT_EQ(GetParam().test(), TEST_FAILED);
        EXPECT_EQ(b.console(), GetParam().console);
        EXPECT_TRUE(b.board.led_writes().empty());
        for (const vboard::TraceEntry &e : b.board.trace().entries())
            EXPECT_NE(e.what.rfind("gpio_", 0), 0U) << "touched " << e.what;
    });
}

INSTANTIATE_TEST_SUITE_P(
    BoardTests, MissingPort,
    testing::Values(MissingCase{"LED test", leds_test, 0xB0110000, "Initialization failed 1 \r\n"},
                    MissingCase{"DIP-switch test, LED block", dip_switches_test, 0xB0110000, "LED port Initialization failed\r\n"},
                    MissingCase{"DIP-switch test, switch block", dip_switches_test, 0xB0100000,
                                "DIP Switch port Initialization failed\r\n"}),
    [](const testing::TestParamInfo<MissingCase> &param) { return "case" + std::to_string(param.index); });

} // namespace gpio_port_missing_test
