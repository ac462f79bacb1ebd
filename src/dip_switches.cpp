/* DIP-switch test: the operator turns all four DIP switches on, then all off again, each
 * within a minute. Meanwhile the LEDs blink together, slowly while no switch is on and
 * fast once some are, so the operator sees the test running and how far it got. */
#include "board_tests.h"
#include "common.h"
#include "failure_lines.h"
#include "kel_printf.h"
#include "keltimer.h"
#include "kgpio.h"
#include "leds.h"
#include "profile.h"

#define DIP_CHANNEL 1U
#define DIP_SWITCH_MASK ((u8)((1U << DIP_SWITCH_COUNT) - 1U))
#define DIP_TEST_DELAY (10U * _mSecs)
#define DIP_SWITCH_READ_TIMEOUT_SEC 60U
#define SWITCH_READ_TIMEOUT ((DIP_SWITCH_READ_TIMEOUT_SEC * _Secs) / DIP_TEST_DELAY)

/* Blink periods, counted in polls of DIP_TEST_DELAY. */
#define BLINK_SLOW 100U /* about once a second */
#define BLINK_FAST 25U  /* about every 250 ms */

typedef struct {
    KGpio LedPort;
    KGpio DipPort;
    u8 LedVal;      /* pattern last written to the LEDs */
    u32 Counter;    /* polls so far; runs on from phase 1 into phase 2 */
    u32 BlinkCount; /* current blink period in polls */
} DipTest;

static void BlinkStep(DipTest *Test)
{
    if (Test->Counter % Test->BlinkCount == 0U) {
        Test->LedVal ^= LED_TEST_ALL_MASK;
        KGpio_DiscreteWrite(&Test->LedPort, LED_CHANNEL, Test->LedVal);
    }
}

/* One poll: the switches' bits, then the polling period. */
static u8 ReadSwitches(DipTest *Test)
{
    const u8 DipReadData = (u8)(KGpio_DiscreteRead(&Test->DipPort, DIP_CHANNEL) & DIP_SWITCH_MASK);
    usleep(DIP_TEST_DELAY);
    return DipReadData;
}

/* Waits for all switches on. The blink turns fast at the first switch seen on and stays
 * fast, even if switches go off again. TEST_FAILED after SWITCH_READ_TIMEOUT polls. */
static int WaitAllOn(DipTest *Test)
{
    Test->Counter = 1U;
    Test->BlinkCount = BLINK_SLOW;
    for (;;) {
        BlinkStep(Test);
        const u8 DipReadData = ReadSwitches(Test);
        if (DipReadData != 0U) {
            Test->BlinkCount = BLINK_FAST;
            if (DipReadData == DIP_SWITCH_MASK)
                return TEST_PASSED;
        }
        Test->Counter++;
        if (Test->Counter == SWITCH_READ_TIMEOUT + 1U) {
            Test->Counter = SWITCH_READ_TIMEOUT;
            kel_printf(DIP_SWITCH_READ_TIMEOUT);
            return TEST_FAILED;
        }
    }
}

/* Waits for all switches off, blinking slowly while all are on and fast while only some
 * are; SWITCH_READ_TIMEOUT further polls at most. Leaves the LEDs off. */
static int WaitAllOff(DipTest *Test, int Status)
{
    const u32 Timeout = Test->Counter + SWITCH_READ_TIMEOUT;
    for (;;) {
        Test->Counter++;
        BlinkStep(Test);
        const u8 DipReadData = ReadSwitches(Test);
        if (DipReadData == DIP_SWITCH_MASK) {
            Test->BlinkCount = BLINK_SLOW;
        } else if (DipReadData == 0U) {
            KGpio_DiscreteWrite(&Test->LedPort, LED_CHANNEL, 0U);
            return Status;
        } else {
            Test->BlinkCount = BLINK_FAST;
        }
        if (Test->Counter == Timeout) {
            kel_printf(DIP_SWITCH_READ_TIMEOUT);
            KGpio_DiscreteWrite(&Test->LedPort, LED_CHANNEL, 0U);
            return TEST_FAILED;
        }
    }
}

int dip_switches_test(void)
{
    DipTest Test;
    Test.LedVal = 0U;

    if (KGpio_Initialize(&Test.LedPort, GPIO_LED_BASE_ADDR) != 0) {
        kel_printf(DIP_LED_PORT_INIT_FAILED);
        return TEST_FAILED;
    }
    if (KGpio_Initialize(&Test.DipPort, GPIO_DIP_BASE_ADDR) != 0) {
        kel_printf(DIP_PORT_INIT_FAILED);
        return TEST_FAILED;
    }
    KGpio_SetDataDirection(&Test.LedPort, LED_CHANNEL, 0U);
    KGpio_SetDataDirection(&Test.DipPort, DIP_CHANNEL, DIP_SWITCH_MASK);

    kel_printf("\r\n\rDIP switches read timeout = %d secs\r\n", DIP_SWITCH_READ_TIMEOUT_SEC);

    /* A phase-1 timeout still waits for the switches to be off (at once, when nobody
     * touched them) before the failure is returned. */
    const int Status = WaitAllOn(&Test);
    return WaitAllOff(&Test, Status);
}
