// The last-level data cache on a small fixture: what reads are served from, what memory
// holds and when, LRU replacement, and the set/way and by-address operations.
#include "core/cpu.h"
#include "core/data_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace data_cache_test {

using vboard::DataCache;
using LineOp = DataCache::LineOp;

// The geometry, the set arithmetic and the set/way operands below all build on this size.
constexpr unsigned kLine = 64;

// Memory behind the cache that records every line it fills and takes back.
struct RecordingMemory : vboard::LineMemory {
    // Works in 32-bit words, so `bytes` must be a multiple of 4. Words never stored fill as 0.
    void fill(uint64_t line_address, uint8_t *line, unsigned bytes) override
    {
        log.push_back("fill " + std::to_string(line_address));
        for (unsigned at = 0; at < bytes; at += 4) {
            const uint32_t word = word_at(line_address + at);
            std::memcpy(line + at, &word, 4);
        }
    }
    // Stores every word of the line, including those the test never wrote. The log entry lets
    // tests check the order of fills and write-backs.
    void write_back(uint64_t line_address, const uint8_t *line, unsigned bytes) override
    {
        log.push_back("write back " + std::to_string(line_address));
        for (unsigned at = 0; at < bytes; at += 4)
            std::memcpy(&words[line_address + at], line + at, 4);
    }
    // Looks up with find, since operator[] would add a word merely by asking for it.
    uint32_t word_at(uint64_t address) const
    {
        const auto it = words.find(address);
        return it == words.end() ? 0 : it->second;
    }
    // Keyed by the address of a 32-bit word, so tests set words at multiples of 4.
    std::map<uint64_t, uint32_t> words;
    std::vector<std::string> log;
};

// 4 sets of 2 ways, as level 2 (set/way operands name it with level bits 0b001).
struct SmallCache {
    // Both members exist when this body runs, and attaching here means every test starts with a
    // cache that can fill its lines.
    SmallCache() { cache.attach(memory); }
    RecordingMemory memory;
    // The last argument is the level as set/way operands encode it, counted from 0: 1 stands for
    // level 2.
    DataCache cache{DataCache::Geometry{4, 2, kLine}, 1};
};

// Line addresses of set 1: one line in, each 4 lines (256 bytes) apart.
constexpr uint64_t kA = 0x1040;
// A set recurs every 4 * 64 = 256 bytes, giving 0x1140 here and 0x1240 for the next. Bits 7:6 are
// 01 in all three, so they compete for the two ways of set 1.
constexpr uint64_t kB = kA + 4 * kLine;
constexpr uint64_t kC = kB + 4 * kLine;

// The operand of a set/way operation on this geometry: way in bit 31, set in bits 7:6.
uint64_t set_way(unsigned set, unsigned way, unsigned level = 1)
{
    // Two ways need one bit, the topmost of the 32. Set 1, way 1 at level field 1 gives 0x80000000
    // + 0x40 + 0x2 = 0x80000042. The way is widened first so that the shift happens in 64 bits.
    return (uint64_t{way} << 31) | (uint64_t{set} * kLine) | (level << 1);
}

TEST(DataCache, TakesItsGeometryFromTheCacheIdRegisters)
{
    const DataCache::Geometry l2 = DataCache::Geometry::from_ccsidr(vboard::Cpu::kCcsidrL2);
    // 1024 sets * 16 ways * 64 bytes make 1 MiB, the size the DDR tests must exceed to force
    // evictions.
    EXPECT_EQ(l2.sets, 1024U);
    EXPECT_EQ(l2.ways, 16U);
    EXPECT_EQ(l2.line_bytes, 64U);
    const DataCache::Geometry l1 = DataCache::Geometry::from_ccsidr(vboard::Cpu::kCcsidrL1Data);
    // Only the product is checked here, not how the 32 KiB divide into sets and ways.
    EXPECT_EQ(l1.sets * l1.ways * l1.line_bytes, 32U * 1024);
}

TEST(DataCache, ServesReadsFromTheLineItFilledOnce)
{
    SmallCache c;
    c.memory.words[kA + 8] = 0x11111111;
    EXPECT_EQ(c.cache.read(kA + 8, 4), 0x11111111U);
    c.memory.words[kA + 8] = 0x22222222; // memory changes behind the cache
    EXPECT_EQ(c.cache.read(kA + 8, 4), 0x11111111U) << "a hit never reaches memory";
    // A narrower read at another offset of the line is a hit as well: it still gives a byte of the
    // old word, and the log keeps its single fill.
    EXPECT_EQ(c.cache.read(kA + 9, 1), 0x11U);
    EXPECT_EQ(c.memory.log, (std::vector<std::string>{"fill " + std::to_string(kA)}));
}

