/* LED test: shows walking, blinking and shrinking patterns on the four user LEDs, each
 * held for a second, so the operator sees every LED light and go out. Judges nothing. */
#include "leds.h"

#include "board_tests.h"
#include "common.h"
#include "failure_lines.h"
#include "kel_printf.h"
#include "keltimer.h"
#include "kgpio.h"
#include "profile.h"

#define LED_DELAY (1U * _Secs)
#define LED_TEST_PASSES 2U
#define LED_BLINKS 4U

void LedWriteShow(KGpio *LedPort, u32 value)
{
    KGpio_DiscreteWrite(LedPort, LED_CHANNEL, value);
    usleep(LED_DELAY);
}

int leds_test(void)
{
    KGpio LedPort;

    if (KGpio_Initialize(&LedPort, GPIO_LED_BASE_ADDR) != 0) {
        kel_printf(LED_PORT_INIT_FAILED);
        return TEST_FAILED;
    }
    KGpio_SetDataDirection(&LedPort, LED_CHANNEL, 0U);

    for (u32 Pass = 0U; Pass < LED_TEST_PASSES; Pass++) {
        for (u32 Led = 0U; Led < LED_TEST_COUNT; Led++)
            LedWriteShow(&LedPort, 1U << Led);

        for (u32 Blink = 0U; Blink < LED_BLINKS; Blink++) {
            LedWriteShow(&LedPort, LED_TEST_ALL_MASK);
            LedWriteShow(&LedPort, 0U);
        }

        /* Shrinks to 0, so every LED is off when the test returns. */
        u32 Value = LED_TEST_ALL_MASK;
        for (u32 Led = 0U; Led < LED_TEST_COUNT; Led++) {
            Value >>= 1U;
            LedWriteShow(&LedPort, Value);
        }
    }
    return TEST_COMPLETED;
}
