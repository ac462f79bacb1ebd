/* Polled driver of the SoC's octal-SPI flash controller: the instance record, the message
 * record of one flash command, the interface constants and the operations the flash test
 * uses. Initialise an instance with KOspiSbl_CfgInitialize, then reset the flash, set the
 * options, clock and chip select, and execute messages with KOspiSbl_PollTransfer. */
#pragma once

#include "kel_types.h"
#include "kospisbl_g.h"

/* Option bits of KOspiSbl_SetOptions. Only those with a row in the options table act;
 * STIG, PHY, LEGIP and DTR are accepted and ignored. */
#define KOSPISBL_DAC_EN_OPTION 0x1U
#define KOSPISBL_IDAC_EN_OPTION 0x2U
#define KOSPISBL_STIG_EN_OPTION 0x4U
#define KOSPISBL_CLK_POL_OPTION 0x8U
#define KOSPISBL_CLK_PHASE_OPTION 0x10U
#define KOSPISBL_PHY_EN_OPTION 0x20U
#define KOSPISBL_LEGIP_EN_OPTION 0x40U
#define KOSPISBL_DTR_EN_OPTION 0x80U
#define KOSPISBL_CRC_EN_OPTION 0x100U
#define KOSPISBL_DB_OP_EN_OPTION 0x200U

/* Clock prescaler codes: code n divides the reference clock by 2 (n + 1). */
#define KOSPISBL_CLK_PRESCALE_2 0U
#define KOSPISBL_CLK_PRESCALE_4 1U
#define KOSPISBL_CLK_PRESCALE_6 2U
#define KOSPISBL_CLK_PRESCALE_8 3U
#define KOSPISBL_CLK_PRESCALE_10 4U
#define KOSPISBL_CLK_PRESCALE_12 5U
#define KOSPISBL_CLK_PRESCALE_14 6U
#define KOSPISBL_CLK_PRESCALE_16 7U
#define KOSPISBL_CLK_PRESCALE_18 8U
#define KOSPISBL_CLK_PRESCALE_20 9U
#define KOSPISBL_CLK_PRESCALE_22 10U
#define KOSPISBL_CLK_PRESCALE_24 11U
#define KOSPISBL_CLK_PRESCALE_26 12U
#define KOSPISBL_CLK_PRESCALE_28 13U
#define KOSPISBL_CLK_PRESCALE_30 14U
#define KOSPISBL_CLK_PRESCALE_32 15U
#define KOSPISBL_CR_PRESC_MAXIMUM 15U

/* Flash reset types of KOspiSbl_DeviceReset. */
#define KOSPISBL_HWPIN_RESET 0U
#define KOSPISBL_INBAND_RESET 1U

/* Message direction. */
#define KOSPISBL_MSG_FLAG_RX 0x2U
#define KOSPISBL_MSG_FLAG_TX 0x4U

/* Line protocols: lines of instruction, address and data. */
#define KOSPISBL_READ_1_1_1 0U
#define KOSPISBL_READ_1_0_1 1U
#define KOSPISBL_READ_1_1_2 2U
#define KOSPISBL_READ_1_1_8 3U
#define KOSPISBL_READ_1_8_8 4U
#define KOSPISBL_READ_8_8_8 5U
#define KOSPISBL_READ_8_0_0 6U
#define KOSPISBL_READ_8_8_0 7U
#define KOSPISBL_READ_8_0_8 8U
#define KOSPISBL_READ_1_1_4 9U
#define KOSPISBL_READ_4_4_4 10U
#define KOSPISBL_WRITE_1_1_1 0U
#define KOSPISBL_WRITE_1_0_1 1U
#define KOSPISBL_WRITE_1_1_2 2U
#define KOSPISBL_WRITE_1_1_8 3U
#define KOSPISBL_WRITE_1_8_8 4U
#define KOSPISBL_WRITE_8_8_8 5U
#define KOSPISBL_WRITE_8_0_0 6U
#define KOSPISBL_WRITE_8_8_0 7U
#define KOSPISBL_WRITE_8_0_8 8U
#define KOSPISBL_WRITE_1_1_4 9U
#define KOSPISBL_WRITE_4_4_4 10U

/* Access modes (OpMode). */
#define KOSPISBL_IDAC_MODE 0U
#define KOSPISBL_DAC_MODE 1U

/* Edge modes (SdrDdrMode). */
#define KOSPISBL_EDGE_MODE_SDR_PHY 0U
#define KOSPISBL_EDGE_MODE_SDR_NON_PHY 1U
#define KOSPISBL_EDGE_MODE_DDR_PHY 2U

/* Chip selects. */
#define KOSPISBL_SELECT_FLASH_CS0 0U
#define KOSPISBL_SELECT_FLASH_CS1 1U

/* DLL modes (DllMode). */
#define KOSPISBL_DLL_BYPASS_MODE 0U
#define KOSPISBL_DLL_MASTER_MODE 1U

/* Dual-byte opcodes (DualByteOpcodeEn): off, extension byte the inverted opcode, or the
 * same byte again. */
#define KOSPISBL_DUAL_BYTE_OP_DISABLE 0U
#define KOSPISBL_DUAL_BYTE_OP_ENABLE 1U
#define KOSPISBL_DUAL_BYTE_OP_SAME 2U

/* Controller values of initialisation and mode changes. */
#define KOSPISBL_NO_SLAVE_SELCT_VALUE 0xFU
#define KOSPISBL_CONFIG_INIT_VALUE 0x3C00U /* prescaler 0, all chip selects high, off */
#define KOSPISBL_DELY_DEF_VALUE 0x101U
#define KOSPISBL_REMAP_ADDR_VAL 0x40000000U
#define KOSPISBL_POLL_CNT_FLD_PHY 3U
#define KOSPISBL_POLL_CNT_FLD_NON_PHY 1U
#define KOSPISBL_NON_PHY_RD_DLY 1U
#define KOSPISBL_TAP_GRAN_SEL_MIN_FREQ 120000000U

