/* QSPI test: this board has no QSPI flash; the row is never selected. */
#include "board_tests.h"
#include "common.h"

int qspi_test(void) { return TEST_FAILED; }
