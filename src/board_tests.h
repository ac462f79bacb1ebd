/* The board tests: each runs to completion on the calling core, prints its own progress
 * and returns TEST_PASSED, TEST_FAILED or TEST_COMPLETED. */
#pragma once

int clocks_test(void);
int rtc_test(void);
int solnara_test(void);
int dram_test(void);
int ospi_test(void);
int qspi_test(void);
int pl_uart_test(void);
int leds_test(void);
int buttons_test(void);
int dip_switches_test(void);

/* Stands in for a test whose module is not built yet: says so and fails. */
int test_not_built(const char *name);
