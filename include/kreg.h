/* Processor system registers and maintenance instructions, by name. One accessor pair per
 * register (read_<reg>() / write_<reg>(v)), made from the lists below by the build's
 * kreg_port.h: inline mrs/msr on the board, calls into the CPU model on the PC. */
#pragma once

#include "kel_types.h"

/* Registers the firmware both reads and writes. */
#define KEL_SYSREG_RW_LIST(X) \
    X(cntfrq_el0)             \
    X(sctlr_el3)              \
    X(scr_el3)                \
    X(cptr_el3)               \
    X(vbar_el3)               \
    X(esr_el3)                \
    X(elr_el3)                \
    X(spsr_el3)               \
    X(daif)                   \
    X(tcr_el3)                \
    X(mair_el3)               \
    X(ttbr0_el3)              \
    X(csselr_el1)             \
    X(pmcr_el0)               \
    X(fpcr)                   \
    X(fpsr)                   \
    X(icc_sre_el3)            \
    X(icc_sre_el1)            \
    X(icc_igrpen0_el1)        \
    X(icc_igrpen1_el3)        \
    X(icc_pmr_el1)

/* Read-only registers. */
#define KEL_SYSREG_RO_LIST(X) \
    X(cntpct_el0)             \
    X(mpidr_el1)              \
    X(currentel)              \
    X(clidr_el1)              \
    X(ccsidr_el1)             \
    X(mdccsr_el0)             \
    X(dbgdtrrx_el0)

/* Write-only registers. */
#define KEL_SYSREG_WO_LIST(X) X(dbgdtrtx_el0)

#define KEL_SYSREG_ALL_LIST(X) KEL_SYSREG_RW_LIST(X) KEL_SYSREG_RO_LIST(X) KEL_SYSREG_WO_LIST(X)

/* Identifiers of the registers, used by ports that do not reach them by instruction. */
enum class KelSysReg : u32 {
#define KEL_SYSREG_ENUM(reg) reg,
    KEL_SYSREG_ALL_LIST(KEL_SYSREG_ENUM)
#undef KEL_SYSREG_ENUM
};

/* Barriers and synchronisation instructions. */
enum class KelBarrier : u32 { DsbSy, DmbSy, Isb };

/* Cache and TLB maintenance instructions the runtime issues (Arm ARM C5.3). */
enum class KelMaintenance : u32 { DcIsw, DcCisw, DcCivac, IcIallu, TlbiAlle3 };

#include "kreg_port.h"

#define KEL_SYSREG_READ_FUNC(reg) KEL_DEFINE_SYSREG_READ(reg)
#define KEL_SYSREG_WRITE_FUNC(reg) KEL_DEFINE_SYSREG_WRITE(reg)
#define KEL_SYSREG_RW_FUNCS(reg) KEL_DEFINE_SYSREG_READ(reg) KEL_DEFINE_SYSREG_WRITE(reg)
KEL_SYSREG_RW_LIST(KEL_SYSREG_RW_FUNCS)
KEL_SYSREG_RO_LIST(KEL_SYSREG_READ_FUNC)
KEL_SYSREG_WO_LIST(KEL_SYSREG_WRITE_FUNC)
#undef KEL_SYSREG_RW_FUNCS
#undef KEL_SYSREG_READ_FUNC
#undef KEL_SYSREG_WRITE_FUNC

/* Cache enable bits of SCTLR_EL3 (Arm ARM D17.2.118). */
#define KREG_CONTROL_DCACHE_BIT 0x4U    /* C: data and unified caches */
#define KREG_CONTROL_ICACHE_BIT 0x1000U /* I: instruction cache */

/* Interrupt mask bits of DAIF (Arm ARM C5.2.2): set means masked. */
#define KREG_CPSR_FIQ_ENABLE 0x40U
#define KREG_CPSR_IRQ_ENABLE 0x80U

/* Affinity fields of MPIDR_EL1 (Arm ARM D19.2.88). */
#define KEL_MPIDR_AFF1_SHIFT 8U
#define KEL_MPIDR_AFF2_SHIFT 16U
#define KEL_MPIDR_AFF_MASK 0xFFU
