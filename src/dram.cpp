/* DRAM test: not built yet. */
#include "board_tests.h"

int dram_test(void) { return test_not_built("DRAM"); }
