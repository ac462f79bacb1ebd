// Cache maintenance against the CPU model's record of system-register writes, barriers and
// maintenance operations: enable and disable, the set/way walks, and the range operation.
#include "attached_board.h"

#include "kel_cache.h"
#include "kel_io.h"
#include "kreg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kel_cache_test {

using vboard::SysReg;
using vboard::TraceEntry;
using Strings = std::vector<std::string>;

constexpr uint64_t kC = 1U << 2;
constexpr uint64_t kI = 1U << 12;
// Bits of SCTLR_EL3 the operations must carry through untouched: M, SA and some RES1.
constexpr uint64_t kOtherBits = 0x30C50839;

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// The processor events as text: "MSR reg value", "DSB SY", "DC CISW operand"; reads left out.
Strings events(const vboard::Trace &trace)
{
    Strings out;
    for (const TraceEntry &e : trace.entries()) {
        switch (e.kind) {
        case TraceEntry::Kind::SysWrite:
            out.push_back("MSR " + e.what + " " + hex(e.value));
            break;
        case TraceEntry::Kind::Barrier:
            out.push_back(e.what);
            break;
        case TraceEntry::Kind::Maintenance:
            out.push_back(e.what + (e.what.rfind("DC ", 0) == 0 ? " " + hex(e.value) : ""));
            break;
        default:
            break;
        }
    }
    return out;
}

// The Cortex-A72 the model describes: level 1 data 2 ways x 256 sets, level 2 16 ways x
// 1024 sets, 64-byte lines; level 3 is absent and reads as one set of one way.
struct Level {
    unsigned ways;
    unsigned sets;
    unsigned way_shift;
};
constexpr Level kLevels[] = {{2, 256, 31}, {16, 1024, 28}, {1, 1, 32}};

// What one set/way walk over the three levels issues.
Strings walk(const std::string &op)
{
    Strings out;
    for (unsigned level = 0; level < 3; ++level) {
        out.push_back("MSR csselr_el1 " + hex(level << 1));
        out.push_back("ISB");
        const Level &l = kLevels[level];
        for (uint64_t way = 0; way < l.ways; ++way) {
            for (uint64_t set = 0; set < l.sets; ++set)
                out.push_back(op + " " + hex((way << l.way_shift) | (set * 64) | (level << 1)));
        }
        out.push_back("DSB SY");
    }
    return out;
}

