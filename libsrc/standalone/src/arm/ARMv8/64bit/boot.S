/* Reset path of the application core: checks that it runs at EL3, sets EL3 up, cleans
 * the caches and TLBs, loads the translation tables, switches on the MMU and both caches,
 * and enters the runtime start. */

/* CurrentEL.EL (Arm ARM C5.2.1) */
#define CURRENTEL_EL3 (3 << 2)

/* CPTR_EL3 (Arm ARM D17.2.31), set in full */
#define CPTR_EL3_TFP (1 << 10)  /* SIMD and floating point trap until their first use */
#define CPTR_EL3_TTA (0 << 20)  /* trace registers not trapped */
#define CPTR_EL3_TCPAC (0 << 31) /* CPACR_EL1 and CPTR_EL2 accesses not trapped */
#define CPTR_EL3_VALUE (CPTR_EL3_TFP | CPTR_EL3_TTA | CPTR_EL3_TCPAC)

/* SCR_EL3 (Arm ARM D17.2.117), set in full */
#define SCR_EL3_NS (0 << 0)     /* lower levels are secure */
#define SCR_EL3_IRQ (1 << 1)    /* IRQs taken to EL3 */
#define SCR_EL3_FIQ (1 << 2)    /* FIQs taken to EL3 */
#define SCR_EL3_EA (1 << 3)     /* external aborts and SErrors taken to EL3 */
#define SCR_EL3_RES1 (3 << 4)   /* bits 5:4 are RES1 */
#define SCR_EL3_SMD (0 << 7)    /* SMC enabled */
#define SCR_EL3_HCE (0 << 8)    /* HVC undefined */
#define SCR_EL3_SIF (0 << 9)    /* secure instruction fetch from non-secure memory allowed */
#define SCR_EL3_RW (1 << 10)    /* the next lower level is AArch64 */
#define SCR_EL3_ST (1 << 11)    /* secure EL1 may access the secure physical timer */
#define SCR_EL3_TWI (0 << 12)   /* WFI not trapped */
#define SCR_EL3_TWE (0 << 13)   /* WFE not trapped */
#define SCR_EL3_VALUE                                                                        \
    (SCR_EL3_NS | SCR_EL3_IRQ | SCR_EL3_FIQ | SCR_EL3_EA | SCR_EL3_RES1 | SCR_EL3_SMD |      \
     SCR_EL3_HCE | SCR_EL3_SIF | SCR_EL3_RW | SCR_EL3_ST | SCR_EL3_TWI | SCR_EL3_TWE)

/* MAIR_EL3 (Arm ARM D17.2.97): the attribute indices the translation tables use */
#define MAIR_ATTR0 0x44 /* normal, inner and outer non-cacheable */
#define MAIR_ATTR1 0xFF /* normal, inner and outer write-back, read and write allocate */
#define MAIR_ATTR2 0x00 /* device nGnRnE */
#define MAIR_ATTR3 0x04 /* device nGnRE */
#define MAIR_ATTR4 0xBB /* normal, inner and outer write-through, read and write allocate */
#define MAIR_EL3_VALUE                                                                       \
    ((MAIR_ATTR4 << 32) | (MAIR_ATTR3 << 24) | (MAIR_ATTR2 << 16) | (MAIR_ATTR1 << 8) | MAIR_ATTR0)

/* TCR_EL3 (Arm ARM D17.2.131), set in full */
#define TCR_EL3_T0SZ (22 << 0)   /* 42-bit virtual addresses: the walk starts at level 0 */
#define TCR_EL3_IRGN0 (0 << 8)   /* table walks inner non-cacheable */
#define TCR_EL3_ORGN0 (0 << 10)  /* table walks outer non-cacheable */
#define TCR_EL3_SH0 (3 << 12)    /* table walks inner shareable */
#define TCR_EL3_TG0 (0 << 14)    /* 4 KiB granule */
#define TCR_EL3_PS (3 << 16)     /* 42-bit physical addresses */
#define TCR_EL3_TBI (0 << 20)    /* the top byte takes part in address calculation */
#define TCR_EL3_RES1 ((1 << 23) | (1 << 31))
#define TCR_EL3_VALUE                                                                        \
    (TCR_EL3_T0SZ | TCR_EL3_IRGN0 | TCR_EL3_ORGN0 | TCR_EL3_SH0 | TCR_EL3_TG0 | TCR_EL3_PS | \
     TCR_EL3_TBI | TCR_EL3_RES1)

/* SCTLR_EL3 (Arm ARM D17.2.118), set in full */
#define SCTLR_EL3_M (1 << 0)    /* stage 1 translation on */
#define SCTLR_EL3_A (0 << 1)    /* no alignment check on data accesses */
#define SCTLR_EL3_C (1 << 2)    /* data and unified caches on */
#define SCTLR_EL3_SA (1 << 3)   /* stack pointer alignment check */
#define SCTLR_EL3_I (1 << 12)   /* instruction cache on */
#define SCTLR_EL3_WXN (0 << 19) /* writable memory is not forced execute-never */
#define SCTLR_EL3_EE (0 << 25)  /* little-endian */
#define SCTLR_EL3_RES1                                                                       \
    ((1 << 4) | (1 << 5) | (1 << 11) | (1 << 16) | (1 << 18) | (1 << 22) | (1 << 23) |       \
     (1 << 28) | (1 << 29))
#define SCTLR_EL3_VALUE                                                                      \
    (SCTLR_EL3_M | SCTLR_EL3_A | SCTLR_EL3_C | SCTLR_EL3_SA | SCTLR_EL3_I | SCTLR_EL3_WXN |  \
     SCTLR_EL3_EE | SCTLR_EL3_RES1)

