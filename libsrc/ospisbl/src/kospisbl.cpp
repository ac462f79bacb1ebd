/* The OSPI driver's core: initialisation and settings of the controller, the flash's
 * hardware reset, message execution, the DLL set-up after a clock or mode change, and the
 * small operations (enable, chip selects, mux) the other modules share. */
#include "kospisbl.h"

#include "kel_assert.h"
#include "keltimer.h"
#include "kospisbl_control.h"
#include "kospisbl_hw.h"
#include "kstatus.h"

/* MIO 12 timing of the flash's hardware reset: settle, pulse low, recovery. */
#define KOSPISBL_RESET_SETTLE_US 5U
// usleep takes whole microseconds and blocks, so the three waits together hold the caller for at
// least 5 + 150 + 1200 = 1355 microseconds.
#define KOSPISBL_RESET_PULSE_US 150U
#define KOSPISBL_RESET_RECOVERY_US 1200U

/* Transmit taps of the PHY modes, before shifting into PHY_CONFIG_TX_DLL_DELAY. */
#define KOSPISBL_PHY_TX_TAP(Tap) ((u32)(Tap) << KOSPISBL_PHY_CONFIGURATION_REG_PHY_CONFIG_TX_DLL_DELAY_FLD_SHIFT)

/* Polled operation never calls the status handler; reaching it is a driver fault. */
static void StubStatusHandler(void *CallBackRef, u32 StatusEvent)
{
    (void)CallBackRef;
    (void)StatusEvent;
    // KOspiSbl_CfgInitialize installs this stub, so StatusHandler is never left null and an
    // unexpected call stops at the assertion.
    Kel_AssertVoidAlways();
}

// Only the enable bit changes; divider, mode and chip-select fields keep their values.
// KOspiSbl_SetClkPrescaler and KOspiSbl_SetSdrDdrMode call this once their new settings are
// written.
void KOspiSbl_Enable(const KOspiSbl *InstancePtr)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    KOspiSbl_WriteReg(Base, KOSPISBL_CONFIG_REG,
                      KOspiSbl_ReadReg(Base, KOSPISBL_CONFIG_REG) | KOSPISBL_CONFIG_REG_ENB_SPI_FLD_MASK);
}

void KOspiSbl_Disable(const KOspiSbl *InstancePtr)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    KOspiSbl_WriteReg(Base, KOSPISBL_CONFIG_REG,
                      KOspiSbl_ReadReg(Base, KOSPISBL_CONFIG_REG) & ~KOSPISBL_CONFIG_REG_ENB_SPI_FLD_MASK);
}

/* One chip-select line low, the others high (PERIPH_SEL_DEC keeps its value). */
void KOspiSbl_AssertCS(const KOspiSbl *InstancePtr)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    const u32 Lines = ~(1U << InstancePtr->ChipSelect) & KOSPISBL_NO_SLAVE_SELCT_VALUE;
    // The field is cleared first because an OR alone could not pull a high line low.
    u32 Config = KOspiSbl_ReadReg(Base, KOSPISBL_CONFIG_REG) & ~KOSPISBL_CONFIG_REG_PERIPH_CS_LINES_FLD_MASK;
    Config |= Lines << KOSPISBL_CONFIG_REG_PERIPH_CS_LINES_FLD_SHIFT;
    KOspiSbl_WriteReg(Base, KOSPISBL_CONFIG_REG, Config);
}

// Raises every line whatever ChipSelect holds, so it ends a selection even if ChipSelect changed
// in between.
void KOspiSbl_DeAssertCS(const KOspiSbl *InstancePtr)
{
    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    KOspiSbl_WriteReg(Base, KOSPISBL_CONFIG_REG,
                      KOspiSbl_ReadReg(Base, KOSPISBL_CONFIG_REG) | KOSPISBL_CONFIG_REG_PERIPH_CS_LINES_FLD_MASK);
}

// The mux register lies outside the controller's own block, hence no instance is needed.
// KOspiSbl_ConfigureMux_Dma clears the same bit.
void KOspiSbl_ConfigureMux_Linear(void)
{
    const UINTPTR Mux = KPMC_IOU_SLCR_BASEADDR + KPMC_IOU_SLCR_OSPI_MUX_SEL;
    Kel_Out32(Mux, Kel_In32(Mux) | KPMC_IOU_SLCR_OSPI_MUX_SEL_DAC_MASK);
}

