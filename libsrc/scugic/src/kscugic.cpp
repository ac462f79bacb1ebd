/* The GIC-v3 driver's instance operations: bring-up for the running core, the take-back of
 * this core's shared interrupts, and the default distributor configuration. */
#include "kscugic.h"

#include "kel_assert.h"
#include "kel_spinlock.h"
#include "kplatform_info.h"
#include "kstatus.h"

u32 CpuId;

static void DoDistributorInit(KScuGic *InstancePtr)
{
    const UINTPTR Dist = InstancePtr->Config->DistBaseAddress;
    const UINTPTR SgiPpi = InstancePtr->RedistBaseAddr + KSCUGIC_RDIST_SGI_PPI_OFFSET;

    /* Affinity routing on for both security states, both groups off while configuring. */
    KScuGic_WriteReg(Dist + KSCUGIC_DIST_EN_OFFSET, KSCUGIC500_DCTLR_ARE_NS_ENABLE | KSCUGIC500_DCTLR_ARE_S_ENABLE);

    for (u32 Id = KSCUGIC_SPI_INT_ID_START; Id < KSCUGIC_MAX_NUM_INTR_INPUTS; Id += 16U) {
        KScuGic_WriteReg(Dist + KSCUGIC_INT_CFG_OFFSET_CALC(Id), KSCUGIC_INT_CFG_LEVEL);
    }
    for (u32 Id = KSCUGIC_SPI_INT_ID_START; Id < KSCUGIC_MAX_NUM_INTR_INPUTS; Id += 4U) {
        KScuGic_WriteReg(Dist + KSCUGIC_PRIORITY_OFFSET_CALC(Id), KSCUGIC_PRIORITY_DEFAULT);
    }
    for (u32 Reg = 0U; Reg < KSCUGIC_RDIST_PRIORITY_REGS; Reg++) {
        KScuGic_WriteReg(SgiPpi + KSCUGIC_RDIST_IPRIORITYR_OFFSET + Reg * 4U, KSCUGIC_PRIORITY_DEFAULT);
    }
    for (u32 Id = 0U; Id < KSCUGIC_MAX_NUM_INTR_INPUTS; Id += 32U) {
        KScuGic_WriteReg(Dist + KSCUGIC_SECURITY_TARGET_OFFSET_CALC(Id), KSCUGIC_DEFAULT_SECURITY);
    }
    KScuGic_WriteReg(SgiPpi + KSCUGIC_RDIST_IGROUPR_OFFSET, KSCUGIC_DEFAULT_SECURITY);
    for (u32 Id = KSCUGIC_SPI_INT_ID_START; Id < KSCUGIC_MAX_NUM_INTR_INPUTS; Id += 32U) {
        KScuGic_WriteReg(Dist + KSCUGIC_EN_DIS_OFFSET_CALC(Id), 0xFFFFFFFFU);
    }

    const u32 Control = KScuGic_ReadReg(Dist + KSCUGIC_DIST_EN_OFFSET);
    KScuGic_WriteReg(Dist + KSCUGIC_DIST_EN_OFFSET, Control | KSCUGIC_EN_INT_MASK);
}

/* A distributor that another agent already enabled keeps its configuration. */
static void DistributorInit(KScuGic *InstancePtr)
{
    Kel_AssertVoid(InstancePtr != nullptr);

    const u32 Control = KScuGic_ReadReg(InstancePtr->Config->DistBaseAddress + KSCUGIC_DIST_EN_OFFSET);
    if ((Control & KSCUGIC_EN_INT_MASK) == 0U) {
        DoDistributorInit(InstancePtr);
    }
}

