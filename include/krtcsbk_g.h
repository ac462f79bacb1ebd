/* Configuration record of the SoC's real-time clock, generated from the board's hardware
 * description, and its lookup by base address. */
#pragma once

#include "kel_types.h"
#include "kparameters.h"

typedef struct {
    char *Name;         /* compatible string */
    UINTPTR BaseAddr;   /* base of the RTC's registers */
    u16 IntrId[2];      /* the RTC's two interrupts, number | 0x4000 */
    UINTPTR IntrParent; /* interrupt controller receiving them */
} KRtcSbk_Config;

static_assert(offsetof(KRtcSbk_Config, Name) == 0U);
static_assert(offsetof(KRtcSbk_Config, BaseAddr) == 8U);
static_assert(offsetof(KRtcSbk_Config, IntrId) == 16U);
static_assert(offsetof(KRtcSbk_Config, IntrParent) == 24U);
static_assert(sizeof(KRtcSbk_Config) == 32U);

extern KRtcSbk_Config KRtcSbk_ConfigTable[KPAR_KRTCSBK_NUM_INSTANCES + 1U];

/* Compares BaseAddress with BaseAddr. */
KRtcSbk_Config *KRtcSbk_LookupConfig(UINTPTR BaseAddress);
