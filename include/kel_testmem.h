/* Destructive memory tests of one shape at three access widths: write an incrementing
 * sequence over a block, read it back, report the first mismatch. Every element access
 * goes through the register access layer, so a block may start at address 0. */
#pragma once

#include "kel_types.h"

/* Subtest selectors. */
#define KEL_TESTMEM_ALLMEMTESTS 0x00U
#define KEL_TESTMEM_INCREMENT 0x01U
#define KEL_TESTMEM_WALKONES 0x02U
#define KEL_TESTMEM_WALKZEROS 0x03U
#define KEL_TESTMEM_INVERSEADDR 0x04U
#define KEL_TESTMEM_FIXEDPATTERN 0x05U
#define KEL_TESTMEM_MAXTEST KEL_TESTMEM_FIXEDPATTERN

/* First value of the incrementing sequence. */
#define KEL_TESTMEM_INIT_VALUE 1U

/* Words counts elements, not bytes. 0 when the block reads back as written, or when the
 * selector runs no test (only ALLMEMTESTS and INCREMENT test anything); -1 at the first
 * element that differs. Pattern is accepted and not used. */
s32 Kel_TestMem32(u32 *Addr, unsigned long Words, u32 Pattern, u8 Subtest);
s32 Kel_TestMem16(u16 *Addr, unsigned long Words, u16 Pattern, u8 Subtest);
s32 Kel_TestMem8(u8 *Addr, unsigned long Words, u8 Pattern, u8 Subtest);
