/* Option settings of the OSPI driver: each option a caller may pass stands for a group of
 * configuration-register bits; direct and indirect access also set the access mode, the
 * remap register and the PMC's data-path mux. */
#include "kospisbl.h"

#include "kel_assert.h"
#include "kospisbl_control.h"
#include "kospisbl_hw.h"
#include "kstatus.h"

typedef struct {
    u32 Option;
    u32 Mask;
} OptionsMap;

/* Walked in this order: with both access options requested, indirect access (later)
 * wins. */
static const OptionsMap OptionsTable[] = {
    {KOSPISBL_CLK_POL_OPTION, KOSPISBL_CONFIG_REG_SEL_CLK_POL_FLD_MASK},
    {KOSPISBL_CLK_PHASE_OPTION, KOSPISBL_CONFIG_REG_SEL_CLK_PHASE_FLD_MASK},
    {KOSPISBL_DAC_EN_OPTION, KOSPISBL_CONFIG_REG_ENB_AHB_ADDR_REMAP_FLD_MASK | KOSPISBL_CONFIG_REG_ENB_DIR_ACC_CTLR_FLD_MASK},
    {KOSPISBL_IDAC_EN_OPTION, KOSPISBL_CONFIG_REG_ENB_DMA_IF_FLD_MASK},
    {KOSPISBL_CRC_EN_OPTION, KOSPISBL_CONFIG_REG_CRC_ENABLE_FLD_MASK},
    {KOSPISBL_DB_OP_EN_OPTION, KOSPISBL_CONFIG_REG_DUAL_BYTE_OPCODE_EN_FLD_MASK},
};

static_assert(sizeof(OptionsTable) / sizeof(OptionsTable[0]) == 6U);

u32 KOspiSbl_SetOptions(KOspiSbl *InstancePtr, u32 Options)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);
    Kel_AssertNonvoid(InstancePtr->IsReady == KEL_COMPONENT_IS_READY);

    if (InstancePtr->IsBusy == TRUE) {
        return (u32)KST_DEVICE_BUSY;
    }

    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    KOspiSbl_Disable(InstancePtr);
    u32 ConfigReg = KOspiSbl_ReadReg(Base, KOSPISBL_CONFIG_REG);

    for (const OptionsMap &Row : OptionsTable) {
        if ((Options & Row.Option) != 0U) {
            if ((Row.Mask & KOSPISBL_CONFIG_REG_ENB_DIR_ACC_CTLR_FLD_MASK) != 0U) {
                KOspiSbl_WriteReg(Base, KOSPISBL_REMAP_ADDR_REG, KOSPISBL_REMAP_ADDR_VAL);
                InstancePtr->OpMode = KOSPISBL_DAC_MODE;
                KOspiSbl_ConfigureMux_Linear();
            } else {
                KOspiSbl_WriteReg(Base, KOSPISBL_REMAP_ADDR_REG, 0U);
                if ((Row.Mask & KOSPISBL_CONFIG_REG_ENB_DMA_IF_FLD_MASK) != 0U) {
                    InstancePtr->OpMode = KOSPISBL_IDAC_MODE;
                    KOspiSbl_ConfigureMux_Dma();
                }
            }
            ConfigReg |= Row.Mask;
        } else {
            if ((Row.Option == KOSPISBL_DAC_EN_OPTION) &&
                ((ConfigReg & KOSPISBL_CONFIG_REG_ENB_DIR_ACC_CTLR_FLD_MASK) != 0U)) {
                KOspiSbl_ConfigureMux_Dma();
            }
            ConfigReg &= ~Row.Mask;
        }
    }

    KOspiSbl_WriteReg(Base, KOSPISBL_CONFIG_REG, ConfigReg);
    KOspiSbl_Enable(InstancePtr);
    return (u32)KST_SUCCESS;
}
