/* Configuration record of the OSPI flash controller, generated from the board's hardware
 * description, and its lookup by base address. */
#pragma once

#include "kel_types.h"
#include "kparameters.h"

/* How the flash devices hang off the controller. */
#define KOSPISBL_CONNECTION_MODE_SINGLE 0U
#define KOSPISBL_CONNECTION_MODE_STACKED 1U

typedef struct {
    char *Name;          /* compatible string */
    UINTPTR BaseAddress; /* base of the controller's registers */
    u32 InputClockHz;    /* reference clock of the controller */
    u8 IsCacheCoherent;  /* 1 if the controller's DMA is cache coherent */
    u8 ConnectionMode;   /* KOSPISBL_CONNECTION_MODE_... */
    u16 IntrId;          /* interrupt number | 0x4000 */
    UINTPTR IntrParent;  /* interrupt controller receiving it */
    u8 BusWidth;         /* flash data lines */
} KOspiSbl_Config;

static_assert(offsetof(KOspiSbl_Config, Name) == 0U);
static_assert(offsetof(KOspiSbl_Config, BaseAddress) == 8U);
static_assert(offsetof(KOspiSbl_Config, InputClockHz) == 16U);
static_assert(offsetof(KOspiSbl_Config, IsCacheCoherent) == 20U);
static_assert(offsetof(KOspiSbl_Config, ConnectionMode) == 21U);
static_assert(offsetof(KOspiSbl_Config, IntrId) == 22U);
static_assert(offsetof(KOspiSbl_Config, IntrParent) == 24U);
static_assert(offsetof(KOspiSbl_Config, BusWidth) == 32U);
static_assert(sizeof(KOspiSbl_Config) == 40U);

extern KOspiSbl_Config KOspiSbl_ConfigTable[KPAR_KOSPISBL_NUM_INSTANCES + 1U];

/* Unlike the other kinds, 0 is not a wildcard here: it finds nothing. */
KOspiSbl_Config *KOspiSbl_LookupConfig(UINTPTR BaseAddress);
