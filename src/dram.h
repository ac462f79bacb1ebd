/* The DRAM test's pattern tests, which a test of the module can run on any window. */
#pragma once

#include "kel_types.h"

/* TEST0 to TEST4 over the 32-bit words from BaseAddr to HighAddr, both included; the sum
 * of their error counts. */
u32 DdrxMemTest(u64 BaseAddr, u64 HighAddr);

/* TEST3's read-back buffer: words 0 to 15 for the low block, 16 to 31 for the high one. */
extern u32 DataBuffer[32];
