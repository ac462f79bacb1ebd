/* PL UART test: sets the 16550 UART of the programmable logic to 115200 baud, 8N1 with
 * FIFOs, announces it on the console and sends two lines out of it. It judges nothing,
 * except that a transmitter that never takes a byte must not hold the executive. */
#include "board_tests.h"
#include "common.h"
#include "failure_lines.h"
#include "kel_printf.h"
#include "kstatus.h"
#include "kuartns550_l.h"
#include "pl_uart.h"
#include "profile.h"

#define UART_BAUD 115200U

void pluart_init(UINTPTR BaseAddress, u32 InputClockHz)
{
    KUartNs550_SetBaud(BaseAddress, InputClockHz, UART_BAUD);
    Kel_Out32(BaseAddress + KUN_LCR_OFFSET, KUN_LCR_8_DATA_BITS);
    Kel_Out32(BaseAddress + KUN_FCR_OFFSET, KUN_FIFO_ENABLE);
}

u32 pluart_printf(const char *Msg)
{
    for (const char *Cursor = Msg; *Cursor != '\0'; ++Cursor) {
        if (KUartNs550_SendByteTimeout(PL_UART_ADDR, static_cast<u8>(*Cursor), KUN_TX_TIMEOUT_POLLS) !=
            static_cast<u32>(KST_SUCCESS)) {
            return static_cast<u32>(KST_FAILURE);
        }
    }
    return static_cast<u32>(KST_SUCCESS);
}

int pl_uart_test(void)
{
    pluart_init(PL_UART_ADDR, PL_UART_FEQ_HZ);

    kel_printf("Testing UART\r\n");
    kel_printf("%d,8,N,1\r\n", UART_BAUD);
    kel_printf("Hello world!\r\n");

    if (pluart_printf("Testing UART\r\n") != static_cast<u32>(KST_SUCCESS) ||
        pluart_printf("Hello world!\r\n") != static_cast<u32>(KST_SUCCESS)) {
        kel_printf(PL_UART_STUCK);
        return TEST_FAILED;
    }
    return TEST_COMPLETED;
}
