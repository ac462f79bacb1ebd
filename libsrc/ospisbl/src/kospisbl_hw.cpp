/* Register-level operations of the OSPI driver: the instruction, size, DMA and indirect
 * set-up of a message, the STIG control word and data registers, command and DMA
 * execution, the bounded waits, and one sweep of the receive tap. */
#include "kospisbl_hw.h"

#include "kel_cache.h"
#include "kel_mem.h"
#include "kel_sutil.h"
#include "kospisbl_control.h"
#include "kstatus.h"

/* Line widths of a transfer-type field. */
#define DQ0 0U
// A width value n stands for 2 to the power n data lines, so the four codes mean one, two, four
// and eight lines.
#define DQ0_1 1U
#define DQ0_3 2U
#define DQ0_7 3U

/* Transfer types of protocol codes 2 to 10, looked up by code minus 2 as an unsigned
 * byte; codes 0, 1 and above 10 fall outside and use one line throughout. */
#define KOSPISBL_PROTO_TABLE_ROWS 9U
// Code 5 is row 3 and uses eight lines for instruction, address and data alike; code 10 is row 8
// and uses four lines throughout. The five tables must keep the same row order, because one code
// indexes them all.
static const u8 ReadInstrType[KOSPISBL_PROTO_TABLE_ROWS] = {DQ0, DQ0, DQ0, DQ0_7, DQ0, DQ0, DQ0_7, DQ0, DQ0_3};
static const u8 ReadAddrType[KOSPISBL_PROTO_TABLE_ROWS] = {DQ0, DQ0, DQ0_7, DQ0_7, DQ0, DQ0, DQ0, DQ0, DQ0_3};
// Writes need their own instruction and address tables: the instruction width differs from reads
// for codes 6 and 7, the address width for code 7.
static const u8 WriteInstrType[KOSPISBL_PROTO_TABLE_ROWS] = {DQ0, DQ0, DQ0, DQ0_7, DQ0_7, DQ0_7, DQ0_7, DQ0, DQ0_3};
static const u8 WriteAddrType[KOSPISBL_PROTO_TABLE_ROWS] = {DQ0, DQ0, DQ0_7, DQ0_7, DQ0, DQ0_7, DQ0, DQ0, DQ0_3};
// Shared by read and write set-up, so a change here affects both directions.
static const u8 DataType[KOSPISBL_PROTO_TABLE_ROWS] = {DQ0_1, DQ0_7, DQ0_7, DQ0_7, DQ0, DQ0, DQ0_7, DQ0_3, DQ0_3};

static u32 KOspiSbl_ProtoLookup(const u8 *Table, u8 Proto)
{
    // The narrowing to a byte turns codes 0 and 1 into 254 and 255, so a single upper bound check
    // rejects low and high codes.
    const u8 Row = (u8)(Proto - 2U);
    return (Row < KOSPISBL_PROTO_TABLE_ROWS) ? Table[Row] : DQ0;
}

/* Reads of this many correct identifications in a row make a passing tap. */
#define KOSPISBL_TAP_READS 11U
/* Bypass-mode tap step in picoseconds: the sweep covers one reference period. */
#define KOSPISBL_BYPASS_TAP_PS 160U
// Needs a 64-bit constant: the value does not fit in 32 bits, and the period division in the sweep
// is done at this width.
#define KOSPISBL_PS_PER_SECOND 1000000000000ULL
/* Narrowest window tuning accepts. */
#define KOSPISBL_MIN_WINDOW 3U

