/* Processor configuration record of the TQB710's application core. */
#include "karmv8.h"

#include "kel_drvcfg.h"
#include "kparameters.h"

KARMv8_Config KARMv8_ConfigTable[] KEL_DRVCFG_SECTION = {
    {KPAR_CPU_TIMESTAMP_CLK_FREQ, KPAR_CPU_CORE_CLOCK_FREQ_HZ, KPAR_CPU_ID},
};
