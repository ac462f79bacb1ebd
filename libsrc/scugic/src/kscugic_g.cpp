/* Interrupt controller configuration table of the TQB710: the GIC-v3 with empty handler
 * slots, then the terminator. */
#include "kscugic_g.h"

#include "kel_drvcfg.h"
#include "kparameters.h"

static char KScuGic_CompatibleName[] = "arm,gic-v3";

/* HandlerTable is left to zero-initialisation: every slot starts null. */
KScuGic_Config KScuGic_ConfigTable[] KEL_DRVCFG_SECTION = {
    {KScuGic_CompatibleName, KPAR_GIC_BASEADDR, KPAR_GIC_BASEADDR_1, {}},
    {nullptr, 0U, 0U, {}},
};