void KOspiSbl_ConfigureMux_Dma(void)
{
    const UINTPTR Mux = KPMC_IOU_SLCR_BASEADDR + KPMC_IOU_SLCR_OSPI_MUX_SEL;
    Kel_Out32(Mux, Kel_In32(Mux) & ~KPMC_IOU_SLCR_OSPI_MUX_SEL_DAC_MASK);
}

// Overwrites the whole configuration register, mode bits included, but leaves SdrDdrMode in the
// instance alone, so the mode has to be set again afterwards. It also clears IsBusy, which a
// failed idle check in KOspiSbl_PollTransfer leaves set.
void KOspiSbl_Reset(KOspiSbl *InstancePtr)
{
    InstancePtr->IsBusy = FALSE;
    KOspiSbl_WriteReg(InstancePtr->Config.BaseAddress, KOSPISBL_CONFIG_REG, KOSPISBL_CONFIG_INIT_VALUE);
    KOspiSbl_WriteReg(InstancePtr->Config.BaseAddress, KOSPISBL_DEV_DELAY_REG, KOSPISBL_DELY_DEF_VALUE);
}

// IsBusy is read before any field is filled in, so the record needs a defined value there on first
// use, such as zeroed storage.
u32 KOspiSbl_CfgInitialize(KOspiSbl *InstancePtr, const KOspiSbl_Config *ConfigPtr)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);
    Kel_AssertNonvoid(ConfigPtr != nullptr);

    /* A record with a transfer in progress is not taken over. */
    if (InstancePtr->IsBusy == TRUE) {
        return (u32)KST_DEVICE_IS_STARTED;
    }

    // The settings are copied one by one; later calls read this copy and not ConfigPtr.
    InstancePtr->Config.BaseAddress = ConfigPtr->BaseAddress;
    InstancePtr->Config.InputClockHz = ConfigPtr->InputClockHz;
    InstancePtr->Config.IsCacheCoherent = ConfigPtr->IsCacheCoherent;
    InstancePtr->Config.ConnectionMode = ConfigPtr->ConnectionMode;
    InstancePtr->Config.BusWidth = ConfigPtr->BusWidth;
    InstancePtr->StatusHandler = StubStatusHandler;
    InstancePtr->SendBufferPtr = nullptr;
    InstancePtr->RecvBufferPtr = nullptr;
    InstancePtr->TxBytes = 0U;
    InstancePtr->RxBytes = 0U;
    InstancePtr->IsBusy = FALSE;
    InstancePtr->OpMode = KOSPISBL_IDAC_MODE;
    // The non-PHY mode makes KOspiSbl_SetDllDelay return before its tuning step, so initialisation
    // sends no identification read to the flash.
    InstancePtr->SdrDdrMode = KOSPISBL_EDGE_MODE_SDR_NON_PHY;
    InstancePtr->IsUnaligned = 0U;
    InstancePtr->DeviceIdData = 0U;
    InstancePtr->Extra_DummyCycle = 0U;
    InstancePtr->DllMode = KOSPISBL_DLL_MASTER_MODE;
    InstancePtr->DualByteOpcodeEn = KOSPISBL_DUAL_BYTE_OP_DISABLE;

    /* Fine tap granularity for reference clocks of 120 MHz and above. */
    if (InstancePtr->Config.InputClockHz >= KOSPISBL_TAP_GRAN_SEL_MIN_FREQ) {
        KOspiSbl_WriteReg(InstancePtr->Config.BaseAddress, KOSPISBL_ECO_REG, 1U);
    }

    // The reset must come before the mode is set: it rewrites the register holding the mode bits
    // and would wipe them.
    KOspiSbl_Reset(InstancePtr);
    (void)KOspiSbl_SetSdrDdrMode(InstancePtr, InstancePtr->SdrDdrMode);
    KOspiSbl_WriteReg(InstancePtr->Config.BaseAddress, KOSPISBL_IRQ_MASK_REG, KOSPISBL_IRQ_MASK_INIT_VALUE);
    KOspiSbl_WriteReg(InstancePtr->Config.BaseAddress, KOSPISBL_OSPIDMA_DST_I_EN, KOSPISBL_OSPIDMA_DST_I_EN_DONE_FLD_MASK);
    KOspiSbl_Enable(InstancePtr);
    // Set last, since KOspiSbl_PollTransfer and KOspiSbl_SetClkPrescaler assert on it.
    InstancePtr->IsReady = KEL_COMPONENT_IS_READY;
    return (u32)KST_SUCCESS;
}