TEST(DataCache, AWriteMissFillsTheLineAndMemorySeesTheDataOnlyWhenTheLineIsEvicted)
{
    SmallCache c;
    c.memory.words[kA + 4] = 0xAAAAAAAA;
    // The line must be filled before the four bytes are merged, or the later write-back would put
    // wrong data over the neighbouring words.
    c.cache.write(kA, 4, 0x12345678);
    EXPECT_EQ(c.cache.read(kA + 4, 4), 0xAAAAAAAAU) << "the rest of the line came from memory";
    EXPECT_EQ(c.memory.word_at(kA), 0U) << "write-back: memory not written yet";
    EXPECT_TRUE(c.cache.holds_dirty(kA));

    c.cache.read(kB, 4);
    c.cache.read(kC, 4); // the set's two ways are full: kA, used least recently, goes
    EXPECT_FALSE(c.cache.holds(kA));
    EXPECT_EQ(c.memory.word_at(kA), 0x12345678U);
    // The victim goes back to memory before the new line is filled, as the way it occupies is
    // about to be reused.
    EXPECT_EQ(c.memory.log, (std::vector<std::string>{"fill " + std::to_string(kA), "fill " + std::to_string(kB),
                                                      "write back " + std::to_string(kA), "fill " + std::to_string(kC)}));
}

TEST(DataCache, EvictsTheLineUsedLeastRecentlyAndWritesBackOnlyDirtyLines)
{
    SmallCache c;
    c.cache.read(kA, 4);
    c.cache.read(kB, 4);
    // A hit renews the line's age. Without this read kA would be the oldest and would be the one
    // to go.
    c.cache.read(kA, 4); // kB is now the older
    c.cache.read(kC, 4);
    EXPECT_TRUE(c.cache.holds(kA));
    EXPECT_FALSE(c.cache.holds(kB));
    EXPECT_TRUE(c.cache.holds(kC));
    // rfind with position 0 matches only at the start of the string, so npos means the entry is
    // not a write-back.
    for (const std::string &entry : c.memory.log)
        EXPECT_EQ(entry.rfind("write back", 0), std::string::npos) << "a clean line leaves without a write";
    EXPECT_FALSE(c.cache.holds(kA - kLine)) << "other sets are untouched";
}

TEST(DataCache, AnAccessAcrossALineBoundaryUsesBothLines)
{
    SmallCache c;
    // Starts at 0x107C and ends at 0x1083: the low word falls in the last four bytes of the set 1
    // line, the high word in the first four of the next line, in set 2.
    c.cache.write(kA + kLine - 4, 8, 0x1122334455667788);
    EXPECT_EQ(c.cache.read(kA + kLine - 4, 4), 0x55667788U);
    EXPECT_EQ(c.cache.read(kA + kLine, 4), 0x11223344U);
    EXPECT_TRUE(c.cache.holds_dirty(kA));
    EXPECT_TRUE(c.cache.holds_dirty(kA + kLine));
}

// One operation and what it must do to a dirty line. Cleaning decides whether memory gets the
// data, invalidating whether the line goes. The core's own enumeration of the same name is always
// written with vboard:: in this file.
struct Maintenance {
    const char *name;
    LineOp op;
    bool by_address;
    bool memory_gets_the_data;
    bool line_stays;
};

void PrintTo(const Maintenance &m, std::ostream *os) { *os << m.name; }

class DataCacheMaintenance : public testing::TestWithParam<Maintenance> {};

// A dirty line (set 1, way 0) under each operation.
TEST_P(DataCacheMaintenance, CleansAndDropsTheLineItNames)
{
    const Maintenance &m = GetParam();
    SmallCache c;
    c.memory.words[kA] = 0x0BAD;
    c.cache.write(kA, 4, 0x600D);
    // An address anywhere inside the line names it; 12 bytes in serves as well as the line's
    // start.
    if (m.by_address)
        c.cache.by_address(m.op, kA + 12);
    else
        c.cache.by_set_way(m.op, set_way(1, 0));
    EXPECT_EQ(c.memory.word_at(kA), m.memory_gets_the_data ? 0x600DU : 0x0BADU);
    EXPECT_EQ(c.cache.holds(kA), m.line_stays);
    // Holds in all six cases, for the line is either cleaned in place or gone.
    EXPECT_FALSE(c.cache.holds_dirty(kA));
    // Where the line was dropped, this read fills it again and so shows what memory was left with.
    EXPECT_EQ(c.cache.read(kA, 4), m.memory_gets_the_data ? 0x600DU : 0x0BADU)
        << "an invalidate without clean loses what only the cache held";
}

