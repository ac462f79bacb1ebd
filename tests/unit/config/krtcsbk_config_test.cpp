// The RTC's configuration table and its lookup.
#include "krtcsbk_g.h"
#include "kparameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace krtcsbk_config_test {

// Checks the one RTC record and its terminator, then the lookup, which accepts the exact base
// address or 0 as a wildcard.
TEST(RtcConfigTable, HoldsTheRtcThenTheTerminator)
{
    ASSERT_EQ(std::size(KRtcSbk_ConfigTable), KPAR_KRTCSBK_NUM_INSTANCES + 1);
    const KRtcSbk_Config &c = KRtcSbk_ConfigTable[0];
    EXPECT_STREQ(c.Name, "kelm,trellanmp-rtc");
    EXPECT_EQ(c.BaseAddr, 0xF12A0000U);
    EXPECT_EQ(c.BaseAddr, KPAR_RTC_BASEADDR);
    // The record carries two interrupt ids, and their order in the array is part of what is
    // checked.
    EXPECT_EQ(c.IntrId[0], 0x40C8U);
    EXPECT_EQ(c.IntrId[1], 0x40C9U);
    EXPECT_EQ(c.IntrParent, 0xE2000000U);
    static const KRtcSbk_Config zero{};
    EXPECT_EQ(std::memcmp(&KRtcSbk_ConfigTable[1], &zero, sizeof zero), 0);
}

TEST(RtcLookup, BaseAndZeroFindTheRtcOtherAddressesDoNot)
{
    EXPECT_EQ(KRtcSbk_LookupConfig(0xF12A0000), &KRtcSbk_ConfigTable[0]);
    EXPECT_EQ(KRtcSbk_LookupConfig(0), &KRtcSbk_ConfigTable[0]);
    // Four bytes past the base, the OSPI controller's base, the record's own IntrParent, and 1,
    // which shows that the wildcard is 0 alone.
    for (const UINTPTR address : {UINTPTR{0xF12A0004}, UINTPTR{0xF1010000}, UINTPTR{0xE2000000}, UINTPTR{1}})
        EXPECT_EQ(KRtcSbk_LookupConfig(address), nullptr) << std::hex << address;
}

} // namespace krtcsbk_config_test