/* DAIF immediate for DAIFClr: the A bit (Arm ARM C5.2.2) */
#define DAIF_CLR_A 0x4

/* CLIDR_EL1 and CCSIDR_EL1 fields (Arm ARM D17.2.26, D17.2.22) */
#define CLIDR_LOC_SHIFT 24
#define CLIDR_LOC_WIDTH 3
#define CLIDR_CTYPE_WIDTH 3
#define CLIDR_CTYPE_DATA 2 /* types from 2 up hold data: data only, separate, unified */
#define CCSIDR_LINESIZE_WIDTH 3
#define CCSIDR_ASSOC_SHIFT 3
#define CCSIDR_ASSOC_WIDTH 10
#define CCSIDR_NUMSETS_SHIFT 13
#define CCSIDR_NUMSETS_WIDTH 15
#define LINESIZE_BIAS 4 /* LineSize holds log2(bytes per line) - 4 */

    .section .boot, "ax"
    .global _boot
    .global _prestart

/*
 * void _boot(void)
 * Entered from the reset branch of _vector_table, with the MMU and caches off. Takes
 * nothing and never returns: branches to _startup, or loops at `error` when the core is
 * not at EL3. Every general-purpose register is zeroed on the way.
 */
_boot:
_prestart:
    mov x0, #0
    mov x1, #0
    mov x2, #0
    mov x3, #0
    mov x4, #0
    mov x5, #0
    mov x6, #0
    mov x7, #0
    mov x8, #0
    mov x9, #0
    mov x10, #0
    mov x11, #0
    mov x12, #0
    mov x13, #0
    mov x14, #0
    mov x15, #0
    mov x16, #0
    mov x17, #0
    mov x18, #0
    mov x19, #0
    mov x20, #0
    mov x21, #0
    mov x22, #0
    mov x23, #0
    mov x24, #0
    mov x25, #0
    mov x26, #0
    mov x27, #0
    mov x28, #0
    mov x29, #0
    mov x30, #0

    /* Only EL3 can own the EL3 set-up below; anywhere else, touch nothing. */
    mrs x0, CurrentEL
    cmp x0, #CURRENTEL_EL3
    b.ne error

    ldr x1, =_vector_table
    msr vbar_el3, x1

    ldr x2, =__el3_stack
    mov sp, x2

    /* Floating point traps until its first use, which switches it on (asm_vectors). */
    ldr x0, =CPTR_EL3_VALUE
    msr cptr_el3, x0
    isb
    ldr x1, =FPUStatus
    strb wzr, [x1]

    ldr x0, =SCR_EL3_VALUE
    msr scr_el3, x0

    ldr x1, =KARMv8_ConfigTable
    ldr w0, [x1] /* KARMv8_ConfigTable[0].TimestampFreq */
    msr cntfrq_el0, x0

    /* Nothing the loader left in the caches or TLBs may survive into the new map. */
    tlbi alle3
    ic iallu
    bl invalidate_dcaches
    dsb sy
    isb

    ldr x1, =MMUTableL0
    msr ttbr0_el3, x1
    ldr x1, =MAIR_EL3_VALUE
    msr mair_el3, x1
    ldr x1, =TCR_EL3_VALUE
    msr tcr_el3, x1
    isb

    /* SErrors are taken from here on; IRQ, FIQ and debug stay masked as at reset. */
    msr daifclr, #DAIF_CLR_A

    ldr x1, =SCTLR_EL3_VALUE
    msr sctlr_el3, x1
    dsb sy
    isb

    b _startup

/* Not at EL3: stop here for good. */
error:
    b error

/*
 * void invalidate_dcaches(void)
 * Cleans and invalidates by set/way every data or unified cache level up to the level of
 * coherency that CLIDR_EL1 reports. Takes nothing, returns nothing.
 * Clobbers x0 to x12, CSSELR_EL1 and the flags.
 */
invalidate_dcaches:
    dmb ish
    mrs x0, clidr_el1
    ubfx x1, x0, #CLIDR_LOC_SHIFT, #CLIDR_LOC_WIDTH /* x1 = LoC */
    cbz x1, 5f
    mov x2, #0 /* x2 = level index n */
1:  add x3, x2, x2, lsl #1 /* 3n: the level's cache type field */
    lsr x4, x0, x3
    and x4, x4, #((1 << CLIDR_CTYPE_WIDTH) - 1)
    cmp x4, #CLIDR_CTYPE_DATA
    b.lo 4f
    lsl x5, x2, #1 /* x5 = n << 1: level field of CSSELR_EL1 and of the set/way operand */
    msr csselr_el1, x5
    isb
    mrs x6, ccsidr_el1
    and x7, x6, #((1 << CCSIDR_LINESIZE_WIDTH) - 1)
    add x7, x7, #LINESIZE_BIAS /* x7 = set shift */
    ubfx x8, x6, #CCSIDR_ASSOC_SHIFT, #CCSIDR_ASSOC_WIDTH /* x8 = ways - 1 */
    clz w9, w8 /* x9 = way shift */
    ubfx x10, x6, #CCSIDR_NUMSETS_SHIFT, #CCSIDR_NUMSETS_WIDTH /* x10 = set, from the top */
2:  mov x11, x8 /* x11 = way, from the top */
3:  lsl x12, x11, x9
    orr x12, x12, x5
    lsl x4, x10, x7
    orr x12, x12, x4
    dc cisw, x12
    subs x11, x11, #1
    b.ge 3b
    subs x10, x10, #1
    b.ge 2b
4:  add x2, x2, #1
    cmp x2, x1
    b.lo 1b
5:  ret

    .ltorg
