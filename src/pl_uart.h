/* The PL UART test's own steps. */
#pragma once

#include "kel_types.h"

/* Sets the UART at BaseAddress to 115200 baud, 8N1, FIFOs on. */
void pluart_init(UINTPTR BaseAddress, u32 InputClockHz);
/* Sends Msg up to its terminating zero byte: KST_SUCCESS, or KST_FAILURE at the first byte
 * the transmitter does not take in time (the rest is not sent). */
u32 pluart_printf(const char *Msg);
