/* The processor's configuration record: one record, read directly as element 0. */
#pragma once

#include "kel_types.h"

typedef struct {
    u32 TimestampFreq; /* frequency of the system counter feeding the generic timer, Hz */
    u32 CpuFreq;       /* application core clock, Hz */
    u32 CpuId;         /* core the image is built for */
} KARMv8_Config;

extern KARMv8_Config KARMv8_ConfigTable[];
