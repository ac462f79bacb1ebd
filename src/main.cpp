/* Test executive: takes the board's name from the system controller through the PMC
 * mailbox, prints the banner, then serves the SC's run requests for ever, writing a mask
 * of the failed tests with a completion flag into the result register. */
#include "board_tests.h"
#include "common.h"
#include "kel_io.h"
#include "kel_printf.h"
#include "keltimer.h"
#include "kstatus.h"
#include "profile.h"

/* PMC general-storage registers shared with the SC */
#define GGS_REG_CTRL 0xF111003CU /* handshake state of the board-name transfer */
#define GGS_REG_DATA 0xF1110040U /* next four characters of the board name */
#define PGGS_REG1 0xF1110054U    /* run requests, one bit per test */
#define PGGS_REG3 0xF111005CU    /* failure mask of the last batch, bit 31 once complete */

/* Handshake states in GGS_REG_CTRL */
#define STATE_DATA 0x01U     /* SC: GGS_REG_DATA holds a word */
#define STATE_ACK 0x80U      /* executive: ready for the (next) word */
#define STATE_COMPLETE 0xFFU /* executive: the end of the name was seen */

#define BOARD_NAME_MAX_LEN 14U
#define SC_DATA_TIMEOUT_MS 10000U /* 1 ms polls for the whole name */
#define BATCH_COMPLETE 0x80000000U

#define NAME_POLL_US (1U * _mSecs)
#define REQUEST_POLL_US (10U * _mSecs)
#define RESULT_PAUSE_US (1U * _Secs)

typedef struct {
    u32 index;        /* request bit, also the test's bit in the failure mask; 0: never runs */
    const char8 *name;
    int (*test)(void);
} TestRow;

static const TestRow Tests[] = {
    {CLOCKS_TEST_ENABLE, "Clocks", clocks_test},
    {RTC_TEST_ENABLE, "RTC", rtc_test},
    {SOLNARA_TEST_ENABLE, "Solnara", solnara_test},
    {DRAM_TEST_ENABLE, "DRAM", dram_test},
    {OSPI_TEST_ENABLE, "OSPI", ospi_test},
    {QSPI_TEST_ENABLE, "QSPI", qspi_test},
    {PL_UART_TEST_ENABLE, "PL UART", pl_uart_test},
    {LEDS_TEST_ENABLE, "LEDs", leds_test},
    {BUTTONS_TEST_ENABLE, "Buttons", buttons_test},
    {DIP_SWITCHES_TEST_ENABLE, "DIP Switches", dip_switches_test},
};

/* Receives the board name, four characters a word, lowest byte first, until a zero byte.
 * The budget counts polls, not words: the whole name must arrive within it. */
static int SC_To_DUT_Data_Receiver(char *buf, u32 max_len)
{
    u32 Count = 0U;
    u32 Budget = SC_DATA_TIMEOUT_MS;

    Kel_Out32(GGS_REG_CTRL, STATE_ACK);
    do {
        if (Kel_In32(GGS_REG_CTRL) == STATE_DATA) {
            const u32 Word = Kel_In32(GGS_REG_DATA);
            for (u32 Byte = 0U; Byte < 4U; Byte++) {
                const char8 Character = static_cast<char8>((Word >> (8U * Byte)) & 0xFFU);
                if (Character == '\0') {
                    buf[Count] = '\0';
                    Kel_Out32(GGS_REG_CTRL, STATE_COMPLETE);
                    return KST_SUCCESS;
                }
                /* Characters beyond the buffer are dropped; the transfer goes on. */
                if (Count < max_len - 1U) {
                    buf[Count] = Character;
                    Count++;
                }
            }
            Kel_Out32(GGS_REG_CTRL, STATE_ACK);
        }
        usleep(NAME_POLL_US);
        Budget--;
    } while (Budget > 0U);

    /* Keep what arrived, as a terminated (possibly empty) name. */
    buf[Count] = '\0';
    return KST_FAILURE;
}

static const char8 *result_word(int TestStatus)
{
    switch (TestStatus) {
    case TEST_PASSED:
        return "PASSED!!";
    case TEST_COMPLETED:
        return "COMPLETED!!";
    default:
        return "FAILED!!";
    }
}

static u32 run_row(const char8 *BoardName, u32 Bit)
{
    u32 Row = 0U;
    while (Tests[Row].index != Bit)
        Row++;

    kel_printf("\n\r\n\r   **          %s - %s Test            **", BoardName, Tests[Row].name);
    kel_printf("\r\n........................................................\n\r\n\r");
    // Indirect call, one of: clocks_test, rtc_test, solnara_test, dram_test, ospi_test,
    // qspi_test, pl_uart_test, leds_test, buttons_test, dip_switches_test (the table above).
    const int TestStatus = Tests[Row].test();
    kel_printf("\n\r%s Test %s\r\n", Tests[Row].name, result_word(TestStatus));
    usleep(RESULT_PAUSE_US);
    kel_printf("........................................................\r\n");
    return TestStatus < 0 ? Tests[Row].index : 0U;
}

int main(void)
{
    char8 BoardName[BOARD_NAME_MAX_LEN];

    if (SC_To_DUT_Data_Receiver(BoardName, BOARD_NAME_MAX_LEN) != KST_SUCCESS)
        kel_printf("\r\nError getting board name from SC\r\n");

    kel_printf("\r\n********************************************************");
    kel_printf("\r\n**              %s - Board Test            **", BoardName);
    kel_printf("\r\n********************************************************");

    for (;;) {
        u32 RunTests = Kel_In32(PGGS_REG1);
        if (RunTests != 0U) {
            u32 Status = 0U;
            Kel_Out32(PGGS_REG3, 0U);
            for (u32 Row = 0U; Row < ARRAY_ELEMENTS(Tests); Row++) {
                if ((RunTests & Tests[Row].index) == 0U)
                    continue;
                /* Take the request before the test runs; later rows go by this fresh read. */
                RunTests = Kel_In32(PGGS_REG1) & ~Tests[Row].index;
                Kel_Out32(PGGS_REG1, RunTests);
                Status |= run_row(BoardName, Tests[Row].index);
            }
            Kel_Out32(PGGS_REG3, Status | BATCH_COMPLETE);
        }
        usleep(REQUEST_POLL_US);
    }
}
