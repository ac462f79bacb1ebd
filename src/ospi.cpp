/* OSPI test: not built yet. */
#include "board_tests.h"

int ospi_test(void) { return test_not_built("OSPI"); }
