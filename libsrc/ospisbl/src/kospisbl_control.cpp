/* The OSPI driver's data paths (STIG, DMA read with its tail, indirect write, direct
 * access through the linear window) and the tap programming of receive tuning. */
#include "kospisbl_control.h"

#include "kel_cache.h"
#include "kel_mem.h"
#include "kel_sutil.h"
#include "kospisbl_hw.h"
#include "kstatus.h"

/* Bytes of a DMA word: the DMA moves whole words only. */
#define KOSPISBL_DMA_WORD 4U
#define KOSPISBL_DMA_WORD_MASK 3U

/* The second opcode byte of a STIG command, when dual-byte opcodes are on. */
static void KOspiSbl_SetStigExtOpcode(const KOspiSbl *InstancePtr, const KOspiSbl_Msg *Msg)
{
    if (InstancePtr->DualByteOpcodeEn == KOSPISBL_DUAL_BYTE_OP_DISABLE) {
        return;
    }
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    const u32 Ext = KOspiSbl_ReadReg(Base, KOSPISBL_OPCODE_EXT_LOWER_REG) & ~KOSPISBL_OPCODE_EXT_LOWER_REG_EXT_STIG_OPCODE_FLD_MASK;
    KOspiSbl_WriteReg(Base, KOSPISBL_OPCODE_EXT_LOWER_REG, Ext | Msg->ExtendedOpcode);
}

u32 KOspiSbl_Stig_Read(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg)
{
    /* A STIG data phase moves 1 to 8 bytes. */
    if (InstancePtr->RxBytes == 0U) {
        return (u32)KST_FAILURE;
    }
    u32 AddrEnable = 0U;
    if (Msg->Addrvalid != 0U) {
        KOspiSbl_WriteReg(InstancePtr->Config.BaseAddress, KOSPISBL_FLASH_CMD_ADDR_REG, Msg->Addr);
        AddrEnable = 1U;
    }
    KOspiSbl_Setup_Stig_Ctrl(InstancePtr, Msg->Opcode, 1U, InstancePtr->RxBytes - 1U, AddrEnable, 0U,
                             (u32)Msg->Addrsize - 1U, 0U, 0U, Msg->Dummy, 0U);
    KOspiSbl_SetStigExtOpcode(InstancePtr, Msg);
    const u32 Status = KOspiSbl_Exec_Flash_Cmd(InstancePtr);
    if (Status == (u32)KST_SUCCESS) {
        KOspiSbl_FifoRead(InstancePtr, Msg);
    }
    return Status;
}

u32 KOspiSbl_Stig_Write(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg)
{
    u32 AddrEnable = 0U;
    if (Msg->Addrvalid != 0U) {
        KOspiSbl_WriteReg(InstancePtr->Config.BaseAddress, KOSPISBL_FLASH_CMD_ADDR_REG, Msg->Addr);
        AddrEnable = 1U;
    }
    u32 WriteEnable = 0U;
    u32 WriteCount = 0U;
    if (InstancePtr->TxBytes != 0U) {
        WriteCount = InstancePtr->TxBytes - 1U;
        WriteEnable = 1U;
        KOspiSbl_FifoWrite(InstancePtr, Msg);
    }
    KOspiSbl_Setup_Stig_Ctrl(InstancePtr, Msg->Opcode, 0U, 0U, AddrEnable, 0U, (u32)Msg->Addrsize - 1U, WriteEnable,
                             WriteCount, 0U, 0U);
    KOspiSbl_SetStigExtOpcode(InstancePtr, Msg);
    return KOspiSbl_Exec_Flash_Cmd(InstancePtr);
}

/* Moves the word-aligned bulk with one DMA and a 1 to 3 byte tail with a second DMA of a
 * whole word into the instance's tail buffer, of which the first bytes are kept. The
 * message is left describing the tail. */
u32 KOspiSbl_Dma_Read(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg)
{
    const u32 Count = Msg->ByteCount;
    if ((Count & KOSPISBL_DMA_WORD_MASK) != 0U) {
        InstancePtr->IsUnaligned = 1U;
    }
    if (Count >= KOSPISBL_DMA_WORD) {
        Msg->ByteCount = Count & ~KOSPISBL_DMA_WORD_MASK;
        KOspiSbl_Config_Dma(InstancePtr, Msg);
        KOspiSbl_Config_IndirectAhb(InstancePtr, Msg);
        const u32 Status = KOspiSbl_Exec_Dma(InstancePtr);
        if (Status != (u32)KST_SUCCESS) {
            return Status;
        }
        /* Lines the core may have fetched while the DMA ran are dropped again. */
        if (Msg->Xfer64bit != 1U) {
            Kel_DCacheInvalidateRange((INTPTR)Msg->RxBfrPtr, (INTPTR)Msg->ByteCount);
        }
        if (InstancePtr->IsUnaligned == 0U) {
            return (u32)KST_SUCCESS;
        }
        InstancePtr->RecvBufferPtr += Msg->ByteCount;
        Msg->Addr += Msg->ByteCount;
    } else if ((Count == 0U) && (InstancePtr->IsUnaligned == 0U)) {
        return (u32)KST_SUCCESS;
    }

    Msg->RxBfrPtr = InstancePtr->UnalignReadBuffer;
    Msg->ByteCount = KOSPISBL_DMA_WORD;
    InstancePtr->RxBytes &= KOSPISBL_DMA_WORD_MASK;
    KOspiSbl_Config_Dma(InstancePtr, Msg);
    KOspiSbl_Config_IndirectAhb(InstancePtr, Msg);
    const u32 Status = KOspiSbl_Exec_Dma(InstancePtr);
    if (Status != (u32)KST_SUCCESS) {
        return Status;
    }
    Kel_DCacheInvalidateRange((INTPTR)InstancePtr->UnalignReadBuffer, (INTPTR)KOSPISBL_DMA_WORD);
    Kel_MemCpy(InstancePtr->RecvBufferPtr, InstancePtr->UnalignReadBuffer, InstancePtr->RxBytes);
    InstancePtr->IsUnaligned = 0U;
    return (u32)KST_SUCCESS;
}

