/* Driver of the GIC-v3 interrupt controller: brings the controller up for the running core
 * (redistributor, CPU interface, distributor) without enabling any interrupt. */
#pragma once

#include "kel_types.h"
#include "kscugic_g.h"
#include "kscugic_hw.h"

typedef struct {
    KScuGic_Config *Config;  /* the record the instance was initialised from */
    UINTPTR RedistBaseAddr;  /* this core's redistributor frame */
    u32 IsReady;             /* KEL_COMPONENT_IS_READY once initialised */
    u32 UnhandledInterrupts; /* interrupts that reached the stub handler */
} KScuGic;

static_assert(offsetof(KScuGic, RedistBaseAddr) == 8U);
static_assert(offsetof(KScuGic, IsReady) == 16U);
static_assert(offsetof(KScuGic, UnhandledInterrupts) == 20U);

/* The core that last initialised an instance. */
extern u32 CpuId;

/* KST_SUCCESS once the controller is up for this core (at once for a ready instance);
 * KST_FAILURE when no redistributor frame serves the core: the search has read the type
 * register of every frame of the window, and nothing has been written. EffectiveAddr is
 * not used. */
s32 KScuGic_CfgInitialize(KScuGic *InstancePtr, KScuGic_Config *ConfigPtr, u32 EffectiveAddr);
/* Disables the shared interrupts routed to this core; turns the distributor off when they
 * all are. */
void KScuGic_Stop(KScuGic *InstancePtr);
/* Default handler of every empty slot: counts the interrupt. */
void StubHandler(void *CallBackRef);
