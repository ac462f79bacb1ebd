/* Bounded wait for a register value. */
#include "kel_sutil.h"

#include "kel_io.h"
#include "keltimer.h"
#include "kstatus.h"

u32 Kel_WaitForEvent(UINTPTR RegAddr, u32 EventMask, u32 Event, u32 Timeout)
{
    u32 ReadsLeft = Timeout;
    if (ReadsLeft == 0U) {
        return static_cast<u32>(KST_FAILURE);
    }
    for (;;) {
        const u32 Value = Kel_In32(RegAddr) & EventMask;
        --ReadsLeft;
        if (Value == Event) {
            return static_cast<u32>(KST_SUCCESS);
        }
        /* The last read is followed by a sleep too: a failing wait lasts Timeout us. */
        usleep(1U);
        if (ReadsLeft == 0U) {
            return static_cast<u32>(KST_FAILURE);
        }
    }
}
