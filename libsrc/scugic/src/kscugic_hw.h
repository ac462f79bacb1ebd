/* Register map of the GIC-v3 distributor and redistributors (Arm GIC architecture
 * specification v3, chapter 12), the CPU-interface system registers, and the
 * full-address accessors. */
#pragma once

#include "kel_io.h"
#include "kel_types.h"
#include "kreg.h"

/* Distributor (offsets from DistBaseAddress). */
#define KSCUGIC_DIST_EN_OFFSET 0x000U      /* GICD_CTLR */
#define KSCUGIC_SECURITY_OFFSET 0x080U     /* GICD_IGROUPR<n>: 1 bit per interrupt */
#define KSCUGIC_DISABLE_OFFSET 0x180U      /* GICD_ICENABLER<n>: write 1 to disable */
#define KSCUGIC_PRIORITY_OFFSET 0x400U     /* GICD_IPRIORITYR<n>: 1 byte per interrupt */
#define KSCUGIC_INT_CFG_OFFSET 0xC00U      /* GICD_ICFGR<n>: 2 bits per interrupt */
#define KSCUGIC_IROUTER_BASE_OFFSET 0x6000U /* GICD_IROUTER<n>: 64 bits per interrupt */

#define KSCUGIC_SECURITY_TARGET_OFFSET_CALC(IntId) (KSCUGIC_SECURITY_OFFSET + ((IntId) / 32U) * 4U)
#define KSCUGIC_EN_DIS_OFFSET_CALC(IntId) (KSCUGIC_DISABLE_OFFSET + ((IntId) / 32U) * 4U)
#define KSCUGIC_PRIORITY_OFFSET_CALC(IntId) (KSCUGIC_PRIORITY_OFFSET + ((IntId) / 4U) * 4U)
#define KSCUGIC_INT_CFG_OFFSET_CALC(IntId) (KSCUGIC_INT_CFG_OFFSET + ((IntId) / 16U) * 4U)
#define KSCUGIC_IROUTER_OFFSET_CALC(IntId) (KSCUGIC_IROUTER_BASE_OFFSET + (IntId) * 8U)

/* GICD_CTLR: group enables, affinity routing of each security state. */
#define KSCUGIC_EN_INT_MASK 0x3U
#define KSCUGIC500_DCTLR_ARE_S_ENABLE 0x10U
#define KSCUGIC500_DCTLR_ARE_NS_ENABLE 0x20U
/* GICD_IROUTER: interrupt routing mode "any participating core". */
#define KSCUGIC_IROUTER_IRM_MASK 0x80000000U

#define KSCUGIC_SPI_INT_ID_START 32U
#define KSCUGIC_DEFAULT_SECURITY 0x0U /* every interrupt in group 0 */
#define KSCUGIC_PRIORITY_DEFAULT 0xA0A0A0A0U
#define KSCUGIC_INT_CFG_LEVEL 0x0U

/* Redistributors: one frame pair per core in a fixed window. */
#define KSCUGIC_RDIST_START_ADDR 0xE2060000U
#define KSCUGIC_RDIST_END_ADDR 0xE2260000U
#define KSCUGIC_RDIST_OFFSET 0x20000U
#define KSCUGIC_RDIST_TYPER_OFFSET 0x08U /* GICR_TYPER, 64 bits */
#define KSCUGIC_RDIST_WAKER_OFFSET 0x14U /* GICR_WAKER */
#define KSCUGIC_RDIST_PWRR_OFFSET 0x24U  /* GICR_PWRR */
#define KSCUGIC_RDIST_SGI_PPI_OFFSET 0x10000U
#define KSCUGIC_RDIST_IGROUPR_OFFSET 0x80U
#define KSCUGIC_RDIST_IPRIORITYR_OFFSET 0x400U
#define KSCUGIC_RDIST_PRIORITY_REGS 8U

#define KSCUGIC_GICR_TYPER_AFFINITY_SHIFT 32U
#define KSCUGIC_GICR_TYPER_AFFINITY_MASK 0xFFFFFFFF00000000ULL
#define KSCUGIC_RDIST_WAKER_LOW_POWER_STATE_MASK 0x7U
#define KSCUGIC_RDIST_PWRR_RDPD_MASK 0x1U
/* MPIDR_EL1 affinity levels 2, 1 and 0. */
#define KSCUGIC_MPIDR_AFFINITY_MASK 0x00FFFFFFU

/* CPU interface, through system registers (GIC v3 chapter 12.11). ICC_SRE: SRE, DFB, DIB
 * and, at EL3, Enable for lower levels. */
#define KSCUGIC_ICC_SRE_ALL 0xFU
#define KSCUGIC_ICC_PMR_ALL_PRIORITIES 0xFFU
#define KScuGic_Enable_SystemReg_CPU_Interface_EL3() write_icc_sre_el3(KSCUGIC_ICC_SRE_ALL)
#define KScuGic_Enable_SystemReg_CPU_Interface_EL1() write_icc_sre_el1(KSCUGIC_ICC_SRE_ALL)
#define KScuGic_Enable_Group0_Interrupts() write_icc_igrpen0_el1(1U)
#define KScuGic_Enable_Group1_Interrupts() write_icc_igrpen1_el3(read_icc_igrpen1_el3() | 1U)
#define KScuGic_set_priority_filter(Mask) write_icc_pmr_el1(Mask)

static inline u32 KScuGic_ReadReg(UINTPTR RegisterAddr) { return Kel_In32(RegisterAddr); }

static inline void KScuGic_WriteReg(UINTPTR RegisterAddr, u32 Data) { Kel_Out32(RegisterAddr, Data); }

/* This core's redistributor frame: the first in the window whose type register names the
 * core's affinity, or 0 when none does. */
UINTPTR KScuGic_GetRedistBaseAddr(void);
