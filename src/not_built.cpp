/* Placeholder result of a test whose module is not built yet. */
#include "board_tests.h"
#include "common.h"
#include "failure_lines.h"
#include "kel_printf.h"

int test_not_built(const char *name)
{
    kel_printf(TEST_NOT_BUILT, name);
    return TEST_FAILED;
}
