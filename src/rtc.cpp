/* RTC test: not built yet. */
#include "board_tests.h"

int rtc_test(void) { return test_not_built("RTC"); }
