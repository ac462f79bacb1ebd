/* Exception handler table: which handler each exception entry of the vector table calls,
 * with the argument it passes. The table is initialised data; registration only edits it. */
#pragma once

#include "kel_types.h"
#include "kreg.h"

typedef void (*Kel_ExceptionHandler)(void *Data);

typedef struct {
    Kel_ExceptionHandler Handler;
    void *Data;
} KExc_VectorTableEntry;

/* Exception identifiers, indices into KExc_VectorTable */
#define KEL_EXCEPTION_ID_FIRST 0U
#define KEL_EXCEPTION_ID_SYNC_INT 1U
#define KEL_EXCEPTION_ID_IRQ_INT 2U
#define KEL_EXCEPTION_ID_FIQ_INT 3U
#define KEL_EXCEPTION_ID_SERROR_ABORT_INT 4U
#define KEL_EXCEPTION_ID_LAST 5U
/* Interrupts are taken through the FIQ entry: their handlers are registered there. */
#define KEL_EXCEPTION_ID_INT KEL_EXCEPTION_ID_FIQ_INT

/* Interrupt mask bits, as DAIF holds them */
#define KEL_EXCEPTION_FIQ KREG_CPSR_FIQ_ENABLE
#define KEL_EXCEPTION_IRQ KREG_CPSR_IRQ_ENABLE
#define KEL_EXCEPTION_ALL (KREG_CPSR_FIQ_ENABLE | KREG_CPSR_IRQ_ENABLE)

extern KExc_VectorTableEntry KExc_VectorTable[KEL_EXCEPTION_ID_LAST + 1U];

void Kel_ExceptionInit(void);
void Kel_ExceptionRegisterHandler(u32 Exception_id, Kel_ExceptionHandler Handler, void *Data);
void Kel_GetExceptionRegisterHandler(u32 Exception_id, Kel_ExceptionHandler *Handler, void **Data);
void Kel_ExceptionRemoveHandler(u32 Exception_id);

/* Interrupts reach the core as FIQs only: both calls act on the DAIF F bit, whatever Mask
 * names. */
void Kel_ExceptionEnableMask(u32 Mask);
void Kel_ExceptionDisableMask(u32 Mask);
#define Kel_ExceptionEnable() Kel_ExceptionEnableMask(KEL_EXCEPTION_ALL)
#define Kel_ExceptionDisable() Kel_ExceptionDisableMask(KEL_EXCEPTION_ALL)

/* Default handlers: each stops the core where it is, printing nothing. */
void Kel_ExceptionNullHandler(void *Data);
void Kel_SyncErrorHandler(void *Data);
void Kel_SErrorHandler(void *Data);

/* Dispatchers, called from the vector table's entry code: each calls the handler
 * registered for its exception with that handler's data. */
extern "C" {
void SynchronousInterrupt(void);
void IRQInterrupt(void);
void FIQInterrupt(void);
void SErrorInterrupt(void);
}