// Builds the read instruction register from the message alone instead of merging with its old
// content. That also replaces the instruction type a write set-up may have left there, so a read
// that follows a write needs this call first.
void KOspiSbl_Setup_Dev_Read_Instr_Reg(const KOspiSbl *InstancePtr, const KOspiSbl_Msg *Msg)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    const u32 Instr = ((u32)Msg->Opcode << KOSPISBL_DEV_INSTR_RD_CONFIG_REG_RD_OPCODE_NON_XIP_FLD_SHIFT) |
                      (KOspiSbl_ProtoLookup(ReadInstrType, Msg->Proto) << KOSPISBL_DEV_INSTR_RD_CONFIG_REG_INSTR_TYPE_FLD_SHIFT) |
                      ((u32)(Msg->IsDDROpCode & 1U) << KOSPISBL_DEV_INSTR_RD_CONFIG_REG_DDR_EN_FLD_SHIFT) |
                      (KOspiSbl_ProtoLookup(ReadAddrType, Msg->Proto)
                       << KOSPISBL_DEV_INSTR_RD_CONFIG_REG_ADDR_XFER_TYPE_STD_MODE_FLD_SHIFT) |
                      (KOspiSbl_ProtoLookup(DataType, Msg->Proto)
                       << KOSPISBL_DEV_INSTR_RD_CONFIG_REG_DATA_XFER_TYPE_EXT_MODE_FLD_SHIFT) |
                      (((u32)Msg->Dummy & 0x1FU) << KOSPISBL_DEV_INSTR_RD_CONFIG_REG_DUMMY_RD_CLK_CYCLES_FLD_SHIFT);
    KOspiSbl_WriteReg(Base, KOSPISBL_DEV_INSTR_RD_CONFIG_REG, Instr);

    /* Data strobe capture for double-data-rate reads. */
    u32 Capture = KOspiSbl_ReadReg(Base, KOSPISBL_RD_DATA_CAPTURE_REG);
    // In DDR PHY mode the strobe is on whatever the opcode. The other branch clears the bit, so a
    // single-data-rate read does not inherit the strobe from an earlier double-data-rate one.
    if ((Msg->IsDDROpCode != 0U) || (InstancePtr->SdrDdrMode == KOSPISBL_EDGE_MODE_DDR_PHY)) {
        Capture |= KOSPISBL_RD_DATA_CAPTURE_REG_DQS_ENABLE_FLD_MASK;
    } else {
        Capture &= ~KOSPISBL_RD_DATA_CAPTURE_REG_DQS_ENABLE_FLD_MASK;
    }
    KOspiSbl_WriteReg(Base, KOSPISBL_RD_DATA_CAPTURE_REG, Capture);

    // The register also holds the second opcode bytes of writes and STIG commands, so only the
    // read field is replaced.
    if (InstancePtr->DualByteOpcodeEn != KOSPISBL_DUAL_BYTE_OP_DISABLE) {
        u32 Ext = KOspiSbl_ReadReg(Base, KOSPISBL_OPCODE_EXT_LOWER_REG) & ~KOSPISBL_OPCODE_EXT_LOWER_REG_EXT_READ_OPCODE_FLD_MASK;
        Ext |= (u32)Msg->ExtendedOpcode << KOSPISBL_OPCODE_EXT_LOWER_REG_EXT_READ_OPCODE_FLD_SHIFT;
        KOspiSbl_WriteReg(Base, KOSPISBL_OPCODE_EXT_LOWER_REG, Ext);
    }
}