/* Pulses the flash's reset input, MIO 12, low. The upper half of the GPIO data write is a
 * mask in which only bit 12 is written. */
u32 KOspiSbl_DeviceReset(u8 Type)
{
    // Any other reset type is refused before a pin register is touched.
    if (Type != KOSPISBL_HWPIN_RESET) {
        return (u32)KST_FAILURE;
    }
    // Both words carry the same write mask in the upper half. They differ only in data bit 12,
    // which is the level the pin gets.
    const u32 High = (KPMC_MIO12_DATA_MASK_LSW << KPMC_MIO12_DATA_MASK_LSW_SHIFT) | KPMC_MIO12_MASK;
    const u32 Low = KPMC_MIO12_DATA_MASK_LSW << KPMC_MIO12_DATA_MASK_LSW_SHIFT;

    Kel_Out32(KPMC_BNK0_EN_RX_SCHMITT_HYST, Kel_In32(KPMC_BNK0_EN_RX_SCHMITT_HYST) | KPMC_MIO12_MASK);
    Kel_Out32(KPMC_GPIO_DIRM, Kel_In32(KPMC_GPIO_DIRM) | KPMC_MIO12_MASK);
    Kel_Out32(KPMC_GPIO_OUTEN, Kel_In32(KPMC_GPIO_OUTEN) | KPMC_MIO12_MASK);
    // The high level is set before the tri-state bit is cleared on the next line, so the pin does
    // not start out driving a stray low into the flash's reset.
    Kel_Out32(KPMC_GPIO_DATA, High);
    Kel_Out32(KPMC_IOU_MIO_TRI0, Kel_In32(KPMC_IOU_MIO_TRI0) & ~KPMC_MIO12_MASK);

    // usleep does nothing while the timer's operation slot is empty. KelSleepTimer_Init must have
    // run first, or the pulse shrinks to the time between two register writes.
    usleep(KOSPISBL_RESET_SETTLE_US);
    Kel_Out32(KPMC_GPIO_DATA, Low);
    usleep(KOSPISBL_RESET_PULSE_US);
    Kel_Out32(KPMC_GPIO_DATA, High);
    usleep(KOSPISBL_RESET_RECOVERY_US);
    return (u32)KST_SUCCESS;
}

u32 KOspiSbl_SetClkPrescaler(KOspiSbl *InstancePtr, u8 Prescaler)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);
    Kel_AssertNonvoid(InstancePtr->IsReady == KEL_COMPONENT_IS_READY);
    Kel_AssertNonvoid(Prescaler <= KOSPISBL_CR_PRESC_MAXIMUM);

    // A running transfer keeps its clock; nothing has been written yet.
    if (InstancePtr->IsBusy == TRUE) {
        return (u32)KST_DEVICE_BUSY;
    }
    /* Without the PHY the controller cannot sample at half the reference clock. */
    if ((Prescaler == KOSPISBL_CLK_PRESCALE_2) && (InstancePtr->SdrDdrMode == KOSPISBL_EDGE_MODE_SDR_NON_PHY)) {
        return (u32)KST_FAILURE;
    }

    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    // The divider is changed only while the controller is disabled.
    KOspiSbl_Disable(InstancePtr);
    u32 Config = KOspiSbl_ReadReg(Base, KOSPISBL_CONFIG_REG) & ~KOSPISBL_CONFIG_REG_MSTR_BAUD_DIV_FLD_MASK;
    Config |= ((u32)Prescaler << KOSPISBL_CONFIG_REG_MSTR_BAUD_DIV_FLD_SHIFT) & KOSPISBL_CONFIG_REG_MSTR_BAUD_DIV_FLD_MASK;
    KOspiSbl_WriteReg(Base, KOSPISBL_CONFIG_REG, Config);
    KOspiSbl_Enable(InstancePtr);

    // A new clock calls for new PHY delays. In the PHY modes this reads the flash's
    // identification, so the flash must be able to answer. On failure the new divider stays in the
    // register.
    return KOspiSbl_SetDllDelay(InstancePtr);
}

