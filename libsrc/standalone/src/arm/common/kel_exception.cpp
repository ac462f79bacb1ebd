/* Exception handler table with its default handlers and the registration calls. Nothing
 * in this firmware registers a handler: every entry keeps its default for life. */
#include "kel_exception.h"

#include "kel_stop.h"

/* Interrupts are routed through the FIQ entry, so a handler registered for the IRQ
 * identifier lands in the FIQ entry. */
static u32 Kel_ExceptionEntry(u32 Exception_id)
{
    return Exception_id == KEL_EXCEPTION_ID_IRQ_INT ? KEL_EXCEPTION_ID_FIQ_INT : Exception_id;
}

void Kel_ExceptionNullHandler(void *Data)
{
    (void)Data;
    Kel_StopCore("unhandled exception", "Kel_ExceptionNullHandler", 0);
}

void Kel_SyncErrorHandler(void *Data)
{
    (void)Data;
    Kel_StopCore("unexpected synchronous exception", "Kel_SyncErrorHandler", 0);
}

void Kel_SErrorHandler(void *Data)
{
    (void)Data;
    Kel_StopCore("SError", "Kel_SErrorHandler", 0);
}

KExc_VectorTableEntry KExc_VectorTable[KEL_EXCEPTION_ID_LAST + 1U] = {
    {Kel_ExceptionNullHandler, nullptr}, /* KEL_EXCEPTION_ID_FIRST */
    {Kel_SyncErrorHandler, nullptr},     /* KEL_EXCEPTION_ID_SYNC_INT */
    {Kel_ExceptionNullHandler, nullptr}, /* KEL_EXCEPTION_ID_IRQ_INT */
    {Kel_ExceptionNullHandler, nullptr}, /* KEL_EXCEPTION_ID_FIQ_INT */
    {Kel_SErrorHandler, nullptr},        /* KEL_EXCEPTION_ID_SERROR_ABORT_INT */
    {nullptr, nullptr},                  /* KEL_EXCEPTION_ID_LAST */
};

void Kel_ExceptionInit(void) {}

/* The identifier is not checked: callers pass one of at most KEL_EXCEPTION_ID_LAST. */
void Kel_ExceptionRegisterHandler(u32 Exception_id, Kel_ExceptionHandler Handler, void *Data)
{
    const u32 Entry = Kel_ExceptionEntry(Exception_id);
    KExc_VectorTable[Entry].Handler = Handler;
    KExc_VectorTable[Entry].Data = Data;
}

void Kel_GetExceptionRegisterHandler(u32 Exception_id, Kel_ExceptionHandler *Handler, void **Data)
{
    const u32 Entry = Kel_ExceptionEntry(Exception_id);
    *Handler = KExc_VectorTable[Entry].Handler;
    *Data = KExc_VectorTable[Entry].Data;
}

/* Back to the null handler, not to the entry's initial default. */
void Kel_ExceptionRemoveHandler(u32 Exception_id)
{
    Kel_ExceptionRegisterHandler(Exception_id, Kel_ExceptionNullHandler, nullptr);
}

void Kel_ExceptionEnableMask(u32 Mask)
{
    (void)Mask;
    write_daif(read_daif() & ~static_cast<u64>(KEL_EXCEPTION_FIQ));
}

void Kel_ExceptionDisableMask(u32 Mask)
{
    (void)Mask;
    write_daif(read_daif() | KEL_EXCEPTION_FIQ);
}