// Programs the write opcode and widths, then patches one field of the read instruction register.
// After this call that register no longer matches a read message until the read set-up runs again.
void KOspiSbl_Setup_Dev_Write_Instr_Reg(const KOspiSbl *InstancePtr, const KOspiSbl_Msg *Msg)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    /* No write dummy cycles, and the controller's automatic write enable stays on. */
    const u32 Instr = ((u32)Msg->Opcode << KOSPISBL_DEV_INSTR_WR_CONFIG_REG_WR_OPCODE_FLD_SHIFT) |
                      (KOspiSbl_ProtoLookup(WriteAddrType, Msg->Proto)
                       << KOSPISBL_DEV_INSTR_WR_CONFIG_REG_ADDR_XFER_TYPE_STD_MODE_FLD_SHIFT) |
                      (KOspiSbl_ProtoLookup(DataType, Msg->Proto)
                       << KOSPISBL_DEV_INSTR_WR_CONFIG_REG_DATA_XFER_TYPE_EXT_MODE_FLD_SHIFT);
    KOspiSbl_WriteReg(Base, KOSPISBL_DEV_INSTR_WR_CONFIG_REG, Instr);

    /* The instruction type of writes lives in the read instruction register. */
    u32 ReadInstr = KOspiSbl_ReadReg(Base, KOSPISBL_DEV_INSTR_RD_CONFIG_REG) & ~KOSPISBL_DEV_INSTR_RD_CONFIG_REG_INSTR_TYPE_FLD_MASK;
    ReadInstr |= KOspiSbl_ProtoLookup(WriteInstrType, Msg->Proto) << KOSPISBL_DEV_INSTR_RD_CONFIG_REG_INSTR_TYPE_FLD_SHIFT;
    KOspiSbl_WriteReg(Base, KOSPISBL_DEV_INSTR_RD_CONFIG_REG, ReadInstr);

    if (InstancePtr->DualByteOpcodeEn != KOSPISBL_DUAL_BYTE_OP_DISABLE) {
        u32 Ext = KOspiSbl_ReadReg(Base, KOSPISBL_OPCODE_EXT_LOWER_REG) & ~KOSPISBL_OPCODE_EXT_LOWER_REG_EXT_WRITE_OPCODE_FLD_MASK;
        Ext |= (u32)Msg->ExtendedOpcode << KOSPISBL_OPCODE_EXT_LOWER_REG_EXT_WRITE_OPCODE_FLD_SHIFT;
        KOspiSbl_WriteReg(Base, KOSPISBL_OPCODE_EXT_LOWER_REG, Ext);
    }
}

void KOspiSbl_Setup_Devsize(const KOspiSbl *InstancePtr, const KOspiSbl_Msg *Msg)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    u32 Size = KOspiSbl_ReadReg(Base, KOSPISBL_DEV_SIZE_CONFIG_REG) & ~KOSPISBL_DEV_SIZE_CONFIG_REG_NUM_ADDR_BYTES_FLD_MASK;
    // The field holds the address length minus one: 3 bytes are written as 2, 4 bytes as 3. A
    // length of 0 leaves the field at 0; without the test the subtraction would wrap and set every
    // bit of the field.
    if (Msg->Addrsize != 0U) {
        Size |= ((u32)Msg->Addrsize - 1U) & KOSPISBL_DEV_SIZE_CONFIG_REG_NUM_ADDR_BYTES_FLD_MASK;
    }
    KOspiSbl_WriteReg(Base, KOSPISBL_DEV_SIZE_CONFIG_REG, Size);
}

// Only programs the flash side of a read; nothing moves until KOspiSbl_Exec_Dma sets the start
// bit. The trigger address must equal the source address KOspiSbl_Config_Dma gives the DMA, since
// that is where the DMA picks up the data.
void KOspiSbl_Config_IndirectAhb(const KOspiSbl *InstancePtr, const KOspiSbl_Msg *Msg)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_READ_XFER_WATERMARK_REG, KOSPISBL_RXWATER_MARK_DEF);
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_READ_XFER_START_REG, Msg->Addr);
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_READ_XFER_NUM_BYTES_REG, Msg->ByteCount);
    KOspiSbl_WriteReg(Base, KOSPISBL_IND_AHB_ADDR_TRIGGER_REG, KOSPISBL_IND_TRIGGAHB_BASE);
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_TRIGGER_ADDR_RANGE_REG, KOSPISBL_IND_TRIGGER_RANGE);
}

/* The DMA's destination. The buffer's lines are cleaned and invalidated first, so no
 * dirty line is written over the DMA's data later. */
