// How the SC packs a name into mailbox words.
#include "devices/sc_agent.h"

#include <gtest/gtest.h>

namespace sc_agent_test {

using vboard::ScAgent;

TEST(ScAgent, PacksFourCharactersAWordLowByteFirstEndedByAZeroByte)
{
    EXPECT_EQ(ScAgent::words_for_name("ABC"), (std::vector<uint32_t>{0x00434241}));
    EXPECT_EQ(ScAgent::words_for_name("1234"), (std::vector<uint32_t>{0x34333231, 0x00000000}));
    EXPECT_EQ(ScAgent::words_for_name("TQB710"), (std::vector<uint32_t>{0x37425154, 0x00003031}));
    EXPECT_EQ(ScAgent::words_for_name(""), (std::vector<uint32_t>{0x00000000}));
}

} // namespace sc_agent_test
