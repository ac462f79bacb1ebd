/* Cache maintenance of the application core at EL3: the data and instruction caches on
 * and off, and clean-and-invalidate by address around DMA. The on/off state lives only in
 * SCTLR_EL3; nothing is kept in memory. */
#pragma once

#include "kel_types.h"

void Kel_DCacheEnable(void);
void Kel_DCacheDisable(void);
void Kel_DCacheInvalidate(void);
void Kel_DCacheInvalidateRange(INTPTR adr, INTPTR len);
void Kel_ICacheEnable(void);
void Kel_ICacheDisable(void);

/* Cleaning and invalidating are one operation here: dirty lines reach memory before they
 * are dropped, which serves before a DMA write to memory as well as before reading a
 * DMA buffer. */
static inline void Kel_DCacheFlushRange(INTPTR adr, INTPTR len) { Kel_DCacheInvalidateRange(adr, len); }
