/* Test results and unit constants shared by the executive and every test. */
#pragma once

#include "kel_types.h"

#define TEST_PASSED 0
#define TEST_FAILED (-1)
#define TEST_COMPLETED 1
/* Negative like a failure, so run_row sets the test's failure bit for a skipped test too. */
#define TEST_SKIPPED TEST_FAILED

#define _uSecs 1U
#define _mSecs (1000U * _uSecs)
#define _Secs (1000U * _mSecs)

#define _KiB 1024U
#define _MiB (1024U * _KiB)
/* Fits 32-bit unsigned arithmetic as 2^30, but 4U * _GiB wraps to 0. */
#define _GiB (1024U * _MiB)
#define _KB 1000U
#define _MB (1000U * _KB)
#define _GB (1000U * _MB)

#define _KHz 1000U
#define _MHz (1000U * _KHz)
#define _GHz (1000U * _MHz)

#define _Thoussand 1000U
#define _Million (1000U * _Thoussand)
#define _Billion (1000U * _Million)

#define ALL_ONES 0xFFFFFFFFU
#define ALL_ZEROS 0x00000000U

/* Needs a true array: for a pointer it divides the pointer's size by the element's. */
#define ARRAY_ELEMENTS(a) (sizeof(a) / sizeof((a)[0]))
