/* OSPI flash test: identifies the boot flash on chip select 0, puts it in single-line SDR
 * mode with 4-byte addressing, then saves, erases, programs, reads back, restores and
 * compares the 4 KiB sub-sector at flash address 0. The board boots from that sub-sector,
 * so a failure that leaves it erased or holding the pattern is followed by one attempt to
 * put its saved content back. */
#include "board_tests.h"
#include "common.h"
#include "failure_lines.h"
#include "kel_printf.h"
#include "keltimer.h"
#include "kospisbl.h"
#include "kparameters.h"
#include "kstatus.h"

#define TEST_ADDRESS 0x000000U
#define SUB_SECTOR_SIZE (4U * _KiB)
#define UNIQUE_VALUE 0x06U
#define CHUNK_SIZE 8U
#define MAX_DELAY_CNT (1U * _Secs)

#define FLASH_MSG_FLAG_RX KOSPISBL_MSG_FLAG_RX
#define FLASH_MSG_FLAG_TX KOSPISBL_MSG_FLAG_TX
static_assert(FLASH_MSG_FLAG_RX == 0x2U && FLASH_MSG_FLAG_TX == 0x4U);

/* Flash commands the test sends. */
#define WRITE_ENABLE_CMD 0x06U
#define READ_FLAG_STATUS_CMD 0x70U
#define READ_ID 0x9FU
#define WRITE_CONFIG_REG 0x81U
#define READ_CONFIG_REG 0x85U
#define ENTER_4B_ADDR_MODE 0xB7U
#define EXIT_4B_ADDR_MODE 0xE9U
#define READ_CMD_OCTAL_IO_4B 0xCCU
#define WRITE_CMD_4B 0x12U
#define SUB_SEC_ERASE_CMD_4B 0x21U

/* Flag status register: ready for the next program or erase. */
#define FLASH_STATUS_READY 0x80U
/* Dummy cycles of the configuration-register read and of the 1-8-8 data read. */
#define READ_CONFIG_DUMMY 8U
#define OCTAL_READ_DUMMY 16U
#define ID_BYTES 8U

/* Address modes of FlashEnterExit4BAddMode. */
#define ENTER_4B 1U
#define EXIT_4B 0U

typedef struct {
    u32 JedecId;
    u32 SectSize;
    u32 NumSect;
    u32 PageSize;
    u32 NumPage;
    u32 FlashDeviceSize;
    u32 SectMask;
    u8 NumDie;
} FlashInfo;

static const FlashInfo FlashConfigTable[] = {
    {0x20BB18U, 0x10000U, 256U, 256U, 65536U, 0x1000000U, 0xFFFF0000U, 1U},
    {0x20BA18U, 0x10000U, 256U, 256U, 65536U, 0x1000000U, 0xFFFF0000U, 1U},
    {0x20BB19U, 0x10000U, 512U, 256U, 131072U, 0x2000000U, 0xFFFF0000U, 1U},
    {0x20BA19U, 0x10000U, 512U, 256U, 131072U, 0x2000000U, 0xFFFF0000U, 1U},
    {0x20BB20U, 0x10000U, 1024U, 256U, 262144U, 0x4000000U, 0xFFFF0000U, 2U},
    {0x20BA20U, 0x10000U, 1024U, 256U, 262144U, 0x4000000U, 0xFFFF0000U, 2U},
    {0x20BB21U, 0x10000U, 2048U, 256U, 524288U, 0x8000000U, 0xFFFF0000U, 4U},
    {0x20BA21U, 0x10000U, 2048U, 256U, 524288U, 0x8000000U, 0xFFFF0000U, 4U},
    {0x20BB22U, 0x10000U, 4096U, 256U, 1048576U, 0x10000000U, 0xFFFF0000U, 4U},
    {0x20BA22U, 0x10000U, 4096U, 256U, 1048576U, 0x10000000U, 0xFFFF0000U, 4U},
    {0x2C5B1CU, 0x20000U, 2048U, 256U, 1048576U, 0x10000000U, 0xFFFE0000U, 1U},
};
#define FLASH_CONFIG_ROWS (sizeof(FlashConfigTable) / sizeof(FlashConfigTable[0]))
static_assert(FLASH_CONFIG_ROWS == 11U);

