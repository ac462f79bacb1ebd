/* The EL3 stage 1 translation tables: an identity map of the TQB710's address space,
 * 4 KiB granule, 42-bit addresses. Constant for the life of the firmware. */

/* Block descriptor attributes (Arm ARM D8.3.2) */
#define DESC_BLOCK 0x1               /* valid block descriptor */
#define DESC_ATTR_INDEX(n) ((n) << 2) /* MAIR_EL3 attribute index */
#define DESC_SH_INNER (3 << 8)        /* inner shareable */
#define DESC_AF (1 << 10)             /* access flag set: no access flag fault */
#define DESC_PXN (1 << 53)            /* privileged execute-never */
#define DESC_XN (1 << 54)             /* execute-never */

/* Normal memory, write-back cacheable (MAIR attribute 1), inner shareable: DDR */
    .equ Memory, DESC_BLOCK | DESC_ATTR_INDEX(1) | DESC_SH_INNER | DESC_AF
/* Normal memory, non-cacheable (MAIR attribute 0), non-shareable: OCM */
    .equ Memory_NonCacheable, DESC_BLOCK | DESC_ATTR_INDEX(0) | DESC_AF
/* Device nGnRnE (MAIR attribute 2), never executed */
    .equ Device, DESC_BLOCK | DESC_ATTR_INDEX(2) | DESC_AF | DESC_PXN | DESC_XN
/* Invalid entry: any access faults */
    .equ reserved, 0

#define TT_S1_FAULT 0x0
#define TT_S1_TABLE 0x3 /* valid table descriptor */

#define SIZE_1G 0x40000000
#define SIZE_2M 0x200000

    .global MMUTableL0
    .global MMUTableL1
    .global MMUTableL2

/* Level-1 or level-2 entries covering [start, end) with one attribute set. Each call
 * must begin where the previous one ended, which the build checks. */
.macro blocks table, base, block_size, start, end, attrs
    .if (. - \table) != ((\start - \base) / \block_size) * 8
        .error "translation table range does not start where the previous one ended"
    .endif
    .set block_addr, \start
    .rept (\end - \start) / \block_size
        .if \attrs == reserved
            .quad TT_S1_FAULT
        .else
            .quad block_addr + \attrs
        .endif
        .set block_addr, block_addr + \block_size
    .endr
.endm

.macro l1_blocks start, end, attrs
    blocks MMUTableL1, 0, SIZE_1G, \start, \end, \attrs
.endm

.macro l2_blocks start, end, attrs
    blocks MMUTableL2, 0, SIZE_2M, \start, \end, \attrs
.endm

.macro end_table table, size
    .if (. - \table) != \size
        .error "translation table \table has the wrong size"
    .endif
.endm

/* Level 0: eight entries of 512 GiB, each pointing to one level-1 table. */
    .section .mmu_tbl0, "a"
    .balign 0x1000
MMUTableL0:
    .set table_index, 0
    .rept 8
        .quad MMUTableL1 + table_index * 0x1000 + TT_S1_TABLE
        .set table_index, table_index + 1
    .endr
end_table MMUTableL0, 0x40

/* Level 1: 4096 entries of 1 GiB. The first four point to the level-2 tables. */
    .section .mmu_tbl1, "a"
    .balign 0x1000
MMUTableL1:
    .set table_index, 0
    .rept 4
        .quad MMUTableL2 + table_index * 0x1000 + TT_S1_TABLE
        .set table_index, table_index + 1
    .endr
    l1_blocks 0x100000000, 0x800000000, reserved
    l1_blocks 0x800000000, 0x980000000, Memory /* DDR region 1 */
    l1_blocks 0x980000000, 0x2000000000, reserved
    l1_blocks 0x2000000000, 0x4000000000, Device
    l1_blocks 0x4000000000, 0x20000000000, reserved
    l1_blocks 0x20000000000, 0x20100000000, Device
    l1_blocks 0x20100000000, 0x20200000000, reserved
    l1_blocks 0x20200000000, 0x203C0000000, Device
    l1_blocks 0x203C0000000, 0x20400000000, reserved
    l1_blocks 0x20400000000, 0x40000000000, Device
end_table MMUTableL1, 0x8000

/* Level 2: 2048 entries of 2 MiB covering the first 4 GiB. */
    .section .mmu_tbl2, "a"
    .balign 0x1000
MMUTableL2:
    l2_blocks 0x0, 0x80000000, Memory /* DDR region 0 */
    l2_blocks 0x80000000, 0xB8000000, Device /* programmable-logic peripherals */
    l2_blocks 0xB8000000, 0xBBE00000, reserved
    l2_blocks 0xBBE00000, 0xBC000000, Memory_NonCacheable /* OCM: the firmware itself */
    l2_blocks 0xBC000000, 0xE1000000, Device
    l2_blocks 0xE1000000, 0xE2000000, reserved
    l2_blocks 0xE2000000, 0xE2400000, Device /* interrupt controller */
    l2_blocks 0xE2400000, 0xE4000000, reserved
    l2_blocks 0xE4000000, 0xE5000000, Device
    l2_blocks 0xE5000000, 0xE6000000, reserved
    l2_blocks 0xE6000000, 0xE6800000, Device
    l2_blocks 0xE6800000, 0xE8000000, reserved
    l2_blocks 0xE8000000, 0xE8800000, Device
    l2_blocks 0xE8800000, 0xEA000000, reserved
    l2_blocks 0xEA000000, 0xEE000000, Device /* system counter, boot status words */
    l2_blocks 0xEE000000, 0xF0000000, reserved
    l2_blocks 0xF0000000, 0xFC000000, Device /* PMC, console UART, OSPI, RTC */
    l2_blocks 0xFC000000, 0x100000000, reserved
end_table MMUTableL2, 0x4000
