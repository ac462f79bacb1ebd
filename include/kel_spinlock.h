/* Spin lock for data that several cores share: a 32-bit lock word in memory all cores see
 * coherently, switched on by a flag word beside it. Not recursive; records no owner. */
#pragma once

#include "kel_types.h"

#define KEL_SPINLOCK_RESETVAL 0x40302010U /* lock word: free */
#define KEL_SPINLOCK_LOCKVAL 0x10203040U  /* lock word: held */
#define KEL_SPINLOCK_ENABLE 0x17273747    /* flag value a caller passes to switch the lock on */
#define KEL_SPINLOCK_ENABLED 0x17273747U  /* flag word: the lock is in use */

/* Records the lock and flag words. 0 on success; 1 when a lock is already configured. A
 * flag word that another core has already set leaves the lock word as it is. */
u32 Kel_InitializeSpinLock(UINTPTR lockaddr, UINTPTR lockflagaddr, u32 lockflag);
/* Take and give back the lock: 0, or 1 (doing nothing) when no lock is configured. */
u32 Kel_SpinLock(void);
u32 Kel_SpinUnlock(void);
/* 1 when a flag word is configured and holds KEL_SPINLOCK_ENABLED. */
u32 Kel_IsSpinLockEnabled(void);
/* Forgets both words without touching them. */
void Kel_ReleaseSpinLock(void);

/* Bracket a section that other cores may run too; without a configured lock it runs
 * unlocked. */
#define KEL_SPINLOCK()                        \
    do {                                      \
        if (Kel_IsSpinLockEnabled() != 0U) {  \
            (void)Kel_SpinLock();             \
        }                                     \
    } while (0)

#define KEL_SPINUNLOCK()                      \
    do {                                      \
        if (Kel_IsSpinLockEnabled() != 0U) {  \
            (void)Kel_SpinUnlock();           \
        }                                     \
    } while (0)
