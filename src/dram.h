/* The DRAM test's pattern tests, exposed for tests of the module. */
#pragma once

#include "kel_types.h"

/* TEST0 to TEST4 over the 32-bit words from BaseAddr to HighAddr, both included; the sum
 * of their error counts. TEST0, TEST1 and TEST4 cover any such window of whole words.
 * TEST2 and TEST3 are made for the 8 MiB window the DRAM test passes: TEST2 probes
 * BaseAddr with each of address bits 2 to 23 set, and TEST3 runs 65536 pairs of 64-byte
 * blocks, up from BaseAddr and down from HighAddr. They keep to the window when BaseAddr
 * is 8 MiB aligned and HighAddr is BaseAddr + 0x800000; on a smaller window they access
 * words outside it, and on a larger one they leave words unchecked. */
u32 DdrxMemTest(u64 BaseAddr, u64 HighAddr);

/* TEST3's read-back buffer: words 0 to 15 for the low block, 16 to 31 for the high one. */
extern u32 DataBuffer[32];