/* Every command is composed in FlashMsg[0] (ComposeMessage); fields a command does not set
 * keep the previous command's values, which the driver does not use for it. */
static KOspiSbl_Msg FlashMsg[5];
static u32 FCTIndex;
/* DMA destinations: word aligned, and each on cache lines of its own. */
alignas(64) static u8 DataBuf[SUB_SECTOR_SIZE];
alignas(64) static u8 SaveDataBuf[SUB_SECTOR_SIZE];

/* Composes one command in FlashMsg[0]: the fields every command sets, with its buffer as
 * the source or destination of its direction. The caller adds the address and dummy
 * cycles where the command has them. */
static KOspiSbl_Msg *ComposeMessage(u8 Opcode, u32 Flags, u32 ByteCount, u8 Addrsize, u8 Addrvalid, u8 Proto,
                                    u8 *Buffer)
{
    KOspiSbl_Msg *Msg = &FlashMsg[0];
    Msg->Opcode = Opcode;
    Msg->Flags = Flags;
    Msg->ByteCount = ByteCount;
    Msg->Addrsize = Addrsize;
    Msg->Addrvalid = Addrvalid;
    Msg->Proto = Proto;
    if (Flags == FLASH_MSG_FLAG_RX) {
        Msg->RxBfrPtr = Buffer;
    } else {
        Msg->TxBfrPtr = Buffer;
    }
    Msg->IsDDROpCode = 0U;
    Msg->ExtendedOpcode = 0U;
    return Msg;
}

/* 0 when the transfer succeeded, else 1. */
static int SendMessage(KOspiSbl *OspiSblPtr, KOspiSbl_Msg *Msg)
{
    return (KOspiSbl_PollTransfer(OspiSblPtr, Msg) == (u32)KST_SUCCESS) ? 0 : 1;
}

static int WriteEnable(KOspiSbl *OspiSblPtr)
{
    KOspiSbl_Msg *Msg = ComposeMessage(WRITE_ENABLE_CMD, FLASH_MSG_FLAG_TX, 0U, 0U, 0U, KOSPISBL_WRITE_1_1_1, nullptr);
    Msg->Addr = 0U;
    return (int)KOspiSbl_PollTransfer(OspiSblPtr, Msg);
}

/* Polls the flag status register until the flash reports ready, about 1 s at most. */
static int GetFlashStatus(KOspiSbl *OspiSblPtr)
{
    u8 FlashStatus[2] = {0U, 0U};
    for (u32 Poll = 0U; Poll < MAX_DELAY_CNT; ++Poll) {
        KOspiSbl_Msg *Msg =
            ComposeMessage(READ_FLAG_STATUS_CMD, FLASH_MSG_FLAG_RX, 1U, 0U, 0U, KOSPISBL_READ_1_1_1, FlashStatus);
        Msg->Dummy = OspiSblPtr->Extra_DummyCycle;
        if (SendMessage(OspiSblPtr, Msg) != 0) {
            return 1;
        }
        if ((FlashStatus[0] & FLASH_STATUS_READY) != 0U) {
            return 0;
        }
        usleep(1);
    }
    return 1;
}

static int GetFCTIndex(u32 JedecId, u32 *Index)
{
    for (u32 Row = 0U; Row < FLASH_CONFIG_ROWS; ++Row) {
        if (FlashConfigTable[Row].JedecId == JedecId) {
            *Index = Row;
            return 0;
        }
    }
    return 1;
}

