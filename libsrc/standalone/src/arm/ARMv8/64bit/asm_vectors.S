/* Exception vector table of EL3 with its entry code, and the lazy save of the
 * floating-point and SIMD registers for interrupt handlers that use them. */

/* ESR_ELx.EC (Arm ARM D17.2.37) */
#define ESR_EC_SHIFT 26
#define ESR_EC_WIDTH 6
#define ESR_EC_FP_ACCESS 0x07 /* access to SIMD or floating point trapped by CPTR_EL3.TFP */

/* CPTR_EL3.TFP (Arm ARM D17.2.31): set, SIMD and floating-point accesses trap to EL3 */
#define CPTR_EL3_TFP_BIT 10

/* One saved context: q0 to q31, then FPCR and FPSR */
#define FPU_CONTEXT_SIZE 0x210
#define FPU_CONTROL_OFFSET 0x200

/* Register frame of every handler: x0 to x19, x29 and x30 in 16-byte pairs */
#define FRAME_SIZE 176

    .global _vector_table
    .global VBAR
    .global FPUStatus
    .global FPUContext
    .global FPUContextBase
    .global FPUContextSize

    .equ FPUContextSize, FPU_CONTEXT_SIZE

/* An architectural vector entry: starts on its 0x80 boundary and must end before the
 * next one (Arm ARM D1.10.2). */
.macro vector_entry label
    .balign 0x80
\label:
.endm

.macro end_vector_entry label
    .if (. - \label) > 0x80
        .error "vector entry \label is longer than 0x80 bytes"
    .endif
.endm

/* An entry that must never be taken: permanently undefined words, so that reaching it
 * re-enters as a synchronous exception. */
.macro undefined_entry label
    vector_entry \label
    .rept 0x80 / 4
        udf #0
    .endr
    end_vector_entry \label
.endm

