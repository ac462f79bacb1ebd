/* Byte-level primitives of the 16550 UART in the programmable logic: register map, polled
 * send and receive of one byte, and the baud-rate divisor. They keep no state and take the
 * AXI block's base address; the 16550 registers lie KUN_REG_OFFSET above it, one per
 * 32-bit word. */
#pragma once

#include "kel_io.h"
#include "kel_types.h"

#define KUN_REG_OFFSET 0x1000U
#define KUN_RBR_OFFSET (KUN_REG_OFFSET + 0x00U) /* receive buffer (read) */
#define KUN_THR_OFFSET (KUN_REG_OFFSET + 0x00U) /* transmit holding (write) */
#define KUN_DLL_OFFSET (KUN_REG_OFFSET + 0x00U) /* divisor latch low byte, with DLAB set */
#define KUN_IER_OFFSET (KUN_REG_OFFSET + 0x04U) /* interrupt enable */
#define KUN_DLM_OFFSET (KUN_REG_OFFSET + 0x04U) /* divisor latch high byte, with DLAB set */
#define KUN_IIR_OFFSET (KUN_REG_OFFSET + 0x08U) /* interrupt identification (read) */
#define KUN_FCR_OFFSET (KUN_REG_OFFSET + 0x08U) /* FIFO control (write) */
#define KUN_LCR_OFFSET (KUN_REG_OFFSET + 0x0CU) /* line control */
#define KUN_MCR_OFFSET (KUN_REG_OFFSET + 0x10U) /* modem control */
#define KUN_LSR_OFFSET (KUN_REG_OFFSET + 0x14U) /* line status */
#define KUN_MSR_OFFSET (KUN_REG_OFFSET + 0x18U) /* modem status */

#define KUN_LSR_DATA_READY 0x01U      /* a received byte is waiting */
#define KUN_LSR_TX_BUFFER_EMPTY 0x20U /* the transmitter can take a byte */
#define KUN_LCR_DLAB 0x80U            /* divisor latch access */
#define KUN_LCR_8_DATA_BITS 0x03U     /* 8 data bits, no parity, one stop bit */
#define KUN_DIVISOR_BYTE_MASK 0xFFU
#define KUN_FIFO_ENABLE 0x01U

/* Rates the block is specified for. */
#define KUN_NS16550_MIN_RATE 300U
#define KUN_NS16550_MAX_RATE 115200U
/* Longest wait for the transmitter to take a byte: one character of 12 bits (start, 8
 * data, parity, 2 stop) at the slowest rate is 40 ms; counted in 1 us polls, with margin. */
#define KUN_TX_TIMEOUT_POLLS 100000U

static inline u32 KUartNs550_ReadReg(UINTPTR BaseAddress, u32 RegOffset) { return Kel_In32(BaseAddress + RegOffset); }

static inline void KUartNs550_WriteReg(UINTPTR BaseAddress, u32 RegOffset, u32 Data)
{
    Kel_Out32(BaseAddress + RegOffset, Data);
}

/* Waits, without a limit, until the transmitter can take a byte, then writes it. */
void KUartNs550_SendByte(UINTPTR BaseAddress, u8 Data);
/* As KUartNs550_SendByte, but waits at most TimeoutPolls status reads, 1 us apart:
 * KST_SUCCESS once the byte is written, KST_FAILURE (nothing written) when the
 * transmitter never became ready. */
u32 KUartNs550_SendByteTimeout(UINTPTR BaseAddress, u8 Data, u32 TimeoutPolls);
/* Waits, without a limit, for a received byte and returns it. */
u8 KUartNs550_RecvByte(UINTPTR BaseAddress);
/* Programs the divisor for BaudRate (rounded to nearest); line settings are kept. */
void KUartNs550_SetBaud(UINTPTR BaseAddress, u32 InputClockHz, u32 BaudRate);