Strings operator+(Strings a, const Strings &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CacheMaintenance : public testing::Test {
protected:
    // Starts from `sctlr` and DAIF with only SError and debug masked, the record empty.
    void start(uint64_t sctlr, uint64_t daif = 0x200)
    {
        b.board.cpu().poke(SysReg::sctlr_el3, sctlr);
        b.board.cpu().poke(SysReg::daif, daif);
        b.board.trace().keep(true);
    }
    Strings recorded() { return events(b.board.trace()); }
    uint64_t sctlr() { return b.board.cpu().peek(SysReg::sctlr_el3); }

    AttachedBoard b;
};

TEST_F(CacheMaintenance, EnablingACacheThatIsOnChangesAndInvalidatesNothing)
{
    start(kOtherBits | kC | kI);
    Kel_DCacheEnable();
    Kel_ICacheEnable();
    EXPECT_EQ(recorded(), Strings{}) << "dirty lines survive a repeated enable";
    EXPECT_EQ(sctlr(), kOtherBits | kC | kI);
}

TEST_F(CacheMaintenance, DataCacheDisableCleansAndInvalidatesEveryLevelThenTheTlbs)
{
    start(kOtherBits | kC | kI);
    Kel_DCacheDisable();
    EXPECT_EQ(recorded(), (Strings{"DSB SY", "MSR sctlr_el3 " + hex(kOtherBits | kI), "DSB SY"} + walk("DC CISW") +
                           Strings{"TLBI ALLE3", "DSB SY", "ISB"}));
    EXPECT_EQ(sctlr(), kOtherBits | kI);
}

TEST_F(CacheMaintenance, DataCacheEnableAfterDisableInvalidatesAllLevelsBeforeSettingTheBit)
{
    start(kOtherBits | kC);
    Kel_DCacheDisable();
    b.board.trace().clear();
    Kel_DCacheEnable();
    EXPECT_EQ(recorded(), (Strings{"MSR daif 0x2C0"} + walk("DC ISW") +
                           Strings{"MSR daif 0x200", "MSR sctlr_el3 " + hex(kOtherBits | kC)}));
}

TEST_F(CacheMaintenance, DataCacheInvalidateRestoresTheCallersInterruptMasks)
{
    start(kOtherBits, 0x3C0);
    Kel_DCacheInvalidate();
    EXPECT_EQ(recorded(), Strings{"MSR daif 0x3C0"} + walk("DC ISW") + Strings{"MSR daif 0x3C0"});
    EXPECT_EQ(sctlr(), kOtherBits) << "invalidating switches nothing on";
}

struct RangeCase {
    INTPTR adr;
    INTPTR len;
    Strings lines; // DC CIVAC operands
};

void PrintTo(const RangeCase &c, std::ostream *os) { *os << hex(static_cast<uint64_t>(c.adr)) << " + " << c.len; }

class CacheRange : public CacheMaintenance, public testing::WithParamInterface<RangeCase> {};

TEST_P(CacheRange, CleansAndInvalidatesEveryLineHoldingAByteThenWaits)
{
    start(kOtherBits | kC | kI, 0x100);
    Kel_DCacheInvalidateRange(GetParam().adr, GetParam().len);
    Strings expected{"MSR daif 0x1C0"};
    for (const std::string &line : GetParam().lines)
        expected.push_back("DC CIVAC " + line);
    expected.insert(expected.end(), {"DSB SY", "MSR daif 0x100"});
    EXPECT_EQ(recorded(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runtime, CacheRange,
    testing::Values(RangeCase{0x1000, 0, {}},                          // no line, still the barrier
                    RangeCase{0x1010, 0x40, {"0x1000", "0x1040"}},     // straddles two lines
                    RangeCase{0x1040, 64, {"0x1040"}},                  // exactly one line
                    RangeCase{0x1040, 1, {"0x1040"}},                   // one byte
                    RangeCase{0x103F, 2, {"0x1000", "0x1040"}},         // two bytes, two lines
                    RangeCase{0x1000, 0x100, {"0x1000", "0x1040", "0x1080", "0x10C0"}},
                    RangeCase{0x800000000, 0x80, {"0x800000000", "0x800000040"}}));

TEST_F(CacheMaintenance, FlushRangeIsTheSameOperation)
{
    start(kOtherBits | kC | kI);
    Kel_DCacheFlushRange(0x2030, 0x20);
    EXPECT_EQ(recorded(), (Strings{"MSR daif 0x2C0", "DC CIVAC 0x2000", "DC CIVAC 0x2040", "DSB SY", "MSR daif 0x200"}));
}

TEST_F(CacheMaintenance, InstructionCacheInvalidatesEverythingThenWritesTheBit)
{
    const Strings invalidate{"MSR daif 0x2C0", "MSR csselr_el1 0x1", "DSB SY", "IC IALLU", "DSB SY", "MSR daif 0x200"};

    start(kOtherBits | kC);
    Kel_ICacheEnable();
    EXPECT_EQ(recorded(), invalidate + Strings{"MSR sctlr_el3 " + hex(kOtherBits | kC | kI)});

    b.board.trace().clear();
    Kel_ICacheDisable();
    EXPECT_EQ(recorded(), invalidate + Strings{"MSR sctlr_el3 " + hex(kOtherBits | kC)});

    b.board.trace().clear();
    Kel_ICacheDisable();
    EXPECT_EQ(recorded(), invalidate + Strings{"MSR sctlr_el3 " + hex(kOtherBits | kC)})
        << "disabling an instruction cache that is off still invalidates it";
}

} // namespace kel_cache_test

namespace kel_cache_test {

// What the cache holds against what DDR holds, with a DDR fault set far away so that the
// board's data cache is engaged: the firmware's operations move the data as on the board.
struct CachedDdr : testing::Test {
    static vboard::Scenario with_fault()
    {
        vboard::Scenario s;
        s.ddr.faults = {vboard::DdrFault{vboard::DdrFault::Kind::Dead, 0x900000000, 0x900000000, 0, 0, {}, 0}};
        return s;
    }
    AttachedBoard b{with_fault()};
    vboard::Ddr &ddr() { return b.board.ddr(); }
};

TEST_F(CachedDdr, TurningTheDataCacheOffLeavesDdrHoldingEveryWrite)
{
    b.board.cpu().poke(SysReg::sctlr_el3, kC | kI);
    for (uint64_t address = 0x800000000; address < 0x800000000 + 0x4000; address += 4)
        Kel_Out32(address, static_cast<u32>(address));
    EXPECT_EQ(ddr().stored32(0x800000100), 0U) << "the lines are dirty in the cache, DDR not written";
    Kel_DCacheDisable();
    for (uint64_t address = 0x800000000; address < 0x800000000 + 0x4000; address += 0x40)
        ASSERT_EQ(ddr().stored32(address), static_cast<u32>(address)) << std::hex << address;
    EXPECT_FALSE(b.board.cpu().data_cache().holds(0x800000000)) << "and the cache empty";
}

TEST_F(CachedDdr, TheRangeOperationPushesTheLinesOfItsRangeOnly)
{
    b.board.cpu().poke(SysReg::sctlr_el3, kC | kI);
    Kel_Out32(0x800000040, 1);
    Kel_Out32(0x800000080, 2);
    Kel_DCacheInvalidateRange(0x800000044, 4);
    EXPECT_EQ(ddr().stored32(0x800000040), 1U);
    EXPECT_EQ(ddr().stored32(0x800000080), 0U) << "the next line stays in the cache";
}

// The firmware's accessors reach a cached line directly between its calls into the board;
// an operation that drops the line must end that, or the next write lands in a line
// the cache no longer holds.
TEST_F(CachedDdr, AWriteAfterTheRangeOperationFillsTheLineAgain)
{
    b.board.cpu().poke(SysReg::sctlr_el3, kC | kI);
    Kel_Out32(0x800000040, 1);
    Kel_DCacheFlushRange(0x800000040, 4);
    Kel_Out32(0x800000044, 2);
    EXPECT_TRUE(b.board.cpu().data_cache().holds_dirty(0x800000044));
    Kel_DCacheFlushRange(0x800000040, 4);
    EXPECT_EQ(ddr().stored32(0x800000040), 1U);
    EXPECT_EQ(ddr().stored32(0x800000044), 2U);
}

} // namespace kel_cache_test
