/* Redistributor search of the GIC-v3 driver. */
#include "kscugic_hw.h"

UINTPTR KScuGic_GetRedistBaseAddr(void)
{
    const u64 Affinity = read_mpidr_el1() & KSCUGIC_MPIDR_AFFINITY_MASK;
    /* The window has a fixed number of frames; the type register's last-frame bit is not
     * needed to end the search. */
    for (UINTPTR Frame = KSCUGIC_RDIST_START_ADDR; Frame < KSCUGIC_RDIST_END_ADDR; Frame += KSCUGIC_RDIST_OFFSET) {
        const u64 Typer = Kel_In64(Frame + KSCUGIC_RDIST_TYPER_OFFSET);
        if ((Typer >> KSCUGIC_GICR_TYPER_AFFINITY_SHIFT) == Affinity) {
            return Frame;
        }
    }
    return 0U;
}