/* DLL and receive-tap tuning. */
#define KOSPISBL_DLL_MAX_TAPS 0x7FU
#define KOSPISBL_SDR_TX_VAL 0x5U
#define KOSPISBL_SDR_TX_VAL_MASTER 0x3CU
#define KOSPISBL_DDR_TX_VAL 0x0U
#define KOSPISBL_DDR_TX_VAL_MASTER 0x26U

/* Fixed values of the data paths. */
#define KOSPISBL_IND_TRIGGAHB_BASE 0xC0000000U
#define KOSPISBL_LINEAR_ADDR_BASE 0xC0000000U
#define KOSPISBL_IND_TRIGGER_RANGE 6U
#define KOSPISBL_DMA_PERIPH_CONFIG_VAL 0x602U
#define KOSPISBL_SRAM_PARTITION_CFG_VAL 0xFEU
#define KOSPISBL_RXWATER_MARK_DEF 0U
#define KOSPISBL_DMA_DST_CTRL_DEF 0xF43FFA00U
#define SIZE_512MB 0x20000000U

/* One flash command with its data phase. */
typedef struct {
    u8 *TxBfrPtr;      /* data to send */
    u8 *RxBfrPtr;      /* received data; a DMA read with a 1-3 byte tail replaces it */
    u32 ByteCount;     /* data bytes; 0 for a command without data */
    u32 Flags;         /* exactly one of KOSPISBL_MSG_FLAG_RX and _TX */
    u8 Opcode;         /* command opcode */
    u32 Addr;          /* flash address */
    u8 Addrsize;       /* address bytes, 1 to 4 */
    u8 Addrvalid;      /* 1: the command has an address phase */
    u8 Dummy;          /* dummy clock cycles before the data of a read, 0 to 31 */
    u8 Proto;          /* KOSPISBL_READ_... / KOSPISBL_WRITE_... */
    u8 IsDDROpCode;    /* 1: double data rate read instruction */
    u64 RxAddr64bit;   /* DMA destination above 4 GiB, used with Xfer64bit */
    u8 Xfer64bit;      /* 1: receive into RxAddr64bit, without cache maintenance */
    u8 ExtendedOpcode; /* second opcode byte, sent when dual-byte opcodes are on */
} KOspiSbl_Msg;

/* Callback of the interrupt mode; polled operation never calls it. */
typedef void (*KOspiSbl_StatusHandler)(void *CallBackRef, u32 StatusEvent);

/* The driver instance, owned by the caller. Aligned to 64 bytes by its last member, the
 * DMA target of a read's tail word, which so has a cache line of its own. */
typedef struct {
    KOspiSbl_Config Config;
    u32 IsReady;                     /* KEL_COMPONENT_IS_READY once initialised */
    u8 *SendBufferPtr;               /* source of the transmit in progress */
    u8 *RecvBufferPtr;               /* destination of the receive in progress */
    u32 TxBytes;                     /* bytes still to send */
    u32 RxBytes;                     /* bytes still to receive */
    u32 IsBusy;                      /* 1 while a transfer is in progress */
    u32 OpMode;                      /* KOSPISBL_IDAC_MODE or KOSPISBL_DAC_MODE */
    u32 SdrDdrMode;                  /* KOSPISBL_EDGE_MODE_... */
    u8 ChipSelect;                   /* KOSPISBL_SELECT_FLASH_CS0 or _CS1 */
    KOspiSbl_Msg *Msg;               /* message in progress, or the last one */
    KOspiSbl_StatusHandler StatusHandler;
    void *StatusRef;
    u8 IsUnaligned;                  /* 1 while a DMA read's tail is pending */
    u32 DeviceIdData;                /* flash identification bytes 0-3, little-endian: the tuning pattern */
    u8 Extra_DummyCycle;             /* dummy cycle tuning found necessary on top of the nominal (0 or 1) */
    u8 DllMode;                      /* KOSPISBL_DLL_BYPASS_MODE or _MASTER_MODE */
    u8 DualByteOpcodeEn;             /* KOSPISBL_DUAL_BYTE_OP_... */
    alignas(64) u8 UnalignReadBuffer[4];
} KOspiSbl;

static_assert(alignof(KOspiSbl) == 64U);
static_assert(offsetof(KOspiSbl, UnalignReadBuffer) % 64U == 0U);

/* Initialisation and settings. */
u32 KOspiSbl_CfgInitialize(KOspiSbl *InstancePtr, const KOspiSbl_Config *ConfigPtr);
void KOspiSbl_Reset(KOspiSbl *InstancePtr);
u32 KOspiSbl_DeviceReset(u8 Type);
u32 KOspiSbl_SetOptions(KOspiSbl *InstancePtr, u32 Options);
u32 KOspiSbl_SetClkPrescaler(KOspiSbl *InstancePtr, u8 Prescaler);
u32 KOspiSbl_SetSdrDdrMode(KOspiSbl *InstancePtr, u32 Mode);
u32 KOspiSbl_SelectFlash(KOspiSbl *InstancePtr, u8 chip_select);

/* Executes one message, polling until it is done: KST_SUCCESS, KST_FAILURE or
 * KST_DEVICE_BUSY. */
u32 KOspiSbl_PollTransfer(KOspiSbl *InstancePtr, KOspiSbl_Msg *Msg);

/* DLL set-up and receive-tap tuning after a clock or mode change. */
u32 KOspiSbl_SetDllDelay(KOspiSbl *InstancePtr);
