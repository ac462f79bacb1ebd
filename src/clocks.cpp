/* Clock-frequency test: samples the frequency counters of five programmable-logic clocks
 * until each reading lies inside its clock's window, prints one line per clock and fails
 * if any clock ends outside its window. */
#include "board_tests.h"
#include "clocks.h"
#include "common.h"
#include "failure_lines.h"
#include "kel_io.h"
#include "kel_printf.h"
#include "keltimer.h"
#include "kparameters.h"

#define MAX_SAMPLES 1000U
#define SAMPLE_PERIOD_US (10U * _uSecs)

/* A counter value stands for Counts x 100 / 2^20 MHz (exactly this single-precision value). */
static const float COUNTS_TO_MHZ = 9.5367431640625e-05F;
static const float FRACTION_DIGITS = 1e9F;

ClockCounter Clocks[CLOCK_COUNT] = {
    {"CLK95211_OUT0_SYSCLK2", KPAR_CLOCK_COUNTERS_CLK95211_OUT0_SYSCLK2_BASEADDR, 318.0F, 322.0F, 0.0F},
    {"CLK95211_OUT1_SYSCLK1", KPAR_CLOCK_COUNTERS_CLK95211_OUT1_SYSCLK1_GPIO_BASEADDR, 318.0F, 322.0F, 0.0F},
    {"CLK95211_OUT2_SYSCLK0", KPAR_CLOCK_COUNTERS_CLK95211_OUT2_SYSCLK0_GPIO_BASEADDR, 318.0F, 322.0F, 0.0F},
    {"CLK95211_OUT9_B206_REFCLK0", KPAR_CLOCK_COUNTERS_CLK95211_OUT9_B206_REFCLK0_GPIO_BASEADDR, 320.0F, 324.0F, 0.0F},
    {"CLK95314_OUT2_B206_REFCLK1", KPAR_CLOCK_COUNTERS_CLK95314_OUT2_B206_REFCLK1_GPIO_BASEADDR, 398.0F, 402.0F, 0.0F},
};

static bool outside_window(const ClockCounter *Clock) { return Clock->val < Clock->min || Clock->val > Clock->max; }

int clocks_test(void)
{
    kel_printf("Testing Clocks\r\n");

    /* Every pass runs, even once all clocks are inside; a clock inside keeps its reading. */
    for (u32 Sample = 0U; Sample < MAX_SAMPLES; Sample++) {
        for (ClockCounter &Clock : Clocks) {
            if (outside_window(&Clock)) {
                const u32 Counts = Kel_In32(Clock.CounterAddr);
                Clock.val = static_cast<float>(Counts) * COUNTS_TO_MHZ;
            }
        }
        usleep(SAMPLE_PERIOD_US);
    }

    kel_printf("\r\n\r\n");

    s32 FailCount = 0;
    for (const ClockCounter &Clock : Clocks) {
        const u32 Whole = static_cast<u32>(Clock.val);
        const u32 Decimal = static_cast<u32>((Clock.val - static_cast<float>(Whole)) * FRACTION_DIGITS);
        const bool Failed = outside_window(&Clock);
        if (Failed)
            FailCount++;
        kel_printf(Failed ? CLOCK_FAILED_LINE : CLOCK_PASSED_LINE, Clock.Name, Whole, Decimal);
    }

    if (FailCount == 0)
        return TEST_PASSED;
    kel_printf("\r\n%d Clocks Failed\r\n\r\n", FailCount);
    return TEST_FAILED;
}