.macro save_frame
    stp x0, x1, [sp, #-16]!
    stp x2, x3, [sp, #-16]!
    stp x4, x5, [sp, #-16]!
    stp x6, x7, [sp, #-16]!
    stp x8, x9, [sp, #-16]!
    stp x10, x11, [sp, #-16]!
    stp x12, x13, [sp, #-16]!
    stp x14, x15, [sp, #-16]!
    stp x16, x17, [sp, #-16]!
    stp x18, x19, [sp, #-16]!
    stp x29, x30, [sp, #-16]!
.endm

.macro restore_frame
    ldp x29, x30, [sp], #16
    ldp x18, x19, [sp], #16
    ldp x16, x17, [sp], #16
    ldp x14, x15, [sp], #16
    ldp x12, x13, [sp], #16
    ldp x10, x11, [sp], #16
    ldp x8, x9, [sp], #16
    ldp x6, x7, [sp], #16
    ldp x4, x5, [sp], #16
    ldp x2, x3, [sp], #16
    ldp x0, x1, [sp], #16
.endm

/* The return never falls through; the barriers only keep the core from speculating
 * past it. */
.macro exception_return
    eret
    dsb nsh
    isb
.endm

/* Pushes q0 to q31, FPCR and FPSR at FPUContextBase and advances it by one context.
 * Clobbers x0 to x3. */
.macro push_fpu_context
    ldr x0, =FPUContextBase
    ldr x1, [x0]
    stp q0, q1, [x1], #32
    stp q2, q3, [x1], #32
    stp q4, q5, [x1], #32
    stp q6, q7, [x1], #32
    stp q8, q9, [x1], #32
    stp q10, q11, [x1], #32
    stp q12, q13, [x1], #32
    stp q14, q15, [x1], #32
    stp q16, q17, [x1], #32
    stp q18, q19, [x1], #32
    stp q20, q21, [x1], #32
    stp q22, q23, [x1], #32
    stp q24, q25, [x1], #32
    stp q26, q27, [x1], #32
    stp q28, q29, [x1], #32
    stp q30, q31, [x1], #32
    mrs x2, fpcr
    mrs x3, fpsr
    stp x2, x3, [x1], #16
    str x1, [x0]
.endm

/* Steps FPUContextBase back by one context and reloads FPCR, FPSR and q31 down to q0
 * from it, leaving FPUContextBase at the start of that context. Clobbers x0 to x3. */
.macro pop_fpu_context
    ldr x0, =FPUContextBase
    ldr x1, [x0]
    sub x1, x1, #FPU_CONTEXT_SIZE
    str x1, [x0]
    add x1, x1, #FPU_CONTROL_OFFSET
    ldp x2, x3, [x1]
    msr fpcr, x2
    msr fpsr, x3
    ldp q30, q31, [x1, #-32]!
    ldp q28, q29, [x1, #-32]!
    ldp q26, q27, [x1, #-32]!
    ldp q24, q25, [x1, #-32]!
    ldp q22, q23, [x1, #-32]!
    ldp q20, q21, [x1, #-32]!
    ldp q18, q19, [x1, #-32]!
    ldp q16, q17, [x1, #-32]!
    ldp q14, q15, [x1, #-32]!
    ldp q12, q13, [x1, #-32]!
    ldp q10, q11, [x1, #-32]!
    ldp q8, q9, [x1, #-32]!
    ldp q6, q7, [x1, #-32]!
    ldp q4, q5, [x1, #-32]!
    ldp q2, q3, [x1, #-32]!
    ldp q0, q1, [x1, #-32]!
.endm

/* IRQ and FIQ entry: the interrupt handler runs with floating point trapped, so its
 * first use of those registers saves the interrupted program's through the
 * synchronous handler; they are restored here on the way out. */
.macro interrupt_handler dispatcher
    save_frame
    mrs x0, cptr_el3
    mrs x1, elr_el3
    stp x0, x1, [sp, #-16]!
    mrs x0, spsr_el3
    str x0, [sp, #-16]!
    mrs x0, cptr_el3
    orr x0, x0, #(1 << CPTR_EL3_TFP_BIT)
    msr cptr_el3, x0
    isb
    bl \dispatcher
    mrs x0, cptr_el3
    tbnz x0, #CPTR_EL3_TFP_BIT, 2f
    /* The handler used floating point. Nothing was pushed if that was the first use
     * since reset: the interrupted program has no floating-point state to get back, and
     * must not trap later and push a context that nobody pops. */
    ldr x0, =FPUContextBase
    ldr x1, [x0]
    ldr x2, =FPUContext
    cmp x1, x2
    b.ne 1f
    ldr x0, [sp, #16]
    bic x0, x0, #(1 << CPTR_EL3_TFP_BIT)
    str x0, [sp, #16]
    b 2f
1:  pop_fpu_context
2:  ldr x0, [sp], #16
    msr spsr_el3, x0
    ldp x0, x1, [sp], #16
    msr cptr_el3, x0
    msr elr_el3, x1
    restore_frame
    exception_return
.endm

    .section .vectors, "ax"
    .balign 0x800 /* VBAR_EL3 bits 10:0 are RES0 (Arm ARM D17.2.150) */
_vector_table:
VBAR:

/* Current EL with SP_EL0: offset 0 is also where the core starts. */
vector_entry sync_sp_el0
    b _boot
end_vector_entry sync_sp_el0

undefined_entry irq_sp_el0
undefined_entry fiq_sp_el0
undefined_entry serror_sp_el0

/* Current EL with SP_ELx: the firmware's own exceptions. */
vector_entry sync_sp_elx
    b SynchronousInterruptHandler
end_vector_entry sync_sp_elx

vector_entry irq_sp_elx
    b IRQInterruptHandler
end_vector_entry irq_sp_elx

vector_entry fiq_sp_elx
    b FIQInterruptHandler
end_vector_entry fiq_sp_elx

/* No lower exception level ever runs, so the handler bodies follow directly in the
 * slots that would hold the lower-EL vectors. */
vector_entry serror_sp_elx
    b SErrorInterruptHandler

/*
 * void SynchronousInterruptHandler(void)
 * Entered from the vector table with the interrupted state in ELR_EL3 and SPSR_EL3.
 * A floating-point access trap switches the trap off (and saves the interrupted
 * floating-point state when an interrupt handler is the one using it); anything else
 * goes to SynchronousInterrupt. Returns by ERET; all registers are preserved.
 */
SynchronousInterruptHandler:
    save_frame
    mrs x0, esr_el3
    ubfx x0, x0, #ESR_EC_SHIFT, #ESR_EC_WIDTH
    cmp x0, #ESR_EC_FP_ACCESS
    b.ne 3f
    mrs x0, cptr_el3
    bic x0, x0, #(1 << CPTR_EL3_TFP_BIT)
    msr cptr_el3, x0
    isb
    ldr x0, =FPUStatus
    ldrb w1, [x0]
    cbnz w1, 1f
    /* First use since reset: nothing to save; the trapped instruction runs again. */
    mov w1, #1
    strb w1, [x0]
    ldr x0, =FPUContextBase
    ldr x1, =FPUContext
    str x1, [x0]
    b 4f
    /* Inside an interrupt handler: keep the interrupted program's registers. The area
     * holds one context; a full area is left as it is. */
1:  ldr x0, =FPUContextBase
    ldr x1, [x0]
    ldr x2, =FPUContext
    cmp x1, x2
    b.ne 4f
    push_fpu_context
    b 4f
3:  bl SynchronousInterrupt
4:  restore_frame
    exception_return

/*
 * void IRQInterruptHandler(void), void FIQInterruptHandler(void)
 * Entered from the vector table; call IRQInterrupt or FIQInterrupt with floating point
 * trapped, restore what the dispatcher's floating-point use displaced, and return by
 * ERET. All registers, CPTR_EL3, ELR_EL3 and SPSR_EL3 are preserved.
 */
IRQInterruptHandler:
    interrupt_handler IRQInterrupt

FIQInterruptHandler:
    interrupt_handler FIQInterrupt

/*
 * void SErrorInterruptHandler(void)
 * Entered from the vector table; calls SErrorInterrupt and returns by ERET. All
 * registers are preserved; system registers are not saved.
 */
SErrorInterruptHandler:
    save_frame
    bl SErrorInterrupt
    restore_frame
    exception_return

    .ltorg

    .data
    .balign 8
FPUContextBase:
    .quad 0
FPUStatus:
    .byte 0

    .bss
    .balign 16
FPUContext:
    .skip FPU_CONTEXT_SIZE