void KOspiSbl_Config_Dma(const KOspiSbl *InstancePtr, const KOspiSbl_Msg *Msg)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    KOspiSbl_WriteReg(Base, KOSPISBL_DMA_PERIPH_CONFIG_REG, KOSPISBL_DMA_PERIPH_CONFIG_VAL);
    u64 Destination;
    // RxAddr64bit is used only if the message is flagged for it and the address lies above 4 GB; a
    // flagged lower address still goes through RxBfrPtr. Cache maintenance is done for the
    // RxBfrPtr branch alone.
    if ((Msg->RxAddr64bit > 0xFFFFFFFFULL) && (Msg->Xfer64bit != 0U)) {
        Destination = Msg->RxAddr64bit;
    } else {
        Kel_DCacheInvalidateRange((INTPTR)Msg->RxBfrPtr, (INTPTR)Msg->ByteCount);
        Destination = (u64)(UINTPTR)Msg->RxBfrPtr;
    }
    // The address is split over two registers: 0x800001000 gives 0x00001000 for the low one and 8
    // for the high one, before masking. Both are written each time, so no high part remains from
    // an earlier transfer.
    KOspiSbl_WriteReg(Base, KOSPISBL_OSPIDMA_DST_ADDR, (u32)Destination & KOSPISBL_OSPIDMA_DST_ADDR_ADDR_FLD_MASK);
    KOspiSbl_WriteReg(Base, KOSPISBL_OSPIDMA_DST_ADDR_MSB, (u32)(Destination >> 32) & KOSPISBL_OSPIDMA_DST_ADDR_MSB_FLD_MASK);
    KOspiSbl_WriteReg(Base, KOSPISBL_SRAM_PARTITION_CFG_REG, KOSPISBL_SRAM_PARTITION_CFG_VAL);
    KOspiSbl_WriteReg(Base, KOSPISBL_OSPIDMA_SRC_RD_ADDR, KOSPISBL_IND_TRIGGAHB_BASE);
    // Must be whole words. KOspiSbl_Dma_Read ensures this by rounding the bulk down and asking for
    // a full word for the tail.
    KOspiSbl_WriteReg(Base, KOSPISBL_OSPIDMA_DST_SIZE, Msg->ByteCount);
    KOspiSbl_WriteReg(Base, KOSPISBL_OSPIDMA_DST_CTRL, KOSPISBL_DMA_DST_CTRL_DEF);
}

// Composes the control word of a STIG command without starting it, which leaves the caller time to
// set the second opcode byte. Data and address counts are passed as the number minus one, so 8
// data bytes arrive as 7 and fit the 3-bit field. The masks keep an oversized argument out of the
// neighbouring fields.
void KOspiSbl_Setup_Stig_Ctrl(const KOspiSbl *InstancePtr, u32 Cmd_op, u32 Rd_data_en, u32 Num_rd_data_bytes,
                              u32 Cmd_addr_en, u32 Mode_bit_en, u32 Num_addr_bytes, u32 Wr_data_en,
                              u32 Num_wr_data_bytes, u32 Dummy, u32 Membank_en)
{
    const u32 Control = ((Cmd_op & 0xFFU) << KOSPISBL_FLASH_CMD_CTRL_REG_CMD_OPCODE_FLD_SHIFT) |
                        ((Rd_data_en & 1U) << KOSPISBL_FLASH_CMD_CTRL_REG_ENB_READ_DATA_FLD_SHIFT) |
                        ((Num_rd_data_bytes & 7U) << KOSPISBL_FLASH_CMD_CTRL_REG_NUM_RD_DATA_BYTES_FLD_SHIFT) |
                        ((Cmd_addr_en & 1U) << KOSPISBL_FLASH_CMD_CTRL_REG_ENB_COMD_ADDR_FLD_SHIFT) |
                        ((Mode_bit_en & 1U) << KOSPISBL_FLASH_CMD_CTRL_REG_ENB_MODE_BIT_FLD_SHIFT) |
                        ((Num_addr_bytes & 3U) << KOSPISBL_FLASH_CMD_CTRL_REG_NUM_ADDR_BYTES_FLD_SHIFT) |
                        ((Wr_data_en & 1U) << KOSPISBL_FLASH_CMD_CTRL_REG_ENB_WRITE_DATA_FLD_SHIFT) |
                        ((Num_wr_data_bytes & 7U) << KOSPISBL_FLASH_CMD_CTRL_REG_NUM_WR_DATA_BYTES_FLD_SHIFT) |
                        ((Dummy & 0x1FU) << KOSPISBL_FLASH_CMD_CTRL_REG_NUM_DUMMY_CYCLES_FLD_SHIFT) |
                        ((Membank_en & 1U) << KOSPISBL_FLASH_CMD_CTRL_REG_STIG_MEM_BANK_EN_FLD_SHIFT);
    KOspiSbl_WriteReg(InstancePtr->Config.BaseAddress, KOSPISBL_FLASH_CMD_CTRL_REG, Control);
}

