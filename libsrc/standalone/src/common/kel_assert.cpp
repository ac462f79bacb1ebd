/* The reporting end of the argument checks. */
#include "kel_assert.h"

#include "kel_stop.h"

u32 Kel_AssertStatus;
s32 Kel_AssertWait = 1;

static Kel_AssertCallback Kel_AssertCallbackRoutine;

void Kel_Assert(const char8 *File, s32 Line)
{
    // Indirect call, one of: none (nothing in this firmware sets a callback).
    if (Kel_AssertCallbackRoutine != nullptr) {
        Kel_AssertCallbackRoutine(File, Line);
    }
    /* Stop where the fault is, without printing and with the interrupt mask as it is: a
     * debugger attached afterwards finds the state untouched. */
    if (Kel_AssertWait != 0) {
        Kel_StopCore("assertion failed", File, Line);
    }
}

void Kel_AssertSetCallback(Kel_AssertCallback Routine)
{
    Kel_AssertCallbackRoutine = Routine;
}
