/* DRAM test: a quick check of the first 4 KiB of each DDR region at three access widths,
 * then five address and data pattern tests over an 8 MiB window of region 1, once with
 * the caches on (pass A) and once with them off (pass B). Every DDR access is a single
 * 32-bit access through the register access layer, so none is merged, split or skipped. */
#include "dram.h"

#include "board_tests.h"
#include "common.h"
#include "failure_lines.h"
#include "kel_cache.h"
#include "kel_io.h"
#include "kel_printf.h"
#include "kel_testmem.h"

/* The pattern-test window: BASE_ADDR to BASE_ADDR + DDR_WINDOW_SIZE, both ends included. */
#define BASE_ADDR 0x800000000ULL
#define DDR_WINDOW_SIZE 0x800000ULL

/* Geometry of the DDR devices: bank, row and column address bits, data bus width. */
#define BANK_WIDTH 2U
#define ROW_WIDTH 15U
#define COL_WIDTH 10U
#define BUS_WIDTH 64U

/* TEST3 works on blocks of 16 words: one burst of 8 beats on the 64-bit bus. */
#define DDR_BLOCK_WORDS 16U
#define DDR_BLOCK_BYTES (DDR_BLOCK_WORDS * 4U)
#define DDR_NOISE_ITERATIONS (DDR_WINDOW_SIZE / (2U * DDR_BLOCK_BYTES))

/* TEST3's block movement. A byte address splits, from the bottom, into the byte lanes of
 * the bus (log2(BUS_WIDTH / 8) = 3 bits), the column (COL_WIDTH), the bank (BANK_WIDTH)
 * and the row (ROW_WIDTH). The low block climbs from the window's bottom one block per
 * iteration while the high block descends from its top, so in iteration i they sit at
 * offsets i * 64 and (0x7FFFC0 - i * 64) + 4: every address bit from 6 (above the block)
 * to 22 (the window's top bit) is inverted between the two. That is every column bit
 * above the burst, both bank bits and the eight row bits the window reaches: as many
 * bank/row/column bits as 8 MiB can change. The low blocks cover the window's lower half
 * and the high blocks its upper half; the only word neither reaches is the one in the
 * middle, 0x800400000, as the window holds one word more than 65536 block pairs. */
#define DDR_LANE_BITS 3U /* log2(BUS_WIDTH / 8) */
#define DDR_WINDOW_BITS 23U
static_assert((1U << DDR_LANE_BITS) == BUS_WIDTH / 8U, "byte lanes of the data bus");
static_assert(DDR_WINDOW_SIZE == (1ULL << DDR_WINDOW_BITS), "the window is a power of two");
static_assert(DDR_LANE_BITS + COL_WIDTH + BANK_WIDTH < DDR_WINDOW_BITS,
              "the window reaches every bank bit, so TEST3 inverts them all");
static_assert(DDR_WINDOW_BITS <= DDR_LANE_BITS + COL_WIDTH + BANK_WIDTH + ROW_WIDTH,
              "the window lies within one device's address range");
static_assert(DDR_BLOCK_BYTES == 8U * (BUS_WIDTH / 8U), "a block is one burst of 8 beats");
static_assert(DDR_NOISE_ITERATIONS == 0x10000U, "65536 iterations of two blocks cover the window");

/* The region's size as printed. Region 1 spans 6 GiB, which a 32-bit field cannot hold:
 * it holds the largest value the field has rather than a wrapped value (2 GiB) that would
 * pass for a smaller region. The size is only printed. */
#define DDR_SIZE_FIELD_FULL 0xFFFFFFFFU

typedef struct {
    const char8 *name; /* region name, printed */
    const char8 *ip;   /* memory controller name, printed */
    u64 base;          /* region base address */
    u32 size;          /* region size in bytes, printed */
} DdrRange;

static const DdrRange Ranges[] = {
    {"axi_noc2_0_low_0", "axi_noc_2", 0x0ULL, 2000000000U},
    {"axi_noc2_0_low_1", "axi_noc_2", 0x800000000ULL, DDR_SIZE_FIELD_FULL},
};

u32 DataBuffer[2U * DDR_BLOCK_WORDS];

static const char8 *pass_or_fail(s32 Status) { return (Status == 0) ? "PASSED!" : "FAILED!"; }

static void print_status(u32 Errors) { kel_printf("\r\n\tTest Complete Status = %s\r\n", (Errors == 0U) ? "SUCCESS" : "FAILURE"); }

static void fill_window(u64 BaseAddr, u64 HighAddr, u32 Value)
{
    for (u64 Addr = BaseAddr; Addr <= HighAddr; Addr += 4U)
        Kel_Out32(Addr, Value);
}

