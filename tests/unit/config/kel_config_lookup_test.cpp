// The search shared by every driver's LookupConfig, on small local tables.
#include "kel_config_lookup.h"

#include <gtest/gtest.h>

namespace kel_config_lookup_test {

// Searches small local tables with Kel_LookupConfigByBase, which returns a pointer to the matching
// record or null. The template argument picks the field to compare, a null Name ends the table,
// and the KelLookupZero argument decides whether 0 selects the first record or is compared like
// any other address.
struct Record {
    const char *Name;
    UINTPTR Base;
    UINTPTR OtherBase;
};

Record empty_table[] = {{nullptr, 0, 0}};

TEST(ConfigLookup, TableThatStartsWithTheTerminatorFindsNothingNotEvenWithZero)
{
    for (const UINTPTR base : {UINTPTR{0}, UINTPTR{0xB0000000}, ~UINTPTR{0}}) {
        for (const KelLookupZero zero : {KelLookupZero::SelectsFirst, KelLookupZero::IsAnAddress}) {
            // Base 0 is the hard case: the terminator's own base is 0, and it is also the first
            // record. The end of the table has to be noticed before either meaning of 0 applies,
            // or the terminator would be returned.
            EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(empty_table, base, zero)), nullptr) << base;
        }
    }
}

TEST(ConfigLookup, ANullNameEndsTheSearchWhateverFollowsIt)
{
    // Only the terminator's Name counts: its own base and the records after it are never seen.
    Record table[] = {{"a", 0x1000, 0}, {nullptr, 0x2000, 0}, {"c", 0x2000, 0}, {nullptr, 0, 0}};
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(table, 0x2000, KelLookupZero::SelectsFirst)), nullptr);
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(table, 0x2000, KelLookupZero::IsAnAddress)), nullptr);
}

TEST(ConfigLookup, FirstMatchWinsAndTheRecordItselfIsReturned)
{
    Record table[] = {{"a", 0x1000, 0}, {"b", 0x2000, 0}, {"c", 0x2000, 0}, {nullptr, 0, 0}};
    // Both b and c have base 0x2000. Comparing addresses shows that b is chosen and that the
    // result points into the table, not to a copy.
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(table, 0x2000, KelLookupZero::IsAnAddress)), &table[1]);
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(table, 0x1000, KelLookupZero::IsAnAddress)), &table[0]);
}

TEST(ConfigLookup, ZeroSelectsTheFirstRecordOnlyWhereItIsAWildcard)
{
    // The record whose base is 0 stands second, so the two meanings of 0 give different answers.
    Record table[] = {{"a", 0x1000, 0}, {"z", 0, 0}, {nullptr, 0, 0}};
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(table, 0, KelLookupZero::SelectsFirst)), &table[0]);
    // Where 0 is an address, it finds a record whose base really is 0.
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(table, 0, KelLookupZero::IsAnAddress)), &table[1]);
}

TEST(ConfigLookup, ComparesOnlyTheNamedFieldAndOnlyExactly)
{
    Record table[] = {{"a", 0x1000, 0x5000}, {nullptr, 0, 0}};
    // 0x5000 is present, but only in OtherBase, so a search by Base must miss it.
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(table, 0x5000, KelLookupZero::SelectsFirst)), nullptr);
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::OtherBase>(table, 0x5000, KelLookupZero::SelectsFirst)), &table[0]);
    // One word above and one below 0x1000: neither a range nor a rounded address counts as a
    // match.
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(table, 0x1004, KelLookupZero::SelectsFirst)), nullptr);
    EXPECT_EQ((Kel_LookupConfigByBase<&Record::Base>(table, 0x0FFC, KelLookupZero::SelectsFirst)), nullptr);
}

} // namespace kel_config_lookup_test
