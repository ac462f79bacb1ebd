/* Push-button test: the operator presses each user push button once, in any order; each
 * turn names the buttons still to press, waits for one of them and then for all buttons
 * to be released. The buttons' block is read directly, without the GPIO driver. */
#include "buttons.h"

#include "board_tests.h"
#include "common.h"
#include "failure_lines.h"
#include "kel_io.h"
#include "kel_printf.h"
#include "keltimer.h"
#include "kgpio_l.h"
#include "profile.h"

#define BUTTONS_MASK ((1U << BUTTONS_QTY) - 1U)
#define BUTTON_TIMEOUT_SEC 60U
#define BUTTON_TIMEOUT_LOOPS (BUTTON_TIMEOUT_SEC * (_Secs / _mSecs))
#define BUTTON_POLL_US (1U * _mSecs)

/* Bit b of the data register is button b; a 1 bit is a pressed button. */
static const char8 *const ButtonLabels[BUTTONS_QTY] = BUTTON_LABELS;

static u32 ReadButtons(u32 Mask) { return Kel_In32(GPIO_PB_BASE_ADDR + KGPIO_DATA_OFFSET) & Mask; }

/* Polls every millisecond until some button of Mask reads pressed (WantPressed) or none
 * does; *RegVal is the last reading. 0 once seen, 1 when BUTTON_TIMEOUT_LOOPS polls went
 * by without it. The reading taken as the time runs out is not looked at. */
static int WaitButtons(u32 Mask, bool WantPressed, u32 *RegVal)
{
    *RegVal = ReadButtons(Mask);
    u32 Timeout = BUTTON_TIMEOUT_LOOPS;
    for (;;) {
        usleep(BUTTON_POLL_US);
        if ((*RegVal != 0U) == WantPressed)
            return 0;
        *RegVal = ReadButtons(Mask);
        Timeout--;
        if (Timeout == 0U)
            return 1;
    }
}

int ReadButton(u32 accept, u32 *pressed)
{
    u32 RegVal = 0U;

    if (WaitButtons(accept, true, &RegVal) != 0) {
        kel_printf(BUTTON_READ_TIMEOUT);
        return 1;
    }
    *pressed = RegVal;
    /* Every button, not only the accepted ones, must be up before the next turn. */
    if (WaitButtons(BUTTONS_MASK, false, &RegVal) != 0) {
        kel_printf(BUTTON_READ_TIMEOUT);
        return 1;
    }
    kel_printf("Read button OK\r\n");
    return 0;
}

static u32 CountButtons(u32 Buttons)
{
    u32 Count = 0U;
    for (u32 Button = 0U; Button < BUTTONS_QTY; Button++)
        Count += (Buttons >> Button) & 1U;
    return Count;
}

/* "Press buttons SW7 or SW6 (1 of 2)": the labels of Remaining in bit order, "or " before
 * the last one, ", " between the others. */
static void PrintPrompt(u32 Remaining, u32 Turn)
{
    const u32 Count = CountButtons(Remaining);
    u32 Printed = 0U;

    kel_printf("\r\n\r\nPress %s ", Count > 1U ? "buttons" : "button");
    for (u32 Button = 0U; Button < BUTTONS_QTY; Button++) {
        if ((Remaining & (1U << Button)) == 0U)
            continue;
        Printed++;
        if (Printed > 1U && Printed == Count)
            kel_printf("or ");
        kel_printf("%s", ButtonLabels[Button]);
        if (Printed + 1U < Count)
            kel_printf(", ");
        else if (Printed < Count)
            kel_printf(" ");
    }
    kel_printf(" (%d of %d)\r\n", Turn + 1U, BUTTONS_QTY);
}

int buttons_test(void)
{
    int Status = 0;

    Kel_Out32(GPIO_PB_BASE_ADDR + KGPIO_TRI_OFFSET, BUTTONS_MASK);
    kel_printf("Button press timeout = %d secs\r\n", BUTTON_TIMEOUT_SEC);
    kel_printf("Press each button once in any order (%d buttons)\r\n", BUTTONS_QTY);

    /* A button already detected is masked out of later turns. */
    u32 Remaining = BUTTONS_MASK;
    for (u32 Turn = 0U; Turn < BUTTONS_QTY; Turn++) {
        PrintPrompt(Remaining, Turn);
        u32 Pressed = 0U;
        Status = ReadButton(Remaining, &Pressed);
        if (Status != 0)
            break;
        Remaining &= ~Pressed;
        kel_printf("Detected:");
        for (u32 Button = 0U; Button < BUTTONS_QTY; Button++) {
            if ((Pressed & (1U << Button)) != 0U)
                kel_printf(" %s", ButtonLabels[Button]);
        }
        kel_printf("\r\n");
    }
    kel_printf("\r\n");
    return Status != 0 ? TEST_FAILED : TEST_PASSED;
}