static int FlashReadID(KOspiSbl *OspiSblPtr)
{
    u8 ReadBfr[ID_BYTES] = {0U};
    KOspiSbl_Msg *Msg = ComposeMessage(READ_ID, FLASH_MSG_FLAG_RX, ID_BYTES, 0U, 0U, KOSPISBL_READ_1_1_1, ReadBfr);
    Msg->Addr = 0U;
    Msg->Dummy = OspiSblPtr->Extra_DummyCycle;
    if (SendMessage(OspiSblPtr, Msg) != 0) {
        return 1;
    }

    kel_printf("FlashID = ");
    for (u32 Byte = 0U; Byte < ID_BYTES; ++Byte) {
        kel_printf("0x%x ", ReadBfr[Byte]);
    }
    kel_printf("\n\r");

    const u32 JedecId = ((u32)ReadBfr[0] << 16) | ((u32)ReadBfr[1] << 8) | (u32)ReadBfr[2];
    /* The reference pattern of receive tuning, kept whether or not the part is known. */
    OspiSblPtr->DeviceIdData =
        (u32)ReadBfr[0] | ((u32)ReadBfr[1] << 8) | ((u32)ReadBfr[2] << 16) | ((u32)ReadBfr[3] << 24);
    return GetFCTIndex(JedecId, &FCTIndex);
}

/* Writes 0xFF to the flash's configuration register at address 0, sets the controller's
 * edge mode and checks the register reads back as written. */
static int FlashSetSDRDDRMode(KOspiSbl *OspiSblPtr, int Mode)
{
    u8 Data[2] = {0xFFU, 0xFFU};
    u8 ConfigReg[2] = {0U, 0U};

    if (WriteEnable(OspiSblPtr) != 0) {
        return 1;
    }
    KOspiSbl_Msg *Msg = ComposeMessage(WRITE_CONFIG_REG, FLASH_MSG_FLAG_TX, 1U, 3U, 1U, KOSPISBL_WRITE_1_1_1, Data);
    Msg->Addr = 0U;
    if (SendMessage(OspiSblPtr, Msg) != 0) {
        return 1;
    }

    if (KOspiSbl_SetSdrDdrMode(OspiSblPtr, (u32)Mode) != (u32)KST_SUCCESS) {
        return 1;
    }

    Msg = ComposeMessage(READ_CONFIG_REG, FLASH_MSG_FLAG_RX, 1U, 3U, 1U, KOSPISBL_READ_1_1_1, ConfigReg);
    Msg->Addr = 0U;
    Msg->Dummy = (u8)(READ_CONFIG_DUMMY + OspiSblPtr->Extra_DummyCycle);
    if (SendMessage(OspiSblPtr, Msg) != 0) {
        return 1;
    }
    return (ConfigReg[0] != Data[0]) ? 1 : 0;
}

static int FlashEnterExit4BAddMode(KOspiSbl *OspiSblPtr, u8 Mode)
{
    if (WriteEnable(OspiSblPtr) != 0) {
        return 1;
    }
    const u8 Opcode = (Mode == ENTER_4B) ? ENTER_4B_ADDR_MODE : EXIT_4B_ADDR_MODE;
    if (SendMessage(OspiSblPtr, ComposeMessage(Opcode, FLASH_MSG_FLAG_TX, 0U, 3U, 0U, KOSPISBL_WRITE_1_1_1, nullptr)) != 0) {
        return 1;
    }
    return GetFlashStatus(OspiSblPtr);
}

/* One 1-8-8 read; the driver moves it with the DMA. */
static int FlashRead(KOspiSbl *OspiSblPtr, u32 Address, u8 *ReadBfrPtr, u32 ByteCount)
{
    KOspiSbl_Msg *Msg =
        ComposeMessage(READ_CMD_OCTAL_IO_4B, FLASH_MSG_FLAG_RX, ByteCount, 4U, 1U, KOSPISBL_READ_1_8_8, ReadBfrPtr);
    Msg->Addr = Address;
    Msg->Dummy = (u8)(OCTAL_READ_DUMMY + OspiSblPtr->Extra_DummyCycle);
    return SendMessage(OspiSblPtr, Msg);
}

/* Programs CHUNK_SIZE bytes per command, each after a write enable and followed by a
 * status wait between two 100 us pauses. */
