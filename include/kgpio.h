/* Polled driver of the AXI GPIO blocks in the programmable logic: binds a caller-owned
 * instance record to one block of the configuration table, then reads and writes whole
 * channel registers. Nothing is cached: every read goes to the block. */
#pragma once

#include "kgpio_g.h"
#include "kel_types.h"

typedef struct {
    UINTPTR BaseAddress;  /* base of the block's registers */
    u32 IsReady;          /* KEL_COMPONENT_IS_READY once initialised */
    int InterruptPresent; /* from the configuration record; the driver never uses it */
    int IsDual;           /* 1 if channel 2 exists */
} KGpio;

static_assert(offsetof(KGpio, BaseAddress) == 0U);
static_assert(offsetof(KGpio, IsReady) == 8U);
static_assert(offsetof(KGpio, InterruptPresent) == 12U);
static_assert(offsetof(KGpio, IsDual) == 16U);

/* Returns KST_SUCCESS, or KST_DEVICE_NOT_FOUND (instance left not ready) when no block has
 * this base; 0 selects the first block of the table. Touches no register. */
int KGpio_Initialize(KGpio *InstancePtr, UINTPTR BaseAddress);
/* Binds the instance to Config, reaching the registers at EffectiveAddr; always
 * KST_SUCCESS. Config is not checked. */
int KGpio_CfgInitialize(KGpio *InstancePtr, KGpio_Config *Config, UINTPTR EffectiveAddr);

/* Channel operations; Channel is 1, or 2 on a dual block. A 1 bit in a direction mask
 * makes the line an input. */
void KGpio_SetDataDirection(KGpio *InstancePtr, unsigned int Channel, u32 DirectionMask);
u32 KGpio_GetDataDirection(KGpio *InstancePtr, unsigned int Channel);
u32 KGpio_DiscreteRead(KGpio *InstancePtr, unsigned int Channel);
void KGpio_DiscreteWrite(KGpio *InstancePtr, unsigned int Channel, u32 Mask);
