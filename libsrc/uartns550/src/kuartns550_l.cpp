/* Byte-level primitives of the 16550 UART. */
#include "kuartns550_l.h"

#include "kel_sutil.h"
#include "kstatus.h"

// Sending and receiving poll the line status register and touch the data register only once the
// matching bit is set. Setting the baud rate reuses that data offset for the divisor latch, so it
// must not overlap a transfer.
void KUartNs550_SendByte(UINTPTR BaseAddress, u8 Data)
{
    while ((KUartNs550_ReadReg(BaseAddress, KUN_LSR_OFFSET) & KUN_LSR_TX_BUFFER_EMPTY) == 0U) {
    }
    KUartNs550_WriteReg(BaseAddress, KUN_THR_OFFSET, Data);
}

u32 KUartNs550_SendByteTimeout(UINTPTR BaseAddress, u8 Data, u32 TimeoutPolls)
{
    // Only the transmitter bit is compared; a TimeoutPolls of 0 fails without reading the
    // register.
    const u32 Status = Kel_WaitForEvent(BaseAddress + KUN_LSR_OFFSET, KUN_LSR_TX_BUFFER_EMPTY,
                                        KUN_LSR_TX_BUFFER_EMPTY, TimeoutPolls);
    if (Status != static_cast<u32>(KST_SUCCESS)) {
        return Status;
    }
    KUartNs550_WriteReg(BaseAddress, KUN_THR_OFFSET, Data);
    return static_cast<u32>(KST_SUCCESS);
}

u8 KUartNs550_RecvByte(UINTPTR BaseAddress)
{
    while ((KUartNs550_ReadReg(BaseAddress, KUN_LSR_OFFSET) & KUN_LSR_DATA_READY) == 0U) {
    }
    return static_cast<u8>(KUartNs550_ReadReg(BaseAddress, KUN_RBR_OFFSET) & KUN_DIVISOR_BYTE_MASK);
}

void KUartNs550_SetBaud(UINTPTR BaseAddress, u32 InputClockHz, u32 BaudRate)
{
    const u32 LineControl = KUartNs550_ReadReg(BaseAddress, KUN_LCR_OFFSET);
    /* Nearest divisor of InputClockHz / (16 x BaudRate), halves up; 64 bits so neither the
     * sum nor the product overflows. A rate of 0 gives divisor 0. */
    const u64 Baud = BaudRate;
    // For example, 100 MHz at 57600 baud gives 100460800 / 921600 = 109, so the high byte is 0 and
    // the low byte 0x6D.
    const u64 Divisor = (Baud == 0U) ? 0U : (u64{InputClockHz} + 8U * Baud) / (16U * Baud);

    KUartNs550_WriteReg(BaseAddress, KUN_LCR_OFFSET, LineControl | KUN_LCR_DLAB);
    // A low byte of 0xFF keeps the divisor at 255 or more while the high byte changes.
    KUartNs550_WriteReg(BaseAddress, KUN_DLL_OFFSET, 0xFFU);
    KUartNs550_WriteReg(BaseAddress, KUN_DLM_OFFSET, static_cast<u32>(Divisor >> 8U) & KUN_DIVISOR_BYTE_MASK);
    KUartNs550_WriteReg(BaseAddress, KUN_DLL_OFFSET, static_cast<u32>(Divisor) & KUN_DIVISOR_BYTE_MASK);
    // Restores the line settings and the DLAB state found on entry.
    KUartNs550_WriteReg(BaseAddress, KUN_LCR_OFFSET, LineControl);
}