static int FlashWrite(KOspiSbl *OspiSblPtr, u32 Address, u8 *WriteBfrPtr, u32 ByteCount)
{
    for (u32 Offset = 0U; Offset < ByteCount; Offset += CHUNK_SIZE) {
        if (WriteEnable(OspiSblPtr) != 0) {
            return 1;
        }
        KOspiSbl_Msg *Msg =
            ComposeMessage(WRITE_CMD_4B, FLASH_MSG_FLAG_TX, CHUNK_SIZE, 4U, 1U, KOSPISBL_WRITE_1_1_1, WriteBfrPtr + Offset);
        Msg->Addr = Address + Offset;
        Msg->Dummy = 0U;
        if (SendMessage(OspiSblPtr, Msg) != 0) {
            return 1;
        }
        usleep(100);
        if (GetFlashStatus(OspiSblPtr) != 0) {
            return 1;
        }
        usleep(100);
    }
    return 0;
}

/* Erases the sub-sectors covering ByteCount bytes from Address, counted in twice the
 * table's sector size: for the test's calls exactly one 4 KiB sub-sector. */
static int FlashErase(KOspiSbl *OspiSblPtr, u32 Address, u32 ByteCount)
{
    const u32 SectSize = 2U * FlashConfigTable[FCTIndex].SectSize;
    const u32 SectMask = FlashConfigTable[FCTIndex].SectMask;
    u32 NumSect = ByteCount / SectSize;
    if ((ByteCount % SectSize) != 0U) {
        NumSect++;
    }
    if ((((NumSect * SectSize) ^ ByteCount) & SectMask) == 0U) {
        NumSect++;
    }

    if (WriteEnable(OspiSblPtr) != 0) {
        return 1;
    }
    u32 Current = Address;
    for (u32 Sector = 0U; Sector < NumSect; ++Sector) {
        KOspiSbl_Msg *Msg =
            ComposeMessage(SUB_SEC_ERASE_CMD_4B, FLASH_MSG_FLAG_TX, 0U, 4U, 1U, KOSPISBL_WRITE_1_1_1, nullptr);
        Msg->Addr = Current;
        Msg->Dummy = 0U;
        if (SendMessage(OspiSblPtr, Msg) != 0) {
            return 1;
        }
        if (GetFlashStatus(OspiSblPtr) != 0) {
            return 1;
        }
        Current += SectSize;
    }
    return 0;
}

/* Whether the boot sub-sector reads back as the content saved at the start. */
static bool HoldsSavedContent(KOspiSbl *OspiSblPtr)
{
    if (FlashRead(OspiSblPtr, TEST_ADDRESS, DataBuf, SUB_SECTOR_SIZE) != 0) {
        return false;
    }
    for (u32 Index = 0U; Index < SUB_SECTOR_SIZE; ++Index) {
        if (DataBuf[Index] != SaveDataBuf[Index]) {
            return false;
        }
    }
    return true;
}

/* After a failure that may have left the boot sub-sector erased or holding the pattern.
 * A sub-sector that still holds its saved content is left alone: a failure before the
 * erase took effect must not be what erases it. Otherwise one attempt to erase it, program
 * the saved content and read it back. Says whether it holds its earlier content. */
static void RestoreSubSector(KOspiSbl *OspiSblPtr)
{
    const bool Restored = HoldsSavedContent(OspiSblPtr) ||
                          ((FlashErase(OspiSblPtr, TEST_ADDRESS, SUB_SECTOR_SIZE) == 0) &&
                           (FlashWrite(OspiSblPtr, TEST_ADDRESS, SaveDataBuf, SUB_SECTOR_SIZE) == 0) &&
                           HoldsSavedContent(OspiSblPtr));
    kel_printf(Restored ? "Flash original data restored\r\n" : "Flash original data not restored\r\n");
}

/* Steps from the first erase up to the write-back of the saved content: their failure
 * line is followed by the restore attempt. */
static int FailAfterErase(KOspiSbl *OspiSblPtr, const char8 *Message)
{
    kel_printf("%s", Message);
    RestoreSubSector(OspiSblPtr);
    return TEST_FAILED;
}

