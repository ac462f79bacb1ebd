/* Runtime utilities the drivers share: a bounded wait for a register value. */
#pragma once

#include "kel_types.h"

/* Waits until (32-bit register at RegAddr & EventMask) == Event, reading it at most
 * Timeout times, 1 us apart. KST_SUCCESS at the first matching read, KST_FAILURE once the
 * reads are used up (at once, without a read, for a Timeout of 0). Never writes. */
u32 Kel_WaitForEvent(UINTPTR RegAddr, u32 EventMask, u32 Event, u32 Timeout);
