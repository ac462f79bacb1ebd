/* OSPI controller configuration table of the TQB710: the one controller, then the
 * terminator. */
#include "kospisbl_g.h"

#include "kel_drvcfg.h"
#include "kparameters.h"

static char KOspiSbl_CompatibleName[] = "orq,solnara2-ospi";

KOspiSbl_Config KOspiSbl_ConfigTable[] KEL_DRVCFG_SECTION = {
    {
        KOspiSbl_CompatibleName,
        KPAR_OSPI_BASEADDR,
        KPAR_KOSPISBL_0_OSPI_CLK_FREQ_HZ,
        0U, /* DMA not cache coherent: buffers are maintained by hand */
        KOSPISBL_CONNECTION_MODE_SINGLE,
        KPAR_KOSPISBL_0_INTR_ID,
        KPAR_GIC_BASEADDR,
        KPAR_KOSPISBL_0_BUS_WIDTH,
    },
    {nullptr, 0U, 0U, 0U, 0U, 0U, 0U, 0U},
};
