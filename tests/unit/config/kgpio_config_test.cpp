// The GPIO configuration table of the TQB710 and its lookup.
#include "kgpio_g.h"
#include "kparameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace kgpio_config_test {

// The rows as the hardware description lists them.
struct Row {
    // Written out as a number, so that the table and the generated macros are both checked against
    // a value that depends on neither.
    UINTPTR base;
    UINTPTR base_by_row; // KPAR_KGPIO_<row>_BASEADDR
    u16 width;
    int interrupt_present;
    // 0xFFFF in the rows without an interrupt, as is intr_parent.
    u16 intr_id;
    UINTPTR intr_parent;
};

// The order is that of the configuration table, not of the addresses: row 20 at 0xB0130000 follows
// row 19 at 0xB2090000, and row 21 goes back to 0xB0100000. Tests use the position as the row
// number, so rows must not be sorted.
constexpr Row kRows[] = {
    {0xB0000000, KPAR_KGPIO_0_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB0010000, KPAR_KGPIO_1_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB0020000, KPAR_KGPIO_2_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB0030000, KPAR_KGPIO_3_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB0040000, KPAR_KGPIO_4_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB0050000, KPAR_KGPIO_5_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB0060000, KPAR_KGPIO_6_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB0070000, KPAR_KGPIO_7_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB0080000, KPAR_KGPIO_8_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB0090000, KPAR_KGPIO_9_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB00A0000, KPAR_KGPIO_10_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB00B0000, KPAR_KGPIO_11_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB00C0000, KPAR_KGPIO_12_BASEADDR, 24, 0, 0xFFFF, 0xFFFF},
    {0xB00E0000, KPAR_KGPIO_13_BASEADDR, 4, 0, 0xFFFF, 0xFFFF},
    {0xB00F0000, KPAR_KGPIO_14_BASEADDR, 4, 0, 0xFFFF, 0xFFFF},
    {0xB2050000, KPAR_KGPIO_15_BASEADDR, 1, 0, 0xFFFF, 0xFFFF},
    {0xB2060000, KPAR_KGPIO_16_BASEADDR, 3, 0, 0xFFFF, 0xFFFF},
    {0xB2070000, KPAR_KGPIO_17_BASEADDR, 1, 0, 0xFFFF, 0xFFFF},
    {0xB2080000, KPAR_KGPIO_18_BASEADDR, 2, 0, 0xFFFF, 0xFFFF},
    {0xB2090000, KPAR_KGPIO_19_BASEADDR, 2, 0, 0xFFFF, 0xFFFF},
    {0xB0130000, KPAR_KGPIO_20_BASEADDR, 17, 0, 0xFFFF, 0xFFFF},
    {0xB0100000, KPAR_KGPIO_21_BASEADDR, 4, 1, 0x4069, 0xE2000000},
    {0xB0110000, KPAR_KGPIO_22_BASEADDR, 4, 0, 0xFFFF, 0xFFFF},
    {0xB0120000, KPAR_KGPIO_23_BASEADDR, 2, 1, 0x4068, 0xE2000000},
};
// A changed number of blocks stops the build until the rows are updated. It also keeps the lookup
// loop, which counts to KPAR_KGPIO_NUM_INSTANCES, inside kRows.
static_assert(std::size(kRows) == KPAR_KGPIO_NUM_INSTANCES);

TEST(GpioConfigTable, HoldsEveryBlockInOrderThenTheTerminator)
{
    // Fatal, because the loop and the terminator check below index the table up to this size.
    ASSERT_EQ(std::size(KGpio_ConfigTable), KPAR_KGPIO_NUM_INSTANCES + 1);
    for (size_t row = 0; row < std::size(kRows); ++row) {
        // Adds the row number to any failure in this pass of the loop.
        SCOPED_TRACE(row);
        const KGpio_Config &c = KGpio_ConfigTable[row];
        // A null name here would act as a terminator and hide the rows after it from the lookup.
        ASSERT_NE(c.Name, nullptr);
        EXPECT_STREQ(c.Name, "kelm,axi-gpio-2.0");
        EXPECT_EQ(c.BaseAddress, kRows[row].base);
        // Ties the number in the macro's name to the position in the table.
        EXPECT_EQ(c.BaseAddress, kRows[row].base_by_row);
        EXPECT_EQ(c.Width, kRows[row].width);
        EXPECT_EQ(c.InterruptPresent, kRows[row].interrupt_present);
        EXPECT_EQ(c.IsDual, 0);
        EXPECT_EQ(c.IntrId, kRows[row].intr_id);
        EXPECT_EQ(c.IntrParent, kRows[row].intr_parent);
    }
    // Static storage is zeroed including its padding, which matters because memcmp compares the
    // padding bytes as well.
    static const KGpio_Config zero{};
    EXPECT_EQ(std::memcmp(&KGpio_ConfigTable[KPAR_KGPIO_NUM_INSTANCES], &zero, sizeof zero), 0);
}

TEST(GpioConfigTable, NamedInstancesAreTheRowsTheTestsUse)
{
    // The named addresses must stay tied to rows 21, 22 and 23; a reordered table shows up here.
    EXPECT_EQ(KPAR_GPIO_DIP_BASEADDR, KGpio_ConfigTable[21].BaseAddress);
    EXPECT_EQ(KPAR_GPIO_LED_BASEADDR, KGpio_ConfigTable[22].BaseAddress);
    EXPECT_EQ(KPAR_GPIO_PB_BASEADDR, KGpio_ConfigTable[23].BaseAddress);
    // The table's id is the fabric interrupt number with 0x4000 set: 0x4069 for this row and
    // 0x4068 for row 23.
    EXPECT_EQ(KGpio_ConfigTable[21].IntrId, 0x4000U | KPAR_FABRIC_GPIO_DIP_INTR);
    EXPECT_EQ(KGpio_ConfigTable[23].IntrId, 0x4000U | KPAR_FABRIC_GPIO_PB_INTR);
}

TEST(GpioLookup, EveryBaseFindsItsOwnRow)
{
    // The pointer is compared, not the contents, so two rows with the same base would fail: the
    // later one would find the earlier.
    for (size_t row = 0; row < KPAR_KGPIO_NUM_INSTANCES; ++row)
        EXPECT_EQ(KGpio_LookupConfig(kRows[row].base), &KGpio_ConfigTable[row]) << row;
}

TEST(GpioLookup, LedBaseFindsRow22AndZeroFindsRow0)
{
    EXPECT_EQ(KGpio_LookupConfig(0xB0110000), &KGpio_ConfigTable[22]);
    // No block has base 0, so this result comes from 0 acting as a wildcard for the first row.
    KGpio_Config *first = KGpio_LookupConfig(0);
    EXPECT_EQ(first, &KGpio_ConfigTable[0]);
    EXPECT_EQ(first->BaseAddress, 0xB0000000U);
}

TEST(GpioLookup, AddressesThatAreNoBlocksBaseFindNothing)
{
    // In turn: four bytes into the LED block, the gap between rows 12 and 13, an address below row
    // 15, and the 0xFFFF that fills the interrupt fields but is no base.
    for (const UINTPTR address : {UINTPTR{0xB0110004}, UINTPTR{0xB00D0000}, UINTPTR{0xB2000000}, UINTPTR{0xFFFF}})
        EXPECT_EQ(KGpio_LookupConfig(address), nullptr) << std::hex << address;
}

} // namespace kgpio_config_test
