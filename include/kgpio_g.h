/* Configuration records of the AXI GPIO blocks in the programmable logic, one per block,
 * generated from the board's hardware description, and their lookup by base address. */
#pragma once

#include "kel_types.h"
#include "kparameters.h"

typedef struct {
    char *Name;           /* compatible string, the same for every AXI GPIO block */
    UINTPTR BaseAddress;  /* base of the block's registers */
    int InterruptPresent; /* 1 if the block's interrupt output is wired */
    int IsDual;           /* 1 if the block has a second channel */
    u16 IntrId;           /* interrupt number | 0x4000, or 0xFFFF when not wired */
    UINTPTR IntrParent;   /* interrupt controller receiving it, or 0xFFFF when not wired */
    u16 Width;            /* channel width in bits */
} KGpio_Config;

/* Fixed by the generated table's layout under the AArch64 LP64 ABI. */
static_assert(offsetof(KGpio_Config, Name) == 0U);
static_assert(offsetof(KGpio_Config, BaseAddress) == 8U);
static_assert(offsetof(KGpio_Config, InterruptPresent) == 16U);
static_assert(offsetof(KGpio_Config, IsDual) == 20U);
static_assert(offsetof(KGpio_Config, IntrId) == 24U);
static_assert(offsetof(KGpio_Config, IntrParent) == 32U);
static_assert(offsetof(KGpio_Config, Width) == 40U);
static_assert(sizeof(KGpio_Config) == 48U);

/* IntrId and IntrParent of a block whose interrupt output is not wired. */
#define KGPIO_NO_INTERRUPT 0xFFFFU

/* One record per block, then the all-zero terminator. */
extern KGpio_Config KGpio_ConfigTable[KPAR_KGPIO_NUM_INSTANCES + 1U];

KGpio_Config *KGpio_LookupConfig(UINTPTR BaseAddress);
