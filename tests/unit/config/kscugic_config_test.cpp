// The interrupt controller's configuration table and its lookup by distributor address.
#include "kparameters.h"
#include "kscugic_g.h"

#include <gtest/gtest.h>

#include <iterator>

namespace kscugic_config_test {

// Checks the one interrupt controller record and its terminator, then the lookup, which goes by
// distributor address and takes 0 as a wildcard. The table has to be seen before any handler is
// registered in it, as each slot is expected to be empty.
TEST(GicConfigTable, HoldsTheGicWithEmptyHandlerSlotsThenTheTerminator)
{
    ASSERT_EQ(std::size(KScuGic_ConfigTable), KPAR_KSCUGIC_NUM_INSTANCES + 1);
    const KScuGic_Config &c = KScuGic_ConfigTable[0];
    EXPECT_STREQ(c.Name, "arm,gic-v3");
    EXPECT_EQ(c.DistBaseAddress, 0xE2000000U);
    EXPECT_EQ(c.DistBaseAddress, KPAR_GIC_BASEADDR);
    EXPECT_EQ(c.CpuBaseAddress, 0xE2060000U);
    EXPECT_EQ(c.CpuBaseAddress, KPAR_GIC_BASEADDR_1);
    ASSERT_EQ(std::size(c.HandlerTable), 288U);
    // Covers the terminator's slots as well as the controller's, which leaves only its name and
    // two addresses to check after the loop.
    for (const KScuGic_Config &record : KScuGic_ConfigTable) {
        for (const KScuGic_VectorTableEntry &slot : record.HandlerTable) {
            EXPECT_EQ(slot.Handler, nullptr);
            EXPECT_EQ(slot.CallBackRef, nullptr);
        }
    }
    EXPECT_EQ(KScuGic_ConfigTable[1].Name, nullptr);
    EXPECT_EQ(KScuGic_ConfigTable[1].DistBaseAddress, 0U);
    EXPECT_EQ(KScuGic_ConfigTable[1].CpuBaseAddress, 0U);
}

TEST(GicLookup, DistributorBaseAndZeroFindTheGicTheRedistributorDoesNot)
{
    EXPECT_EQ(KScuGic_LookupConfig(0xE2000000), &KScuGic_ConfigTable[0]);
    EXPECT_EQ(KScuGic_LookupConfig(0), &KScuGic_ConfigTable[0]);
    // This is the same record's CpuBaseAddress, so finding nothing shows that only DistBaseAddress
    // is compared.
    EXPECT_EQ(KScuGic_LookupConfig(0xE2060000), nullptr);
    EXPECT_EQ(KScuGic_LookupConfig(0xE2000004), nullptr);
}

} // namespace kscugic_config_test
