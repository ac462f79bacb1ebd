/* Cross-core spin lock on a load-acquire/store-release exclusive pair. */
#include "kel_spinlock.h"

#include "kel_io.h"
#include "kreg.h"

/* 0 while no lock is configured. */
static UINTPTR Kel_Spinlock_Addr;
static UINTPTR Kel_Spinlock_Flag_Addr;

u32 Kel_InitializeSpinLock(UINTPTR lockaddr, UINTPTR lockflagaddr, u32 lockflag)
{
    if (Kel_Spinlock_Flag_Addr != 0U) {
        return 1U;
    }
    const u32 Flag = Kel_In32(lockflagaddr);
    Kel_Spinlock_Flag_Addr = lockflagaddr;
    if (Flag == KEL_SPINLOCK_ENABLED) {
        /* Another core set the lock up and may hold it now: join it, never reset it. */
        if (Kel_Spinlock_Addr != 0U) {
            return 1U;
        }
        Kel_Spinlock_Addr = lockaddr;
        return 0U;
    }
    Kel_Spinlock_Addr = lockaddr;
    Kel_Out32(lockaddr, KEL_SPINLOCK_RESETVAL);
    Kel_Out32(lockflagaddr, lockflag);
    return 0U;
}

u32 Kel_SpinLock(void)
{
    const UINTPTR Lock = Kel_Spinlock_Addr;
    if (Lock == 0U) {
        return 1U;
    }
    for (;;) {
        /* The acquire keeps the protected accesses from moving above the load that saw the
         * lock free; the exclusive store fails if another core wrote the word in between
         * (Arm ARM B2.9, synchronization and semaphores). */
        if (kel_ldaxr32(Lock) != KEL_SPINLOCK_RESETVAL) {
            continue;
        }
        if (kel_stlxr32(Lock, KEL_SPINLOCK_LOCKVAL) == 0U) {
            break;
        }
    }
    kel_dmb_sy();
    return 0U;
}

u32 Kel_SpinUnlock(void)
{
    const UINTPTR Lock = Kel_Spinlock_Addr;
    if (Lock == 0U) {
        return 1U;
    }
    /* Every write made under the lock is visible before the word says it is free. */
    kel_dmb_sy();
    Kel_Out32(Lock, KEL_SPINLOCK_RESETVAL);
    return 0U;
}

u32 Kel_IsSpinLockEnabled(void)
{
    if (Kel_Spinlock_Flag_Addr == 0U) {
        return 0U;
    }
    return (Kel_In32(Kel_Spinlock_Flag_Addr) == KEL_SPINLOCK_ENABLED) ? 1U : 0U;
}

void Kel_ReleaseSpinLock(void)
{
    Kel_Spinlock_Addr = 0U;
    Kel_Spinlock_Flag_Addr = 0U;
}
