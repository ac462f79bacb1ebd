/* Configuration record of the GIC-v3 interrupt controller, generated from the board's
 * hardware description, with the per-interrupt handler slots the driver fills at
 * initialisation, and its lookup by distributor base address. */
#pragma once

#include "kel_types.h"
#include "kparameters.h"

/* Interrupt inputs the handler table has a slot for, indexed by interrupt number. */
#define KSCUGIC_MAX_NUM_INTR_INPUTS 288U

typedef void (*Kel_InterruptHandler)(void *Data);

typedef struct {
    Kel_InterruptHandler Handler;
    void *CallBackRef; /* argument passed to Handler */
} KScuGic_VectorTableEntry;

typedef struct {
    char *Name;              /* compatible string */
    UINTPTR DistBaseAddress; /* GIC-v3 distributor */
    UINTPTR CpuBaseAddress;  /* on a GIC-v3, the redistributor region */
    KScuGic_VectorTableEntry HandlerTable[KSCUGIC_MAX_NUM_INTR_INPUTS];
} KScuGic_Config;

static_assert(offsetof(KScuGic_VectorTableEntry, Handler) == 0U);
static_assert(offsetof(KScuGic_VectorTableEntry, CallBackRef) == 8U);
static_assert(sizeof(KScuGic_VectorTableEntry) == 16U);
static_assert(offsetof(KScuGic_Config, Name) == 0U);
static_assert(offsetof(KScuGic_Config, DistBaseAddress) == 8U);
static_assert(offsetof(KScuGic_Config, CpuBaseAddress) == 16U);
static_assert(offsetof(KScuGic_Config, HandlerTable) == 24U);
static_assert(sizeof(KScuGic_Config) == 24U + 16U * KSCUGIC_MAX_NUM_INTR_INPUTS);

/* Writable: the driver fills HandlerTable of the record it initialises. */
extern KScuGic_Config KScuGic_ConfigTable[KPAR_KSCUGIC_NUM_INSTANCES + 1U];

/* Compares BaseAddress with DistBaseAddress only. */
KScuGic_Config *KScuGic_LookupConfig(UINTPTR BaseAddress);