int ospi_test(void)
{
    alignas(64) KOspiSbl OspiSblInst;
    KOspiSbl *const OspiSblPtr = &OspiSblInst;

    const KOspiSbl_Config *Config = KOspiSbl_LookupConfig(KPAR_OSPI_BASEADDR);
    if (Config == nullptr) {
        return TEST_FAILED;
    }
    OspiSblInst = KOspiSbl{};
    if (KOspiSbl_CfgInitialize(OspiSblPtr, Config) != (u32)KST_SUCCESS) {
        return TEST_FAILED;
    }
    if (KOspiSbl_DeviceReset(KOSPISBL_HWPIN_RESET) != (u32)KST_SUCCESS) {
        return TEST_FAILED;
    }
    (void)KOspiSbl_SetOptions(OspiSblPtr, KOSPISBL_IDAC_EN_OPTION);
    (void)KOspiSbl_SetClkPrescaler(OspiSblPtr, KOSPISBL_CLK_PRESCALE_12);
    (void)KOspiSbl_SelectFlash(OspiSblPtr, KOSPISBL_SELECT_FLASH_CS0);

    if (FlashReadID(OspiSblPtr) != 0) {
        kel_printf(FLASH_READ_ID_FAILED);
        return TEST_FAILED;
    }
    const u32 PageSize = FlashConfigTable[FCTIndex].PageSize;
    if (FlashSetSDRDDRMode(OspiSblPtr, KOSPISBL_EDGE_MODE_SDR_NON_PHY) != 0) {
        kel_printf(FLASH_SET_DDR_MODE_FAILED);
        return TEST_FAILED;
    }
    if (FlashEnterExit4BAddMode(OspiSblPtr, ENTER_4B) != 0) {
        kel_printf(FLASH_SET_4BYTE_FAILED);
        return TEST_FAILED;
    }
    if (FlashRead(OspiSblPtr, TEST_ADDRESS, SaveDataBuf, SUB_SECTOR_SIZE) != 0) {
        kel_printf(FLASH_READ_SUB_SECTOR_FAILED);
        return TEST_FAILED;
    }
    if (FlashErase(OspiSblPtr, TEST_ADDRESS, PageSize) != 0) {
        return FailAfterErase(OspiSblPtr, FLASH_ERASE_FAILED);
    }
    for (u32 Index = 0U; Index < SUB_SECTOR_SIZE; ++Index) {
        DataBuf[Index] = (u8)(UNIQUE_VALUE + Index);
    }
    if (FlashWrite(OspiSblPtr, TEST_ADDRESS, DataBuf, SUB_SECTOR_SIZE) != 0) {
        return FailAfterErase(OspiSblPtr, FLASH_WRITE_FAILED);
    }
    for (u32 Index = 0U; Index < SUB_SECTOR_SIZE; ++Index) {
        DataBuf[Index] = 0U;
    }
    if (FlashRead(OspiSblPtr, TEST_ADDRESS, DataBuf, SUB_SECTOR_SIZE) != 0) {
        return FailAfterErase(OspiSblPtr, FLASH_READ_FAILED);
    }
    if (FlashErase(OspiSblPtr, TEST_ADDRESS, SUB_SECTOR_SIZE) != 0) {
        return FailAfterErase(OspiSblPtr, FLASH_ERASE_SUB_SECTOR_FAILED);
    }
    if (FlashWrite(OspiSblPtr, TEST_ADDRESS, SaveDataBuf, SUB_SECTOR_SIZE) != 0) {
        return FailAfterErase(OspiSblPtr, FLASH_WRITE_ORIGINAL_FAILED);
    }
    for (u32 Index = 0U; Index < PageSize; ++Index) {
        if (DataBuf[Index] != (u8)(UNIQUE_VALUE + Index)) {
            kel_printf(FLASH_DATA_COMPARE_FAILED);
            return TEST_FAILED;
        }
    }
    return TEST_PASSED;
}
