// The OSPI controller's configuration table and its lookup, where 0 is no wildcard.
#include "kospisbl_g.h"
#include "kparameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace kospisbl_config_test {

// Checks the one OSPI record value by value, then the lookup that returns it for its exact base
// address and for nothing else tried here.
TEST(OspiConfigTable, HoldsTheControllerThenTheTerminator)
{
    ASSERT_EQ(std::size(KOspiSbl_ConfigTable), KPAR_KOSPISBL_NUM_INSTANCES + 1);
    const KOspiSbl_Config &c = KOspiSbl_ConfigTable[0];
    EXPECT_STREQ(c.Name, "orq,solnara2-ospi");
    // The literal and the macro are checked separately, so a failure tells whether the table or
    // kparameters.h has moved.
    EXPECT_EQ(c.BaseAddress, 0xF1010000U);
    EXPECT_EQ(c.BaseAddress, KPAR_OSPI_BASEADDR);
    EXPECT_EQ(c.InputClockHz, 199998001U);
    EXPECT_EQ(c.InputClockHz, KPAR_KOSPISBL_0_OSPI_CLK_FREQ_HZ);
    EXPECT_EQ(c.IsCacheCoherent, 0U);
    EXPECT_EQ(c.ConnectionMode, KOSPISBL_CONNECTION_MODE_SINGLE);
    EXPECT_EQ(c.IntrId, 0x40D8U);
    EXPECT_EQ(c.IntrParent, 0xE2000000U);
    EXPECT_EQ(c.BusWidth, 8U);
    // Static, so that its padding is zero too when memcmp compares whole records.
    static const KOspiSbl_Config zero{};
    EXPECT_EQ(std::memcmp(&KOspiSbl_ConfigTable[1], &zero, sizeof zero), 0);
}

TEST(OspiLookup, OnlyTheExactBaseFindsTheController)
{
    EXPECT_EQ(KOspiSbl_LookupConfig(0xF1010000), &KOspiSbl_ConfigTable[0]);
    // 0 finds nothing here, unlike in the GPIO lookup, so a caller must pass the real base. An
    // address four bytes into the controller misses as well.
    for (const UINTPTR address : {UINTPTR{0}, UINTPTR{0xF1010004}, UINTPTR{0xC0000000}})
        EXPECT_EQ(KOspiSbl_LookupConfig(address), nullptr) << std::hex << address;
}

} // namespace kospisbl_config_test
