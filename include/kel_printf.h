/* Console output: a small unbuffered formatter and the console's byte path (the console
 * UART, with every output byte copied into the debug communications channel). */
#pragma once

#include <cstdarg>

#include "kel_types.h"

void kel_printf(const char8 *ctrl1, ...);
void kel_vprintf(const char8 *ctrl1, va_list argp);

void outbyte(char8 c);
char8 inbyte(void);
