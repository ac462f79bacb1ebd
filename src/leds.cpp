/* LEDs test: not built yet. */
#include "board_tests.h"

int leds_test(void) { return test_not_built("LEDs"); }
