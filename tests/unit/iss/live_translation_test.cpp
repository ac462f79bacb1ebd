// The live translation as the core sees it: a walk's answer for a page stands, as a TLB
// entry does, until it is dropped (a translation register written, a TLB invalidation);
// with the MMU off every address is mapped and nothing is write-back.
#include "iss/live_translation.h"

#include <gtest/gtest.h>

#include <map>

namespace live_translation_test {

using vboard::SysReg;
using vboard::iss::LiveTranslation;

constexpr uint64_t kL1 = 0x11000, kL2 = 0x12000;
constexpr uint64_t kTable = 3, kBlock = 0x401;
constexpr uint64_t kWriteBackBlock = kBlock | (1 << 2); // AttrIndx 1
constexpr uint64_t kSctlrM = 1;
constexpr uint64_t kT0sz39 = 25; // a 39-bit region: the walk starts at level 1
constexpr uint64_t kMair = 0xFF00; // attribute 0 device, attribute 1 normal write-back

// A 39-bit region: L1[0] -> L2; L2[1] a 2 MiB write-back block at 0x200000, L2[2] a 2 MiB
// device block at 0x400000.
struct Board {
    std::map<SysReg, uint64_t> registers{
        {SysReg::sctlr_el3, kSctlrM}, {SysReg::ttbr0_el3, kL1}, {SysReg::tcr_el3, kT0sz39}, {SysReg::mair_el3, kMair}};
    std::map<uint64_t, uint64_t> memory{
        {kL1, kL2 | kTable}, {kL2 + 1 * 8, 0x200000 | kWriteBackBlock}, {kL2 + 2 * 8, 0x400000 | kBlock}};
    LiveTranslation translation{[this](SysReg r) { return registers[r]; },
                                [this](uint64_t address) { return memory[address]; }};
};

TEST(LiveTranslation, RewrittenTablesGoUnseenUntilTheKeptWalksAreDropped)
{
    Board board;
    EXPECT_TRUE(board.translation.walk(0x200000).mapped);
    EXPECT_FALSE(board.translation.walk(0x601000).mapped);
    EXPECT_TRUE(board.translation.maps_write_back(0x200000));

    board.memory[kL2 + 1 * 8] = 0;                          // unmapped
    board.memory[kL2 + 3 * 8] = 0x600000 | kWriteBackBlock; // newly mapped
    EXPECT_TRUE(board.translation.walk(0x200000).mapped) << "kept, as a TLB keeps it";
    EXPECT_FALSE(board.translation.walk(0x601000).mapped) << "kept, as a TLB keeps it";
    EXPECT_TRUE(board.translation.maps_write_back(0x200000));

    board.translation.forget();
    EXPECT_FALSE(board.translation.walk(0x200000).mapped);
    EXPECT_EQ(board.translation.walk(0x200000).level, 2U);
    EXPECT_TRUE(board.translation.walk(0x601000).mapped);
    EXPECT_FALSE(board.translation.maps_write_back(0x200000));
    EXPECT_TRUE(board.translation.maps_write_back(0x601000));
    EXPECT_FALSE(board.translation.maps_write_back(0x400000)) << "device memory";
}

TEST(LiveTranslation, WithTheMmuOffEveryAddressIsMappedAndNoneWriteBack)
{
    Board board;
    board.registers[SysReg::sctlr_el3] = 0;
    for (const uint64_t address : {0x200000ULL, 0x601000ULL, 1ULL << 40}) {
        EXPECT_TRUE(board.translation.walk(address).mapped) << std::hex << address;
        EXPECT_FALSE(board.translation.maps_write_back(address)) << std::hex << address;
    }
    board.registers[SysReg::sctlr_el3] = kSctlrM;
    EXPECT_FALSE(board.translation.walk(1ULL << 40).mapped) << "beyond the region once the MMU is on";
}

} // namespace live_translation_test
