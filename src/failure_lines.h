/* The lines in which the tests report a step that failed, all in one table. The tests print
 * them from here, and the virtual board reads the same table to name the cause of a
 * failure: the step's own line, never the clean-up, restore, count or result lines that
 * follow it, nor the information lines before it. A line added to a test belongs here
 * when it reports a failing step. */
#pragma once

/* Clocks: one line per clock outside its window (name, reading in MHz). */
#define CLOCK_PASSED_LINE "%-24s = %4d.%09d\t passed\r\n"
#define CLOCK_FAILED_LINE "%-24s = %4d.%09d\t failed\r\n"

/* Solnara: the interrupt controller's record or its initialisation. */
#define SOLNARA_LOOKUP_FAILED "Solnara Self Test Lookup config failed\r\n!"
#define SOLNARA_INIT_FAILED "Solnara Self Test Initialize failed\r\n!"

/* DRAM: a word of a pattern test that read back wrong (error count, address, data). */
#define DRAM_TEST0_ERROR "\r\n\t\tTEST0 - ERROR #%d: Address = 0x%08lx, Data Expected was 0x%08X, Data Received was 0x%08lx"
#define DRAM_TEST1_ERROR "\r\n\t\tTEST1 - ERROR #%d: Address = 0x%08lx, Data Expected was 0x%08X, Data Received was 0x%08lx"
#define DRAM_TEST2_ERROR "\r\n\t\tTEST2 - ERROR #%d:, Address = 0x%08lx, Data Expected was 0x%08X, Data Received was 0x%08lx"
#define DRAM_TEST3_1_ERROR "\r\n\t\tTEST3.1 - ERROR #%d: Address = 0x%08lx, Data Expected was 0x%08X, Data Received was 0x%08lx"
#define DRAM_TEST3_2_ERROR "\r\n\t\tTEST3.2 - ERROR #%d: Address = 0x%08lx, Data Expected was 0x%08X, Data Received was 0x%08lx"
#define DRAM_TEST3_3_ERROR "\r\n\t\tTEST3.3 - ERROR #%d: Address = 0x%08lx, Data Expected was 0x%08X, Data Received was 0x%08lx"
#define DRAM_TEST3_4_ERROR "\r\n\t\tTEST3.4 - ERROR #%d: Address = 0x%08lX, Data Expected was 0x%08X, Data Received was 0x%08X"
#define DRAM_TEST4_ERROR                                                                                               \
    "\r\n\t\t    TEST4 - ERROR #%d: Address = 0x%09lx\r\n\t\t\tExpected Data = 0x%08X\r\n\t\t\tReceived Data = 0x%08X"

/* OSPI: the step of the flash sequence that failed. The restore attempt's own line after
 * a failure ("Flash original data (not) restored") is a consequence and stays out. */
#define FLASH_READ_ID_FAILED "Flash read id failed\r\n"
#define FLASH_SET_DDR_MODE_FAILED "Flash set DDR mode failed\r\n"
#define FLASH_SET_4BYTE_FAILED "Flash set 4-byte address mode failed\r\n"
#define FLASH_READ_SUB_SECTOR_FAILED "Flash read sub sector failed\r\n"
#define FLASH_ERASE_FAILED "Flash erase failed\r\n"
#define FLASH_WRITE_FAILED "Flash write failed\r\n"
#define FLASH_READ_FAILED "Flash read failed\r\n"
#define FLASH_ERASE_SUB_SECTOR_FAILED "Flash erase sub sector failed\r\n"
#define FLASH_WRITE_ORIGINAL_FAILED "Flash write original data failed\r\n"
#define FLASH_DATA_COMPARE_FAILED "Flash data compare failed\r\n"

/* PL UART: the transmitter never took the test's lines. */
#define PL_UART_STUCK "PL UART transmitter is stuck: its holding register never emptied\r\n"

/* LEDs, DIP switches: a GPIO port that did not initialise. */
#define LED_PORT_INIT_FAILED "Initialization failed 1 \r\n"
#define DIP_LED_PORT_INIT_FAILED "LED port Initialization failed\r\n"
#define DIP_PORT_INIT_FAILED "DIP Switch port Initialization failed\r\n"

/* Buttons, DIP switches: the operator's move did not come in time. */
#define BUTTON_READ_TIMEOUT "Button read timeout\r\n"
#define DIP_SWITCH_READ_TIMEOUT "DIP Switch read timeout\r\n"

/* Any test whose module is not built (its name). */
#define TEST_NOT_BUILT "%s test is not built yet\r\n"

/* The table: each failure line with the test that prints it, by the name of its banner
 * and result line (nullptr: any test). Only the virtual board reads it; the firmware
 * prints the lines above directly, so the image carries no copy of it. */
struct TestFailureLine {
    const char *test;
    const char *format;
};

inline constexpr TestFailureLine TestFailureLines[] = {
    {"Clocks", CLOCK_FAILED_LINE},
    {"Solnara", SOLNARA_LOOKUP_FAILED},
    {"Solnara", SOLNARA_INIT_FAILED},
    {"DRAM", DRAM_TEST0_ERROR},
    {"DRAM", DRAM_TEST1_ERROR},
    {"DRAM", DRAM_TEST2_ERROR},
    {"DRAM", DRAM_TEST3_1_ERROR},
    {"DRAM", DRAM_TEST3_2_ERROR},
    {"DRAM", DRAM_TEST3_3_ERROR},
    {"DRAM", DRAM_TEST3_4_ERROR},
    {"DRAM", DRAM_TEST4_ERROR},
    {"OSPI", FLASH_READ_ID_FAILED},
    {"OSPI", FLASH_SET_DDR_MODE_FAILED},
    {"OSPI", FLASH_SET_4BYTE_FAILED},
    {"OSPI", FLASH_READ_SUB_SECTOR_FAILED},
    {"OSPI", FLASH_ERASE_FAILED},
    {"OSPI", FLASH_WRITE_FAILED},
    {"OSPI", FLASH_READ_FAILED},
    {"OSPI", FLASH_ERASE_SUB_SECTOR_FAILED},
    {"OSPI", FLASH_WRITE_ORIGINAL_FAILED},
    {"OSPI", FLASH_DATA_COMPARE_FAILED},
    {"PL UART", PL_UART_STUCK},
    {"LEDs", LED_PORT_INIT_FAILED},
    {"Buttons", BUTTON_READ_TIMEOUT},
    {"DIP Switches", DIP_LED_PORT_INIT_FAILED},
    {"DIP Switches", DIP_PORT_INIT_FAILED},
    {"DIP Switches", DIP_SWITCH_READ_TIMEOUT},
    {nullptr, TEST_NOT_BUILT},
};