u32 KOspiSbl_SetSdrDdrMode(KOspiSbl *InstancePtr, u32 Mode)
{
    // IsReady is not checked here, because KOspiSbl_CfgInitialize calls this before setting it.
    Kel_AssertNonvoid(InstancePtr != nullptr);

    // Relies on DDR PHY being the highest mode number. A refused mode leaves instance and
    // registers unchanged.
    if (Mode > KOSPISBL_EDGE_MODE_DDR_PHY) {
        return (u32)KST_FAILURE;
    }
    // Recorded before the registers change because KOspiSbl_SetDllDelay reads it at the end. It
    // stays at the new mode even if that step fails.
    InstancePtr->SdrDdrMode = Mode;
    KOspiSbl_Disable(InstancePtr);

    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    // Both mode bits start at 0, so going from DDR PHY to SDR PHY drops the DTR bit. Non-PHY sets
    // neither bit, SDR PHY the PHY bit only, DDR PHY both.
    u32 Config = KOspiSbl_ReadReg(Base, KOSPISBL_CONFIG_REG) &
                 ~(KOSPISBL_CONFIG_REG_PHY_MODE_ENABLE_FLD_MASK | KOSPISBL_CONFIG_REG_ENABLE_DTR_PROTOCOL_FLD_MASK);
    u32 WriteCompletion =
        KOspiSbl_ReadReg(Base, KOSPISBL_WRITE_COMPLETION_CTRL_REG) & ~KOSPISBL_WRITE_COMPLETION_CTRL_REG_POLL_COUNT_FLD_MASK;
    // Stays 0 in the PHY modes, where KOspiSbl_SetDllDelay runs the receive tuning.
    u32 ReadDelay = 0U;
    if (Mode == KOSPISBL_EDGE_MODE_SDR_NON_PHY) {
        WriteCompletion |= KOSPISBL_POLL_CNT_FLD_NON_PHY << KOSPISBL_WRITE_COMPLETION_CTRL_REG_POLL_COUNT_FLD_SHIFT;
        ReadDelay = KOSPISBL_NON_PHY_RD_DLY;
    } else {
        Config |= KOSPISBL_CONFIG_REG_PHY_MODE_ENABLE_FLD_MASK;
        if (Mode == KOSPISBL_EDGE_MODE_DDR_PHY) {
            Config |= KOSPISBL_CONFIG_REG_ENABLE_DTR_PROTOCOL_FLD_MASK;
        }
        WriteCompletion |= KOSPISBL_POLL_CNT_FLD_PHY << KOSPISBL_WRITE_COMPLETION_CTRL_REG_POLL_COUNT_FLD_SHIFT;
    }
    KOspiSbl_WriteReg(Base, KOSPISBL_CONFIG_REG, Config);
    KOspiSbl_WriteReg(Base, KOSPISBL_WRITE_COMPLETION_CTRL_REG, WriteCompletion);

    u32 Capture = KOspiSbl_ReadReg(Base, KOSPISBL_RD_DATA_CAPTURE_REG) & ~KOSPISBL_RD_DATA_CAPTURE_REG_DELAY_FLD_MASK;
    Capture |= (ReadDelay << KOSPISBL_RD_DATA_CAPTURE_REG_DELAY_FLD_SHIFT) & KOSPISBL_RD_DATA_CAPTURE_REG_DELAY_FLD_MASK;
    KOspiSbl_WriteReg(Base, KOSPISBL_RD_DATA_CAPTURE_REG, Capture);

    KOspiSbl_Enable(InstancePtr);
    return KOspiSbl_SetDllDelay(InstancePtr);
}

/* The chip select is driven during each transfer; here it is only recorded. */
u32 KOspiSbl_SelectFlash(KOspiSbl *InstancePtr, u8 chip_select)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);

    // A refused number leaves the earlier selection in force. The limit also keeps the shift in
    // KOspiSbl_AssertCS at 0 or 1.
    if (chip_select > KOSPISBL_SELECT_FLASH_CS1) {
        return (u32)KST_FAILURE;
    }
    InstancePtr->ChipSelect = chip_select;
    return (u32)KST_SUCCESS;
}