u32 KOspiSbl_IDac_Write(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    KOspiSbl_WriteReg(Base, KOSPISBL_SRAM_PARTITION_CFG_REG, KOSPISBL_SRAM_PARTITION_CFG_WRITE_VAL);
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_WRITE_XFER_WATERMARK_REG, KOSPISBL_WRITE_WATER_MARK_DEF);
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_WRITE_XFER_START_REG, Msg->Addr);
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_WRITE_XFER_NUM_BYTES_REG, Msg->ByteCount);
    KOspiSbl_WriteReg(Base, KOSPISBL_IND_AHB_ADDR_TRIGGER_REG, KOSPISBL_IND_TRIGGAHB_BASE);
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_TRIGGER_ADDR_RANGE_REG, KOSPISBL_IND_TRIGGER_RANGE);
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_WRITE_XFER_CTRL_REG, KOSPISBL_INDIRECT_XFER_CTRL_REG_START_FLD_MASK);

    Kel_MemCpy((void *)(UINTPTR)KOSPISBL_IND_TRIGGAHB_BASE, Msg->TxBfrPtr, Msg->ByteCount);

    if (Kel_WaitForEvent(Base + KOSPISBL_INDIRECT_WRITE_XFER_CTRL_REG,
                         KOSPISBL_INDIRECT_XFER_CTRL_REG_IND_OPS_DONE_STATUS_FLD_MASK,
                         KOSPISBL_INDIRECT_XFER_CTRL_REG_IND_OPS_DONE_STATUS_FLD_MASK, KOSPISBL_DMA_POLLS) != (u32)KST_SUCCESS) {
        return (u32)KST_FAILURE;
    }
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_WRITE_XFER_CTRL_REG, KOSPISBL_INDIRECT_XFER_CTRL_REG_IND_OPS_DONE_STATUS_FLD_MASK);
    return (u32)KST_SUCCESS;
}

/* Direct access: the flash appears at the linear window plus its address. */
u32 KOspiSbl_Dac_Read(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg)
{
    if (Msg->Addr >= SIZE_512MB) {
        return (u32)KST_FAILURE;
    }
    Kel_MemCpy(Msg->RxBfrPtr, (const void *)(UINTPTR)(KOSPISBL_LINEAR_ADDR_BASE + Msg->Addr), InstancePtr->RxBytes);
    InstancePtr->RxBytes = 0U;
    return (u32)KST_SUCCESS;
}

u32 KOspiSbl_Dac_Write(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg)
{
    if (Msg->Addr >= SIZE_512MB) {
        return (u32)KST_FAILURE;
    }
    Kel_MemCpy((void *)(UINTPTR)(KOSPISBL_LINEAR_ADDR_BASE + Msg->Addr), Msg->TxBfrPtr, InstancePtr->TxBytes);
    InstancePtr->TxBytes = 0U;
    return (u32)KST_SUCCESS;
}

/* Every tap change: taps with the PHY held in reset, then released with a resync. A
 * master DLL must lock again on the new tap. */
u32 KOspiSbl_ConfigureTaps(const KOspiSbl *InstancePtr, u32 RxTap, u32 TxTap)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    const u32 Reset = KOSPISBL_PHY_CONFIGURATION_REG_PHY_CONFIG_RESET_FLD_MASK;
    KOspiSbl_WriteReg(Base, KOSPISBL_PHY_CONFIGURATION_REG, RxTap | TxTap | Reset);
    KOspiSbl_WriteReg(Base, KOSPISBL_PHY_CONFIGURATION_REG,
                      RxTap | TxTap | Reset | KOSPISBL_PHY_CONFIGURATION_REG_PHY_CONFIG_RESYNC_FLD_MASK);
    if (InstancePtr->DllMode == KOSPISBL_DLL_MASTER_MODE) {
        return KOspiSbl_WaitForLock(InstancePtr, KOSPISBL_DLL_OBSERVABLE_LOWER_DLL_LOCK_FLD_MASK);
    }
    return (u32)KST_SUCCESS;
}

/* A sweep at the nominal dummy cycles, then one with a dummy cycle more; the wider window
 * wins, the first on equal widths. */
u32 KOspiSbl_ExecuteRxTuning(KOspiSbl *InstancePtr, KOspiSbl_Msg *FlashMsg, u32 TXTap)
{
    const u8 Dummy = FlashMsg->Dummy;
    u8 AvgRXTap = 0U;
    u8 MaxWindowSize = 0U;

    u32 Status = KOspiSbl_CalculateRxTap(InstancePtr, FlashMsg, &AvgRXTap, &MaxWindowSize, 0U, TXTap);
    if (Status != (u32)KST_SUCCESS) {
        return Status;
    }
    FlashMsg->Dummy = (u8)(Dummy + 1U);
    Status = KOspiSbl_CalculateRxTap(InstancePtr, FlashMsg, &AvgRXTap, &MaxWindowSize, 1U, TXTap);
    if (Status != (u32)KST_SUCCESS) {
        return Status;
    }
    if (MaxWindowSize < 3U) {
        return (u32)KST_FAILURE;
    }
    /* The PHY is left at the last tap tried when no window was wide enough. */
    return KOspiSbl_ConfigureTaps(InstancePtr, AvgRXTap, TXTap);
}
