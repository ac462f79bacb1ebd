/* Runtime start: from the boot code to main. Clears the zero-initialised data (unless the
 * core's boot status says to keep it), runs the initialisers, starts the cycle counter
 * and calls main. */

/* PMCR_EL0 (Arm ARM D17.5.7) */
#define PMCR_E_BIT 0
#define PMCR_E (1 << PMCR_E_BIT) /* counters enabled */
#define PMCR_C (1 << 2) /* cycle counter reset */
#define PMCR_D (1 << 3) /* the cycle counter counts every 64th clock */

#define BOOT_STATUS_KEEP_DATA 1 /* KGetBootStatus: this core's data survives the start */

    .section .text._startup, "ax"
    .global _startup

/*
 * void _startup(void)
 * Entered by a branch from _boot, at EL3 with the MMU, caches and stack set up. Takes
 * nothing and never returns. Calls KGetBootStatus, the initialiser list and main, which
 * may clobber every caller-saved register.
 */
_startup:
    bl KGetBootStatus
    cmp w0, #BOOT_STATUS_KEEP_DATA
    b.eq 3f

    ldr x0, =__sbss_start
    ldr x1, =__sbss_end
1:  cmp x0, x1
    b.hs 2f
    str xzr, [x0], #8
    b 1b
2:  ldr x0, =__bss_start__
    ldr x1, =__bss_end__
4:  cmp x0, x1
    b.hs 3f
    str xzr, [x0], #8
    b 4b

    /* Pre-initialisers, the .init stub, then .init_array in order (xtimerinit last). */
3:  bl __libc_init_array

    /* A counter that someone already started is left as it runs. */
    mrs x0, pmcr_el0
    tbnz x0, #PMCR_E_BIT, 5f
    mov x1, #(PMCR_E | PMCR_C | PMCR_D)
    orr x0, x0, x1
    msr pmcr_el0, x0
    isb

5:  mov x0, #0
    mov x1, #0
    bl main

    /* main does not return here; if it did, exit runs the finaliser list and then
     * _exit, which stops the core. */
    bl exit
6:  b 6b

    .ltorg

/* The initialiser and finaliser stubs of the .init and .fini sections: nothing to do. */
    .section .init, "ax"
    .global _init
_init:
    ret

    .section .fini, "ax"
    .global _fini
_fini:
    ret
