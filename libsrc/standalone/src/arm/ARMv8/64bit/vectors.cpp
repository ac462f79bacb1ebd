/* Exception dispatchers: the vector table's entry code calls these, and each hands the
 * exception to the handler registered for it. */
#include "kel_exception.h"

static void Kel_Dispatch(u32 Exception_id)
{
    const KExc_VectorTableEntry &Entry = KExc_VectorTable[Exception_id];
    // Indirect call, one of: Kel_ExceptionNullHandler, Kel_SyncErrorHandler, Kel_SErrorHandler
    // (the table's defaults: nothing in this firmware registers a handler).
    Entry.Handler(Entry.Data);
}

extern "C" void SynchronousInterrupt(void) { Kel_Dispatch(KEL_EXCEPTION_ID_SYNC_INT); }

extern "C" void IRQInterrupt(void) { Kel_Dispatch(KEL_EXCEPTION_ID_IRQ_INT); }

extern "C" void FIQInterrupt(void) { Kel_Dispatch(KEL_EXCEPTION_ID_FIQ_INT); }

extern "C" void SErrorInterrupt(void) { Kel_Dispatch(KEL_EXCEPTION_ID_SERROR_ABORT_INT); }