// The name becomes part of the test's name, which may hold only letters, digits and underscores;
// hence DC_ISW and not a form with spaces.
INSTANTIATE_TEST_SUITE_P(Vboard, DataCacheMaintenance,
                         testing::Values(Maintenance{"DC_ISW", LineOp::Invalidate, false, false, false},
                                         Maintenance{"DC_CSW", LineOp::Clean, false, true, true},
                                         Maintenance{"DC_CISW", LineOp::CleanInvalidate, false, true, false},
                                         Maintenance{"DC_IVAC", LineOp::Invalidate, true, false, false},
                                         Maintenance{"DC_CVAC", LineOp::Clean, true, true, true},
                                         Maintenance{"DC_CIVAC", LineOp::CleanInvalidate, true, true, false}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(DataCache, SetWayOperationsActOnTheirLevelSetAndWayOnly)
{
    SmallCache c;
    c.cache.write(kA, 4, 1);            // set 1, way 0
    c.cache.write(kB, 4, 2);            // set 1, way 1
    c.cache.write(kA + kLine, 4, 3);    // set 2, way 0
    c.cache.by_set_way(LineOp::CleanInvalidate, set_way(1, 0, 0)); // level 1: not this cache
    // kB was the second line to enter the empty set, so it sits in way 1 and is the only line this
    // reaches.
    c.cache.by_set_way(LineOp::CleanInvalidate, set_way(1, 1));
    EXPECT_TRUE(c.cache.holds_dirty(kA));
    EXPECT_FALSE(c.cache.holds(kB));
    EXPECT_EQ(c.memory.word_at(kB), 2U);
    EXPECT_TRUE(c.cache.holds_dirty(kA + kLine));

    // A whole walk, as the firmware makes it before it turns the cache off for good.
    for (unsigned way = 0; way < 2; ++way)
        for (unsigned set = 0; set < 4; ++set)
            c.cache.by_set_way(LineOp::CleanInvalidate, set_way(set, way));
    // The walk covers all 4 * 2 = 8 lines. The two still dirty are written back, and the empty
    // ones need nothing.
    EXPECT_EQ(c.memory.word_at(kA), 1U);
    EXPECT_EQ(c.memory.word_at(kA + kLine), 3U);
    EXPECT_FALSE(c.cache.holds(kA));
    EXPECT_FALSE(c.cache.holds(kA + kLine));
}

TEST(DataCache, TheCoresDataCacheOperationsReachItsLastLevel)
{
    vboard::VirtualClock clock;
    vboard::RunControl control;
    vboard::Trace trace;
    vboard::Pacer pacer{clock};
    // The core cannot be built without a counter and a debug channel, so these two stand in and
    // always give the same answers.
    struct NoCount : vboard::CountSource {
        uint64_t count() const override { return 0; }
    } counter;
    struct NoDebugger : vboard::DebugChannel {
        bool tx_full() const override { return false; }
        bool rx_full() const override { return false; }
        void core_writes(uint8_t) override {}
        uint8_t core_reads() override { return 0; }
    } debugger;
    vboard::Cpu cpu{clock, control, trace, pacer, counter, debugger};
    RecordingMemory memory;
    cpu.data_cache().attach(memory);
    cpu.data_cache().write(0x800000040, 4, 7);
    // The address lies 4 bytes into the line at 0x800000040, which is cleaned and dropped. That
    // leaves set 1 empty for the next write.
    cpu.maintain(vboard::Maintenance::DcCivac, 0x800000044);
    EXPECT_EQ(memory.word_at(0x800000040), 7U);
    cpu.data_cache().write(0x800010040, 4, 8); // set 1 of 1024, way 0 (the set's only line)
    // With 16 ways the way number takes four bits, 31:28, unlike the small fixture's single bit
    // 31. The level field in bits 3:1 is 0 here.
    cpu.maintain(vboard::Maintenance::DcCisw, (0ULL << 28) | (1 * 64) | (0 << 1)); // level 1
    EXPECT_EQ(memory.word_at(0x800010040), 0U) << "the first level's operands leave the last level alone";
    // Same set and way with level field 1, which names level 2: now the line is written back.
    cpu.maintain(vboard::Maintenance::DcCisw, (0ULL << 28) | (1 * 64) | (1 << 1));
    EXPECT_EQ(memory.word_at(0x800010040), 8U);
}

} // namespace data_cache_test
