/* Polled byte primitives of the console UART, and the console's byte path outbyte/inbyte
 * built on them. No time-out: the UART always drains at its baud rate. */
#include "kuartsbl_hw.h"

#include "kcoresightpsdcc.h"
#include "kel_printf.h"
#include "kparameters_ps.h"

void KUartSbl_SendByte(UINTPTR BaseAddress, u8 Data)
{
    while ((KUartSbl_ReadReg(BaseAddress, KUARTSBL_UARTFR_OFFSET) & KUARTSBL_UARTFR_TXFF) != 0U) {
    }
    KUartSbl_WriteReg(BaseAddress, KUARTSBL_UARTDR_OFFSET, static_cast<u32>(Data));
}

u8 KUartSbl_RecvByte(UINTPTR BaseAddress)
{
    while ((KUartSbl_ReadReg(BaseAddress, KUARTSBL_UARTFR_OFFSET) & KUARTSBL_UARTFR_RXFE) != 0U) {
    }
    /* The receive error flags above bit 7 are not part of the character. */
    return static_cast<u8>(KUartSbl_ReadReg(BaseAddress, KUARTSBL_UARTDR_OFFSET) & KUARTSBL_UARTDR_DATA_MASK);
}

/* The UART is set up before the firmware starts and is never reprogrammed here. */
void KUartSbl_ResetHw(UINTPTR BaseAddress)
{
    (void)BaseAddress;
}

/* No translation: a line feed goes out alone, so formats carry their own "\r\n". The
 * copy to the debug channel takes the console's address, which it does not use. */
void outbyte(char8 c)
{
    KUartSbl_SendByte(STDOUT_BASEADDRESS, static_cast<u8>(c));
    KCoresightPs_DccSendByte(STDOUT_BASEADDRESS, static_cast<u8>(c));
}

char8 inbyte(void)
{
    return static_cast<char8>(KUartSbl_RecvByte(STDIN_BASEADDRESS));
}
