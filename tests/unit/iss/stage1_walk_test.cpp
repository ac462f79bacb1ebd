// The stage 1 walk that gives a fault its level: start level from the region size, table
// and block descriptors, and where an invalid entry ends the walk.
#include "iss/stage1_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace stage1_walk_test {

using vboard::iss::walk_stage1;
using vboard::iss::WalkResult;

constexpr uint64_t kL0 = 0x10000, kL1 = 0x11000, kL2 = 0x12000, kL3 = 0x13000;
constexpr uint64_t kTable = 3, kBlock = 0x401, kPage = 0x403;

// A 42-bit space: L0[0] -> L1; L1[0] -> L2 (the first GiB); L1[1] a 1 GiB block; L2[1]
// a 2 MiB block; L2[2] -> L3 with L3[5] a page. Everything else invalid.
std::map<uint64_t, uint64_t> tables()
{
    return {
        {kL0 + 0 * 8, kL1 | kTable}, {kL1 + 0 * 8, kL2 | kTable},          {kL1 + 1 * 8, 0x40000000 | kBlock},
        {kL2 + 1 * 8, 0x200000 | kBlock}, {kL2 + 2 * 8, kL3 | kTable},     {kL3 + 5 * 8, 0x405000 | kPage},
        {kL0 + 1 * 8, 0x8000000000 | kBlock}, // a block at level 0 is not valid with 4 KiB pages
    };
}

struct WalkCase {
    const char *what;
    unsigned t0sz;
    uint64_t ttbr;
    uint64_t va;
    bool mapped;
    unsigned level;
};

void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.what; }

class Walk : public testing::TestWithParam<WalkCase> {};

TEST_P(Walk, EndsAtItsLevel)
{
    const auto memory = tables();
    const WalkCase &c = GetParam();
    const WalkResult r = walk_stage1(c.ttbr, c.t0sz, c.va, [&](uint64_t address) {
        const auto it = memory.find(address);
        return it == memory.end() ? 0 : it->second;
    });
    EXPECT_EQ(r.mapped, c.mapped) << c.what;
    EXPECT_EQ(r.level, c.level) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Stage1, Walk,
    testing::Values(WalkCase{"a 2 MiB block", 22, kL0, 0x200000, true, 2},
                    WalkCase{"a 1 GiB block", 22, kL0, 0x7FFFFFFF, true, 1},
                    WalkCase{"a 4 KiB page", 22, kL0, 0x405123, true, 3},
                    WalkCase{"an invalid level-2 entry", 22, kL0, 0x0, false, 2},
                    WalkCase{"an invalid level-3 entry", 22, kL0, 0x404000, false, 3},
                    WalkCase{"an invalid level-1 entry", 22, kL0, 0x80000000, false, 1},
                    WalkCase{"a block at level 0", 22, kL0, 0x8000000000, false, 0},
                    WalkCase{"an invalid level-0 entry", 22, kL0, 0x10000000000, false, 0},
                    WalkCase{"beyond the 42-bit region", 22, kL0, 1ULL << 42, false, 0},
                    WalkCase{"a 39-bit region starts at level 1", 25, kL1, 0x40000000, true, 1},
                    WalkCase{"beyond the 39-bit region", 25, kL1, 1ULL << 39, false, 0}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace stage1_walk_test
