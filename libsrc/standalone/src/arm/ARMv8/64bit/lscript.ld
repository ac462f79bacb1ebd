/* Layout of the firmware image: one loadable segment that runs in place in OCM bank 0 at
 * 0xBBF00000, entered at its first word, stacks included. */

_STACK_SIZE = DEFINED(_STACK_SIZE) ? _STACK_SIZE : 0x2000;
_HEAP_SIZE = DEFINED(_HEAP_SIZE) ? _HEAP_SIZE : 0x2000;
_EL2_STACK_SIZE = DEFINED(_EL2_STACK_SIZE) ? _EL2_STACK_SIZE : 0x400;
_EL1_STACK_SIZE = DEFINED(_EL1_STACK_SIZE) ? _EL1_STACK_SIZE : 0x80;
_EL0_STACK_SIZE = DEFINED(_EL0_STACK_SIZE) ? _EL0_STACK_SIZE : 0x400;

MEMORY
{
    ocm_bank0 (rwx) : ORIGIN = 0xBBF00000, LENGTH = 0x80000
}

/* The loader places the whole image and starts the core at its first word. */
PHDRS
{
    image PT_LOAD FLAGS(7);
}

ENTRY(_vector_table)

SECTIONS
{
    .text : {
        KEEP(*(.vectors))
        *(.boot)
        *(.text .text.* .gnu.linkonce.t.*)
        *(.gnu_warning)
    } > ocm_bank0 :image

    .init : {
        KEEP(*(.init))
    } > ocm_bank0 :image

    .fini : {
        KEEP(*(.fini))
    } > ocm_bank0 :image

    .rodata : {
        __rodata_start = .;
        *(.rodata .rodata.* .gnu.linkonce.r.*)
        __rodata_end = .;
    } > ocm_bank0 :image

    /* Unwind records the C library and compiler runtime bring along; the firmware does
     * not unwind. */
    .eh_frame : {
        KEEP(*(.eh_frame))
    } > ocm_bank0 :image

    .data : {
        . = ALIGN(8);
        __data_start = .;
        *(.data .data.* .gnu.linkonce.d.*)
        *(.tm_clone_table)
        *(.got .got.plt)
        __data_end = .;
    } > ocm_bank0 :image

    /* Translation tables (translation_table.S); each level on a 4 KiB boundary, as
     * table descriptors require (Arm ARM D8.2.6). */
    .mmu_tbl0 ALIGN(0x1000) : {
        __mmu_tbl0_start = .;
        KEEP(*(.mmu_tbl0))
        __mmu_tbl0_end = .;
    } > ocm_bank0 :image

    .mmu_tbl1 ALIGN(0x1000) : {
        __mmu_tbl1_start = .;
        KEEP(*(.mmu_tbl1))
        __mmu_tbl1_end = .;
    } > ocm_bank0 :image

    .mmu_tbl2 ALIGN(0x1000) : {
        __mmu_tbl2_start = .;
        KEEP(*(.mmu_tbl2))
        __mmu_tbl2_end = .;
    } > ocm_bank0 :image

    .preinit_array : {
        . = ALIGN(8);
        __preinit_array_start = .;
        KEEP(*(SORT(.preinit_array.*)))
        KEEP(*(.preinit_array))
        __preinit_array_end = .;
    } > ocm_bank0 :image

    .init_array : {
        . = ALIGN(8);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    } > ocm_bank0 :image

    .fini_array : {
        . = ALIGN(8);
        __fini_array_start = .;
        KEEP(*(SORT(.fini_array.*)))
        KEEP(*(.fini_array))
        __fini_array_end = .;
    } > ocm_bank0 :image

    /* Driver configuration tables (kel_drvcfg.h) */
    .drvcfg_sec : {
        . = ALIGN(8);
        __drvcfgsecdata_start = .;
        KEEP(*(.drvcfg_sec))
        __drvcfgsecdata_end = .;
    } > ocm_bank0 :image
    __drvcfgsecdata_size = __drvcfgsecdata_end - __drvcfgsecdata_start;

    /* Zero-initialised data, cleared 8 bytes at a time by the runtime start. */
    .sbss (NOLOAD) : {
        . = ALIGN(8);
        __sbss_start = .;
        *(.sbss .sbss.* .gnu.linkonce.sb.*)
        . = ALIGN(8);
        __sbss_end = .;
    } > ocm_bank0 :image

    .bss (NOLOAD) : {
        . = ALIGN(8);
        __bss_start__ = .;
        *(.bss .bss.* .gnu.linkonce.b.*)
        *(COMMON)
        . = ALIGN(8);
        __bss_end__ = .;
    } > ocm_bank0 :image

    .heap (NOLOAD) : {
        . = ALIGN(16);
        _heap = .;
        HeapBase = .;
        _heap_start = .;
        . += _HEAP_SIZE;
        _heap_end = .;
        HeapLimit = .;
    } > ocm_bank0 :image

    /* Stacks, lowest first; each grows down from its top symbol. Only EL3's is used. */
    .stack (NOLOAD) : {
        . = ALIGN(64);
        _el3_stack_end = .;
        . += _STACK_SIZE;
        . = ALIGN(64);
        __el3_stack = .;
        _el2_stack_end = .;
        . += _EL2_STACK_SIZE;
        . = ALIGN(64);
        __el2_stack = .;
        _el1_stack_end = .;
        . += _EL1_STACK_SIZE;
        . = ALIGN(64);
        __el1_stack = .;
        _el0_stack_end = .;
        . += _EL0_STACK_SIZE;
        . = ALIGN(64);
        __el0_stack = .;
    } > ocm_bank0 :image

    _end = .;

    ASSERT(_vector_table == 0xBBF00000, "the vector table must be the image's first word")

    /DISCARD/ : {
        *(.note.gnu.build-id)
        *(.comment)
    }
}
