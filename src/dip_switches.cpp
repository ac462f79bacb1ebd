/* DIP Switches test: not built yet. */
#include "board_tests.h"

int dip_switches_test(void) { return test_not_built("DIP Switches"); }
