/* Width-aware memory copy for controller FIFOs and memory windows. */
#pragma once

#include "kel_types.h"

/* Copies cnt bytes as cnt / 4 32-bit words (each one load and one store), then one
 * halfword if 2 or 3 bytes remain, then one byte if 1 remains. No alignment adjustment
 * and no overlap handling: a FIFO register sees only whole-word accesses. */
void Kel_MemCpy(void *dst, const void *src, u32 cnt);