/* Byte i of a STIG data phase is bits 8i to 8i+7 of the lower data register (i below 4)
 * or of the upper one; the upper register is read only when more than 4 bytes come. */
void KOspiSbl_FifoRead(KOspiSbl *InstancePtr, const KOspiSbl_Msg *Msg)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    u32 Word = KOspiSbl_ReadReg(Base, KOSPISBL_FLASH_RD_DATA_LOWER_REG);
    // RxBytes must not exceed 8, as the second copy takes RxBytes minus 4 bytes from a 4-byte
    // word. With 6 bytes, 4 come from the lower register and 2 from the upper.
    if (InstancePtr->RxBytes <= 4U) {
        Kel_MemCpy(Msg->RxBfrPtr, &Word, InstancePtr->RxBytes);
    } else {
        Kel_MemCpy(Msg->RxBfrPtr, &Word, 4U);
        Word = KOspiSbl_ReadReg(Base, KOSPISBL_FLASH_RD_DATA_UPPER_REG);
        Kel_MemCpy(Msg->RxBfrPtr + 4, &Word, InstancePtr->RxBytes - 4U);
    }
    // Marks the receive as complete; the count is gone after this call.
    InstancePtr->RxBytes = 0U;
}

// Loads the data registers before the command is executed. It clears TxBytes at the end, so
// KOspiSbl_Stig_Write derives its byte count before calling.
void KOspiSbl_FifoWrite(KOspiSbl *InstancePtr, const KOspiSbl_Msg *Msg)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    u32 Word = 0U;
    if (InstancePtr->TxBytes <= 4U) {
        Kel_MemCpy(&Word, Msg->TxBfrPtr, InstancePtr->TxBytes);
        KOspiSbl_WriteReg(Base, KOSPISBL_FLASH_WR_DATA_LOWER_REG, Word);
    } else {
        Kel_MemCpy(&Word, Msg->TxBfrPtr, 4U);
        KOspiSbl_WriteReg(Base, KOSPISBL_FLASH_WR_DATA_LOWER_REG, Word);
        // Cleared again so that unused upper bytes go out as zero and not as leftovers of the
        // first word: with 5 bytes, only the lowest byte of the upper register carries data.
        Word = 0U;
        Kel_MemCpy(&Word, Msg->TxBfrPtr + 4, InstancePtr->TxBytes - 4U);
        KOspiSbl_WriteReg(Base, KOSPISBL_FLASH_WR_DATA_UPPER_REG, Word);
    }
    InstancePtr->TxBytes = 0U;
}

// Expects the control word from KOspiSbl_Setup_Stig_Ctrl to be in place: it reads it back, adds
// the execute bit and waits for the in-progress status to drop to 0.
u32 KOspiSbl_Exec_Flash_Cmd(const KOspiSbl *InstancePtr)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    KOspiSbl_WriteReg(Base, KOSPISBL_FLASH_CMD_CTRL_REG,
                      KOspiSbl_ReadReg(Base, KOSPISBL_FLASH_CMD_CTRL_REG) | KOSPISBL_FLASH_CMD_CTRL_REG_CMD_EXEC_FLD_MASK);
    if (Kel_WaitForEvent(Base + KOSPISBL_FLASH_CMD_CTRL_REG, KOSPISBL_FLASH_CMD_CTRL_REG_CMD_EXEC_STATUS_FLD_MASK, 0U,
                         KOSPISBL_STIG_POLLS) != (u32)KST_SUCCESS) {
        return (u32)KST_FAILURE;
    }
    return (u32)KST_SUCCESS;
}