s32 KScuGic_CfgInitialize(KScuGic *InstancePtr, KScuGic_Config *ConfigPtr, u32 EffectiveAddr)
{
    (void)EffectiveAddr;
    Kel_AssertNonvoid(InstancePtr != nullptr);
    Kel_AssertNonvoid(ConfigPtr != nullptr);

    CpuId = KGetCoreId();
    if (InstancePtr->IsReady == KEL_COMPONENT_IS_READY) {
        return KST_SUCCESS;
    }

    InstancePtr->Config = ConfigPtr;
    InstancePtr->IsReady = 0U;
    for (KScuGic_VectorTableEntry &Entry : ConfigPtr->HandlerTable) {
        if (Entry.Handler == nullptr) {
            Entry.Handler = StubHandler;
        }
        Entry.CallBackRef = InstancePtr;
    }

    InstancePtr->RedistBaseAddr = KScuGic_GetRedistBaseAddr();
    /* No frame serves this core: there is no redistributor to wake, and its registers
     * would be addressed at 0. */
    if (InstancePtr->RedistBaseAddr == 0U) {
        return KST_FAILURE;
    }

    /* Power the redistributor up, then mark the core awake (GICR_PWRR, GICR_WAKER). */
    const UINTPTR Redist = InstancePtr->RedistBaseAddr;
    const u32 Power = KScuGic_ReadReg(Redist + KSCUGIC_RDIST_PWRR_OFFSET);
    KScuGic_WriteReg(Redist + KSCUGIC_RDIST_PWRR_OFFSET, Power & ~KSCUGIC_RDIST_PWRR_RDPD_MASK);
    const u32 Waker = KScuGic_ReadReg(Redist + KSCUGIC_RDIST_WAKER_OFFSET);
    KScuGic_WriteReg(Redist + KSCUGIC_RDIST_WAKER_OFFSET, Waker & ~KSCUGIC_RDIST_WAKER_LOW_POWER_STATE_MASK);

    KScuGic_Enable_SystemReg_CPU_Interface_EL3();
    KScuGic_Enable_SystemReg_CPU_Interface_EL1();
    INST_SYNC;

    KScuGic_Stop(InstancePtr);
    DistributorInit(InstancePtr);

    KScuGic_Enable_Group1_Interrupts();
    KScuGic_Enable_Group0_Interrupts();
    KScuGic_set_priority_filter(KSCUGIC_ICC_PMR_ALL_PRIORITIES);

    InstancePtr->IsReady = KEL_COMPONENT_IS_READY;
    return KST_SUCCESS;
}

void KScuGic_Stop(KScuGic *InstancePtr)
{
    Kel_AssertVoid(InstancePtr != nullptr);

    const UINTPTR Dist = InstancePtr->Config->DistBaseAddress;
    if ((KScuGic_ReadReg(Dist + KSCUGIC_DIST_EN_OFFSET) & KSCUGIC_EN_INT_MASK) == 0U) {
        return;
    }

    KEL_SPINLOCK();
    /* This core's routing value: cluster in affinity level 2, core in level 1. */
    const u32 LocalCpuID = (static_cast<u32>(KGetClusterId()) << 16U) | (static_cast<u32>(KGetCoreId()) << 8U);
    u32 DistDisable = 1U;
    for (u32 Id = KSCUGIC_SPI_INT_ID_START; Id < KSCUGIC_MAX_NUM_INTR_INPUTS; Id++) {
        const u32 Route = KScuGic_ReadReg(Dist + KSCUGIC_IROUTER_OFFSET_CALC(Id));
        if (Route == LocalCpuID) {
            KScuGic_WriteReg(Dist + KSCUGIC_EN_DIS_OFFSET_CALC(Id), 1U << (Id % 32U));
        } else {
            DistDisable = 0U;
        }
    }
    /* Nothing routed to other cores: the distributor can be turned off. */
    if (DistDisable == 1U) {
        KScuGic_WriteReg(Dist + KSCUGIC_DIST_EN_OFFSET, 0U);
    }
    KEL_SPINUNLOCK();
}

void StubHandler(void *CallBackRef)
{
    Kel_AssertVoid(CallBackRef != nullptr);
    static_cast<KScuGic *>(CallBackRef)->UnhandledInterrupts++;
}
