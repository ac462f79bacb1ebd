/* Solnara test: not built yet. */
#include "board_tests.h"

int solnara_test(void) { return test_not_built("Solnara"); }