u32 KOspiSbl_Exec_Dma(const KOspiSbl *InstancePtr)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_READ_XFER_CTRL_REG, KOSPISBL_INDIRECT_XFER_CTRL_REG_START_FLD_MASK);
    // The wait is on the DMA's done flag, not on that of the indirect read, because the data is in
    // memory only once the DMA has finished.
    if (Kel_WaitForEvent(Base + KOSPISBL_OSPIDMA_DST_I_STS, KOSPISBL_OSPIDMA_DST_I_STS_DONE_FLD_MASK,
                         KOSPISBL_OSPIDMA_DST_I_STS_DONE_FLD_MASK, KOSPISBL_DMA_POLLS) != (u32)KST_SUCCESS) {
        return (u32)KST_FAILURE;
    }
    // Writing back the bits just read acknowledges them. KOspiSbl_Dma_Read may start the tail
    // right after the bulk, and a done flag still standing would end that second wait at once. The
    // indirect read's own done flag is acknowledged next for the same reason.
    KOspiSbl_WriteReg(Base, KOSPISBL_OSPIDMA_DST_I_STS, KOspiSbl_ReadReg(Base, KOSPISBL_OSPIDMA_DST_I_STS));
    KOspiSbl_WriteReg(Base, KOSPISBL_INDIRECT_READ_XFER_CTRL_REG, KOSPISBL_INDIRECT_XFER_CTRL_REG_IND_OPS_DONE_STATUS_FLD_MASK);
    return (u32)KST_SUCCESS;
}

u32 KOspiSbl_CheckOspiIdle(const KOspiSbl *InstancePtr)
{
    if (Kel_WaitForEvent(InstancePtr->Config.BaseAddress + KOSPISBL_CONFIG_REG, KOSPISBL_CONFIG_REG_IDLE_FLD_MASK,
                         KOSPISBL_CONFIG_REG_IDLE_FLD_MASK, KOSPISBL_IDLE_POLLS) != (u32)KST_SUCCESS) {
        return (u32)KST_FAILURE;
    }
    return (u32)KST_SUCCESS;
}

// Mask serves as both the bits to test and the value expected, so if it names several bits, all of
// them must be set.
u32 KOspiSbl_WaitForLock(const KOspiSbl *InstancePtr, u32 Mask)
{
    if (Kel_WaitForEvent(InstancePtr->Config.BaseAddress + KOSPISBL_DLL_OBSERVABLE_LOWER_REG, Mask, Mask,
                         KOSPISBL_LOCK_POLLS) != (u32)KST_SUCCESS) {
        return (u32)KST_FAILURE;
    }
    return (u32)KST_SUCCESS;
}

/* Reads the identification up to 11 times at the programmed tap: TRUE if every read
 * matched the reference pattern. A failed transfer ends the sweep with its status. */
static u32 KOspiSbl_TapPasses(KOspiSbl *InstancePtr, KOspiSbl_Msg *FlashMsg, bool *Passes)
{
    *Passes = true;
    // One good read is not enough, since a tap at the edge of the window may match now and then.
    // The first mismatch settles the result and saves the remaining reads.
    for (u8 Count = 0U; Count < KOSPISBL_TAP_READS; ++Count) {
        const u32 Status = KOspiSbl_PollTransfer(InstancePtr, FlashMsg);
        if (Status != (u32)KST_SUCCESS) {
            return Status;
        }
        const u8 *Data = FlashMsg->RxBfrPtr;
        // Assembled with the first byte lowest: 0x11, 0x22, 0x33, 0x44 give 0x44332211.
        // DeviceIdData must hold the reference in the same order before tuning starts.
        const u32 Word = (u32)Data[0] | ((u32)Data[1] << 8) | ((u32)Data[2] << 16) | ((u32)Data[3] << 24);
        if (Word != InstancePtr->DeviceIdData) {
            *Passes = false;
            break;
        }
    }
    return (u32)KST_SUCCESS;
}