/* TEST0 and TEST1: the whole window holds one value. */
static u32 fixed_value_test(u64 BaseAddr, u64 HighAddr, u32 Value, const char8 *Heading, const char8 *ErrorFormat)
{
    u32 Errors = 0U;
    kel_printf(Heading, Value);
    fill_window(BaseAddr, HighAddr, Value);
    kel_printf("\r\n\t\tReading...");
    for (u64 Addr = BaseAddr; Addr <= HighAddr; Addr += 4U) {
        const u32 Data = Kel_In32(Addr);
        if (Data != Value) {
            Errors++;
            kel_printf(ErrorFormat, Errors, Addr, Value, static_cast<u64>(Data));
        }
    }
    print_status(Errors);
    return Errors;
}

/* TEST2: one probe per address bit of the window. A word that changes when another probe
 * is written shows two address lines stuck together. */
static u32 stuck_address_bits_test(u64 BaseAddr, u64 HighAddr)
{
    const u32 FirstBit = 2U;                  /* the lowest bit of a word address */
    const u32 LastBit = DDR_WINDOW_BITS;      /* the window size: the last probe is HighAddr */
    const u32 Probes = LastBit - FirstBit + 2U; /* BaseAddr itself, then one per bit */
    u32 Errors = 0U;

    kel_printf("\r\n\tTEST2: Testing for stuck together bank/row/col bits\r\n\t\tClearing memory to zeros...");
    fill_window(BaseAddr, HighAddr, ALL_ZEROS);
    kel_printf("\r\n\t\tWriting and Reading...");
    for (u32 Written = 0U; Written < Probes; Written++) {
        const u64 WrittenAddr = (Written == 0U) ? BaseAddr : (BaseAddr | (1ULL << (FirstBit + Written - 1U)));
        Kel_Out32(WrittenAddr, ALL_ONES);
        for (u32 Read = 0U; Read < Probes; Read++) {
            const u64 ReadAddr = (Read == 0U) ? BaseAddr : (BaseAddr | (1ULL << (FirstBit + Read - 1U)));
            const u32 Data = Kel_In32(ReadAddr);
            if ((ReadAddr != WrittenAddr) && (Data != ALL_ZEROS)) {
                Errors++;
                kel_printf(DRAM_TEST2_ERROR,
                           Errors, ReadAddr, ALL_ZEROS, static_cast<u64>(Data));
            }
        }
        Kel_Out32(WrittenAddr, ALL_ZEROS);
    }
    print_status(Errors);
    return Errors;
}

/* One phase of TEST3: the block pattern (pairs of all ones, all zeros) into `Block`, then
 * all 16 words read back into `Buffer`. */
static void noise_block(u64 Block, u32 *Buffer)
{
    for (u32 Word = 0U; Word < DDR_BLOCK_WORDS; Word += 2U) {
        Kel_Out32(Block + 4U * Word, ALL_ONES);
        Kel_Out32(Block + 4U * (Word + 1U), ALL_ZEROS);
    }
    for (u32 Word = 0U; Word < DDR_BLOCK_WORDS; Word++)
        Buffer[Word] = Kel_In32(Block + 4U * Word);
}

/* TEST3: blocks whose addresses invert every bank/row/column bit the window reaches (see
 * DDR_LANE_BITS above), each written and read back at once. */
static u32 address_noise_test(u64 BaseAddr, u64 HighAddr)
{
    u32 Errors = 0U;

    kel_printf("\r\n\tTEST3: Testing for maximum ba/row/col noise");
    kel_printf("\r\n\t\tThis test performs 16 word writes and 16 word reads");
    kel_printf("\r\n\t\tEach 64 bytes inverts the ba/row/col address\r\n\t\tInitializing Memory to 0xA5A5A5A5...");
    fill_window(BaseAddr, HighAddr, 0xA5A5A5A5U);
    kel_printf("\r\n\t\tWriting and Reading...");
    for (u64 Iteration = 0U; Iteration < DDR_NOISE_ITERATIONS; Iteration++) {
        const u64 Low = BaseAddr + Iteration * DDR_BLOCK_BYTES;
        const u64 High = HighAddr - (DDR_BLOCK_BYTES - 4U) - Iteration * DDR_BLOCK_BYTES;
        u32 *const LowWords = &DataBuffer[0];
        u32 *const HighWords = &DataBuffer[DDR_BLOCK_WORDS];

        noise_block(Low, LowWords);
        for (u32 Pair = 0U; Pair < DDR_BLOCK_WORDS; Pair += 2U) {
            if (LowWords[Pair] != ALL_ONES) {
                Errors++;
                kel_printf(DRAM_TEST3_1_ERROR,
                           Errors, Low + 4U * Pair, ALL_ONES, static_cast<u64>(LowWords[Pair]));
            }
            if (LowWords[Pair + 1U] != ALL_ZEROS) {
                Errors++;
                kel_printf(DRAM_TEST3_2_ERROR,
                           Errors, Low + 4U * (Pair + 1U), ALL_ZEROS, static_cast<u64>(LowWords[Pair + 1U]));
            }
        }

        noise_block(High, HighWords);
        for (u32 Pair = 0U; Pair < DDR_BLOCK_WORDS; Pair += 2U) {
            if (HighWords[Pair] != ALL_ONES) {
                Errors++;
                kel_printf(DRAM_TEST3_3_ERROR,
                           Errors, High + 4U * Pair, ALL_ONES, static_cast<u64>(HighWords[Pair]));
            }
            if (HighWords[Pair + 1U] != ALL_ZEROS) {
                Errors++;
                kel_printf(DRAM_TEST3_4_ERROR,
                           Errors, High + 4U * (Pair + 1U), ALL_ZEROS, HighWords[Pair + 1U]);
            }
        }
    }
    print_status(Errors);
    return Errors;
}

