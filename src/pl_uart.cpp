/* PL UART test: not built yet. */
#include "board_tests.h"

int pl_uart_test(void) { return test_not_built("PL UART"); }