// Sweeps the receive tap from 0 to MaxTap at a fixed transmit tap and looks for runs of passing
// taps. AvgRXTap and MaxWindowSize carry over between calls: KOspiSbl_ExecuteRxTuning zeroes them
// once and passes them to both sweeps, so the second replaces the first's result only with a wider
// window. Success means the sweep ran, not that a window was found; the caller checks the width.
u32 KOspiSbl_CalculateRxTap(KOspiSbl *InstancePtr, KOspiSbl_Msg *FlashMsg, u8 *AvgRXTap, u8 *MaxWindowSize,
                            u8 DummyIncr, u32 TXTap)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    const bool Master = InstancePtr->DllMode == KOSPISBL_DLL_MASTER_MODE;
    u8 MaxTap;
    if (Master) {
        MaxTap = (u8)KOSPISBL_DLL_MAX_TAPS;
    } else {
        /* The reference period in picoseconds, in 160 ps steps. */
        MaxTap = (u8)((KOSPISBL_PS_PER_SECOND / InstancePtr->Config.InputClockHz) / KOSPISBL_BYPASS_TAP_PS);
    }

    // The window is tracked twice: RXMinTap and RXMaxTap as delays, MinIndex and MaxIndex as
    // programmed taps. In bypass mode the two pairs are equal.
    u8 RXTapFound = 0U;
    u8 RXMinTap = 0U;
    u8 RXMaxTap = 0U;
    u8 MinIndex = 0U;
    u8 MaxIndex = 0U;
    // The bound is inclusive, and Index is wider than MaxTap so that it can pass even a limit of
    // 255.
    for (u32 Index = 0U; Index <= MaxTap; ++Index) {
        u32 Status = KOspiSbl_ConfigureTaps(InstancePtr, Index, TXTap);
        if (Status != (u32)KST_SUCCESS) {
            return Status;
        }
        bool Passes;
        Status = KOspiSbl_TapPasses(InstancePtr, FlashMsg, &Passes);
        if (Status != (u32)KST_SUCCESS) {
            return Status;
        }
        if (Passes) {
            /* The delay the DLL applies, or in bypass mode the tap itself. */
            const u8 Delay = Master ? (u8)(KOspiSbl_ReadReg(Base, KOSPISBL_DLL_OBSERVABLE_UPPER_REG) &
                                           KOSPISBL_DLL_OBSERVABLE_UPPER_RX_DECODER_OUTPUT_FLD_MASK)
                                    : (u8)Index;
            // The first passing tap fixes the start of the window; each later one only moves its
            // end.
            if (RXTapFound == 0U) {
                RXTapFound = 1U;
                RXMinTap = Delay;
                MinIndex = (u8)Index;
            }
            RXMaxTap = Delay;
            MaxIndex = (u8)Index;
        }
        /* A window closes at the first failing tap after it, or at the last tap. */
        if ((RXTapFound == 0U) || (Passes && (Index != MaxTap))) {
            continue;
        }
        // Both ends count. If taps 10 to 14 pass in bypass mode and 15 fails, the window closes at
        // 15 with a width of 14 + 1 - 10 = 5 and a middle of 12.
        const u8 WindowSize = (u8)(RXMaxTap + 1U - RXMinTap);
        // Only a strictly wider window replaces the stored one. In master mode the middle is taken
        // from the indices, because KOspiSbl_ConfigureTaps expects a programmed tap and not an
        // observed delay. An even width rounds down: 10 to 13 gives 11.
        if (WindowSize > *MaxWindowSize) {
            // Records which sweep produced the best window: 0 for the nominal dummy cycles, 1 for
            // one more.
            InstancePtr->Extra_DummyCycle = DummyIncr;
            *MaxWindowSize = WindowSize;
            *AvgRXTap = Master ? (u8)((MinIndex + MaxIndex) / 2U) : (u8)((RXMinTap + RXMaxTap) / 2U);
        }
        // The sweep ends at the first window wide enough, so taps beyond it are not tried.
        if (WindowSize >= KOSPISBL_MIN_WINDOW) {
            break;
        }
        // A window of one or two taps is closed and the search goes on. Its width may remain in
        // MaxWindowSize, where the caller rejects anything below 3.
        RXTapFound = 0U;
    }
    return (u32)KST_SUCCESS;
}
