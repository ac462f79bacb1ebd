/* Register map of an AXI GPIO block and its base-plus-offset accessors: two channels, each
 * a data and a direction register, and the interrupt registers this system leaves alone. */
#pragma once

#include "kel_io.h"
#include "kel_types.h"

#define KGPIO_DATA_OFFSET 0x0U  /* channel 1 data: line levels on read, output lines on write */
#define KGPIO_TRI_OFFSET 0x4U   /* channel 1 direction: a 1 bit makes the line an input */
#define KGPIO_DATA2_OFFSET 0x8U /* channel 2 data */
#define KGPIO_TRI2_OFFSET 0xCU  /* channel 2 direction */

/* Distance between the register pairs of channel 1 and channel 2. */
#define KGPIO_CHAN_OFFSET 8U

#define KGPIO_GIE_OFFSET 0x11CU /* global interrupt enable */
#define KGPIO_ISR_OFFSET 0x120U /* interrupt status, write 1 to clear */
#define KGPIO_IER_OFFSET 0x128U /* interrupt enable */

#define KGPIO_GIE_GINTR_ENABLE_MASK 0x80000000U
#define KGPIO_IR_CH1_MASK 0x1U
#define KGPIO_IR_CH2_MASK 0x2U

static_assert(KGPIO_DATA2_OFFSET == KGPIO_DATA_OFFSET + KGPIO_CHAN_OFFSET);
static_assert(KGPIO_TRI2_OFFSET == KGPIO_TRI_OFFSET + KGPIO_CHAN_OFFSET);

static inline u32 KGpio_ReadReg(UINTPTR BaseAddress, u32 RegOffset) { return Kel_In32(BaseAddress + RegOffset); }

static inline void KGpio_WriteReg(UINTPTR BaseAddress, u32 RegOffset, u32 Data)
{
    Kel_Out32(BaseAddress + RegOffset, Data);
}