u32 KOspiSbl_PollTransfer(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);
    Kel_AssertNonvoid(Msg != nullptr);
    Kel_AssertNonvoid(InstancePtr->IsReady == KEL_COMPONENT_IS_READY);

    if (InstancePtr->IsBusy == TRUE) {
        return (u32)KST_DEVICE_BUSY;
    }
    // The flags are compared as a whole, so receive and send combined, or neither, is refused.
    if ((Msg->Flags != KOSPISBL_MSG_FLAG_RX) && (Msg->Flags != KOSPISBL_MSG_FLAG_TX)) {
        return (u32)KST_FAILURE;
    }
    /* A receive without an address goes through the STIG, whose data registers hold at
     * most 8 bytes: a longer one cannot be executed, so it is refused untouched. */
    if ((Msg->Flags == KOSPISBL_MSG_FLAG_RX) && (Msg->Addrvalid == 0U) && (Msg->ByteCount > 8U)) {
        return (u32)KST_FAILURE;
    }

    // Every refusal above returns before this point and so leaves IsBusy clear.
    InstancePtr->IsBusy = TRUE;
    // The pointer is stored, not a copy, and this function does not clear it at the end. It is
    // good only as long as the caller's message exists.
    InstancePtr->Msg = Msg;
    KOspiSbl_AssertCS(InstancePtr);

    u32 Status = KOspiSbl_CheckOspiIdle(InstancePtr);
    if (Status != (u32)KST_SUCCESS) {
        /* IsBusy stays set: the controller is in an unknown state. */
        KOspiSbl_DeAssertCS(InstancePtr);
        // With IsBusy still set, later transfers and prescaler changes return KST_DEVICE_BUSY
        // until KOspiSbl_Reset clears it.
        return Status;
    }

    KOspiSbl_Setup_Devsize(InstancePtr, Msg);
    if (Msg->Flags == KOSPISBL_MSG_FLAG_RX) {
        Status = KOspiSbl_PollRecvData(InstancePtr, Msg);
    } else {
        Status = KOspiSbl_PollSendData(InstancePtr, Msg);
    }

    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    // Writing back the bits just read acknowledges this transfer's events, so the next message
    // does not start with old ones.
    KOspiSbl_WriteReg(Base, KOSPISBL_IRQ_STATUS_REG, KOspiSbl_ReadReg(Base, KOSPISBL_IRQ_STATUS_REG));

    /* The data phase's failure, if any, is what the caller hears about. */
    const u32 IdleStatus = KOspiSbl_CheckOspiIdle(InstancePtr);
    if (Status == (u32)KST_SUCCESS) {
        Status = IdleStatus;
    }

    KOspiSbl_DeAssertCS(InstancePtr);
    // Reached after a failed data phase too, so unlike the early return above, the caller may send
    // another message.
    InstancePtr->IsBusy = FALSE;
    return Status;
}

/* Builds the identification read the receive-tap sweep repeats, for the edge mode and
 * dual-byte opcode setting of the instance. */
static void KOspiSbl_TuningMessage(const KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg, u8 *Buffer)
{
    *Msg = KOspiSbl_Msg{};
    Msg->Opcode = 0x9FU;
    Msg->RxBfrPtr = Buffer;
    // Four bytes fit the 8-byte limit for receives without an address, and the 8-byte buffer
    // KOspiSbl_SetDllDelay passes in.
    Msg->ByteCount = 4U;
    Msg->Flags = KOSPISBL_MSG_FLAG_RX;
    if (InstancePtr->SdrDdrMode == KOSPISBL_EDGE_MODE_DDR_PHY) {
        // Opcode and data use eight lines and there is no address phase; the SDR case below uses
        // one line and no dummy cycles.
        Msg->Dummy = 8U;
        Msg->Proto = KOSPISBL_READ_8_0_8;
    } else {
        Msg->Dummy = 0U;
        Msg->Proto = KOSPISBL_READ_1_1_1;
    }
    // Comes after the edge-mode choice because it overrides it: a DDR PHY instance goes from 8
    // dummy cycles to 4 and gains a 4-byte address.
    if (InstancePtr->DualByteOpcodeEn != KOSPISBL_DUAL_BYTE_OP_DISABLE) {
        Msg->Addrsize = 4U;
        Msg->Addrvalid = 1U;
        Msg->Dummy = 4U;
        Msg->Proto = KOSPISBL_READ_8_8_8;
        // The second opcode byte is either the complement, 0x60 for 0x9F, or a repeat of 0x9F. The
        // cast drops the upper bits that integer promotion sets in the complement.
        Msg->ExtendedOpcode =
            (InstancePtr->DualByteOpcodeEn == KOSPISBL_DUAL_BYTE_OP_ENABLE) ? (u8)~Msg->Opcode : Msg->Opcode;
    }
}

