/* Console UART (an Arm PL011) as the console's byte path uses it: polled byte send and
 * receive on the flag and data registers. The UART is set up before the firmware starts. */
#pragma once

#include "kel_io.h"
#include "kel_types.h"

/* Register offsets (PL011 TRM, summary of registers). */
#define KUARTSBL_UARTDR_OFFSET 0x00U /* data: bits 7:0 the character, 11:8 receive errors */
#define KUARTSBL_UARTFR_OFFSET 0x18U /* flags */

/* UARTFR bits. */
#define KUARTSBL_UARTFR_TXFF 0x20U /* transmit FIFO full */
#define KUARTSBL_UARTFR_RXFE 0x10U /* receive FIFO empty */

#define KUARTSBL_UARTDR_DATA_MASK 0xFFU

static inline u32 KUartSbl_ReadReg(UINTPTR BaseAddress, u32 RegOffset)
{
    return Kel_In32(BaseAddress + RegOffset);
}

static inline void KUartSbl_WriteReg(UINTPTR BaseAddress, u32 RegOffset, u32 Data)
{
    Kel_Out32(BaseAddress + RegOffset, Data);
}

void KUartSbl_SendByte(UINTPTR BaseAddress, u8 Data);
u8 KUartSbl_RecvByte(UINTPTR BaseAddress);
void KUartSbl_ResetHw(UINTPTR BaseAddress);