/* TEST4: each word holds the complement of its own address, so two words that alias
 * differ. */
static u32 inverse_address_test(u64 BaseAddr, u64 HighAddr)
{
    u32 Errors = 0U;

    kel_printf("\r\n\tTEST4: Testing for Inverse Data at Address\r\n\t\tWriting...");
    for (u64 Addr = BaseAddr; Addr <= HighAddr; Addr += 4U)
        Kel_Out32(Addr, ~static_cast<u32>(Addr));
    kel_printf("\r\n\t\tReading...");
    for (u64 Addr = BaseAddr; Addr <= HighAddr; Addr += 4U) {
        const u32 Expected = ~static_cast<u32>(Addr);
        const u32 Data = Kel_In32(Addr);
        if (Data != Expected) {
            Errors++;
            kel_printf(DRAM_TEST4_ERROR,
                       Errors, Addr, Expected, Data);
        }
    }
    print_status(Errors);
    return Errors;
}

u32 DdrxMemTest(u64 BaseAddr, u64 HighAddr)
{
    u32 Errors = 0U;
    Errors += fixed_value_test(BaseAddr, HighAddr, ALL_ZEROS,
                               "\r\n\tTEST0: Write all memory with 0x%08X and verify\r\n\t\tWriting...",
                               DRAM_TEST0_ERROR);
    Errors += fixed_value_test(BaseAddr, HighAddr, ALL_ONES,
                               "\r\n\tTEST1: Write all memory to 0x%08X and check\r\n\t\tWriting...",
                               DRAM_TEST1_ERROR);
    Errors += stuck_address_bits_test(BaseAddr, HighAddr);
    Errors += address_noise_test(BaseAddr, HighAddr);
    Errors += inverse_address_test(BaseAddr, HighAddr);
    return Errors;
}

int dram_test(void)
{
    for (const DdrRange &Range : Ranges) {
        kel_printf("Testing memory region: %s\n\r", Range.name);
        kel_printf("\tMemory Controller: %s\n\r", Range.ip);
        kel_printf("\t\tBase Address: 0x%llX\n\r", Range.base);
        kel_printf("\t\t\tSize: %u bytes \n\r", Range.size);
        /* The quick checks are printed only; they do not decide the result. */
        const UINTPTR Base = static_cast<UINTPTR>(Range.base);
        s32 Status = Kel_TestMem32(reinterpret_cast<u32 *>(Base), 1024U, 0xAAAA5555U, KEL_TESTMEM_ALLMEMTESTS);
        kel_printf("\t\t32-bit test: %s\n\r", pass_or_fail(Status));
        Status = Kel_TestMem16(reinterpret_cast<u16 *>(Base), 2048U, 0xAA55U, KEL_TESTMEM_ALLMEMTESTS);
        kel_printf("\t\t16-bit test: %s\n\r", pass_or_fail(Status));
        Status = Kel_TestMem8(reinterpret_cast<u8 *>(Base), 4096U, 0xA5U, KEL_TESTMEM_ALLMEMTESTS);
        kel_printf("\t\t 8-bit test: %s\n\r", pass_or_fail(Status));
    }

    const u64 HighAddr = BASE_ADDR + DDR_WINDOW_SIZE;
    kel_printf("\r\nTesting address range 0x%08lX-0x%08lX.", BASE_ADDR, HighAddr);

    Kel_ICacheEnable();
    Kel_DCacheEnable();
    kel_printf("\r\nPass A) ICache:  On, DCache:  On\r\n");
    const u32 PassA = DdrxMemTest(BASE_ADDR, HighAddr);
    kel_printf("\r\n\t\tNumber of errors = %d\r\n", PassA);

    Kel_ICacheDisable();
    Kel_DCacheDisable();
    kel_printf("\r\nPass B) ICache: Off, DCache: Off\r\n");
    const u32 PassB = DdrxMemTest(BASE_ADDR, HighAddr);
    kel_printf("\r\n\t\tNumber of errors = %d\r\n", PassB);

    /* The caches stay off for every later test. */
    const u32 Total = PassA + PassB;
    kel_printf("\r\nTotal number of errors for all iterations = %d\r\n\r\n", Total);
    return (Total == 0U) ? TEST_PASSED : TEST_FAILED;
}