u32 KOspiSbl_SetDllDelay(KOspiSbl *InstancePtr)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);

    // The delays are touched only while the controller is idle. If it is not, the status goes back
    // with no PHY register written.
    u32 Status = KOspiSbl_CheckOspiIdle(InstancePtr);
    if (Status != (u32)KST_SUCCESS) {
        return Status;
    }

    const UINTPTR Base = InstancePtr->Config.BaseAddress;
    if (InstancePtr->SdrDdrMode == KOSPISBL_EDGE_MODE_SDR_NON_PHY) {
        InstancePtr->Extra_DummyCycle = 0U;
        // Writing 0 clears both tap delays and the resync bit, so the second write gives that bit
        // a 0 to 1 step.
        KOspiSbl_WriteReg(Base, KOSPISBL_PHY_CONFIGURATION_REG, 0U);
        KOspiSbl_WriteReg(Base, KOSPISBL_PHY_CONFIGURATION_REG, KOSPISBL_PHY_CONFIGURATION_REG_PHY_CONFIG_RESYNC_FLD_MASK);
        return (u32)KST_SUCCESS;
    }

    // The transmit tap is a constant picked by edge mode and DLL mode; only the receive side is
    // tuned.
    const bool Master = InstancePtr->DllMode == KOSPISBL_DLL_MASTER_MODE;
    u32 TXTap;
    if (InstancePtr->SdrDdrMode == KOSPISBL_EDGE_MODE_SDR_PHY) {
        TXTap = KOSPISBL_PHY_TX_TAP(Master ? KOSPISBL_SDR_TX_VAL_MASTER : KOSPISBL_SDR_TX_VAL);
    } else {
        TXTap = KOSPISBL_PHY_TX_TAP(Master ? KOSPISBL_DDR_TX_VAL_MASTER : KOSPISBL_DDR_TX_VAL);
    }
    u8 ReadBuffer[8] = {0U};
    KOspiSbl_Msg FlashMsg;
    KOspiSbl_TuningMessage(InstancePtr, &FlashMsg, ReadBuffer);

    if (Master) {
        const u32 Reset = KOSPISBL_PHY_CONFIGURATION_REG_PHY_CONFIG_RESET_FLD_MASK;
        // Reset bit and taps go to 0 first, and the master control value is written before the
        // reset bit is set again.
        KOspiSbl_WriteReg(Base, KOSPISBL_PHY_CONFIGURATION_REG, 0U);
        KOspiSbl_WriteReg(Base, KOSPISBL_PHY_MASTER_CONTROL_REG, KOSPISBL_PHY_MASTER_CONTROL_REG_INIT_VALUE);
        KOspiSbl_WriteReg(Base, KOSPISBL_PHY_CONFIGURATION_REG, Reset);
        // Tuning needs a locked DLL, so a failed wait returns before any read is sent to the
        // flash.
        Status = KOspiSbl_WaitForLock(InstancePtr, KOSPISBL_DLL_OBSERVABLE_LOWER_LOOPBACK_LOCK_FLD_MASK);
        if (Status != (u32)KST_SUCCESS) {
            return Status;
        }
        KOspiSbl_WriteReg(Base, KOSPISBL_PHY_CONFIGURATION_REG, Reset);
        // The resync bit is raised in a write of its own, with the reset bit kept set.
        KOspiSbl_WriteReg(Base, KOSPISBL_PHY_CONFIGURATION_REG, Reset | KOSPISBL_PHY_CONFIGURATION_REG_PHY_CONFIG_RESYNC_FLD_MASK);
    }
    // Outside master mode the lock sequence is skipped and tuning starts at once. Its status is
    // also what KOspiSbl_SetClkPrescaler and KOspiSbl_SetSdrDdrMode return.
    return KOspiSbl_ExecuteRxTuning(InstancePtr, &FlashMsg, TXTap);
}
