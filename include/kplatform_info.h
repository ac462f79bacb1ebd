/* Identity of the running core, from its affinity register, and its boot status. */
#pragma once

#include "kel_types.h"

/* C linkage: the runtime start calls KGetBootStatus from assembly. */
extern "C" {

/* Affinity level 1 of MPIDR_EL1: the core's number within its cluster. */
u8 KGetCoreId(void);
/* Affinity level 2 of MPIDR_EL1. */
u8 KGetClusterId(void);
/* Bit 0 of the core's boot status word. */
u8 KGetBootStatus(void);

} /* extern "C" */
