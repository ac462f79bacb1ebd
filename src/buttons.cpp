/* Buttons test: not built yet. */
#include "board_tests.h"

int buttons_test(void) { return test_not_built("Buttons"); }
