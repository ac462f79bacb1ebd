// DDR model: sparse storage, each fault as the memory shows it, the core's data cache in
// front of it while a fault is set, and the scenario section's checks.
#include "core/bus.h"
#include "core/cpu.h"
#include "core/run_control.h"
#include "devices/ddr.h"
#include "input/scenario_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ddr_test {

using nlohmann::json;
using vboard::CoreStopped;
using vboard::Ddr;
using vboard::DdrConfig;
using vboard::DdrFault;

// Goes through the real scenario reader, so a fault in these tests meets the same checks as one in
// a scenario. The file label and the "ddr" path given here reappear in the messages expected at
// the end.
DdrConfig section(const std::string &text)
{
    return vboard::read_ddr_section(vboard::ScenarioReader("scenario f.json"), json::parse(text), "ddr");
}

// `cached`: the core's accesses go through its data cache (which only a fault engages);
// off, they show the memory's own behaviour.
struct Memory {
    // The text is the bare list of faults, wrapped here into a whole section. The callback reads
    // `cached` each time it is called, so a test may switch the cache on or off between two
    // accesses. It holds this object's address, so the fixture must stay where it was built.
    explicit Memory(const std::string &faults = "[]")
        : ddr(section(R"({"faults": )" + faults + "}"), cache, [this](uint64_t) { return cached; })
    {
    }
    bool cached = false;
    // Has the size and level of the core's last-level cache, 1024 sets of 16 ways, and is declared
    // before `ddr`, which is handed it on construction.
    vboard::DataCache cache{vboard::DataCache::Geometry::from_ccsidr(vboard::Cpu::kCcsidrL2), vboard::Cpu::kModelledCacheLevel};
    Ddr ddr;
};

// The DDR as the firmware reaches it: both regions on a bus, where healthy pages already
// stored are host bytes the bus reaches without the model.
struct OnBus : Memory {
    explicit OnBus(const std::string &faults = "[]") : Memory(faults)
    {
        // Each region is mapped at its own base, and its device then works with offsets from that
        // base.
        for (unsigned i = 0; i < Ddr::kRegions.size(); ++i)
            bus.map(Ddr::kRegions[i].base, Ddr::kRegions[i].size, ddr.region(i));
        // Comes after the mapping, when both regions are on the bus.
        bus.offer_direct_window();
    }
    vboard::VirtualClock clock;
    vboard::RunControl control;
    vboard::Trace trace;
    vboard::Pacer pacer{clock};
    // Last of the members, as it is built from the four above it.
    vboard::Bus bus{clock, control, trace, pacer};
};

TEST(Ddr, NeverWrittenMemoryReadsZeroAndTakesNoStorage)
{
    Memory m;
    // The first and last 8 bytes of the regions: 2 GiB from 0x0 and 6 GiB from 0x800000000.
    for (const uint64_t address : {0x0ULL, 0x7FFFFFF8ULL, 0x800000000ULL, 0x97FFFFFF8ULL})
        EXPECT_EQ(m.ddr.read(address, 8), 0U) << std::hex << address;
    EXPECT_EQ(m.ddr.allocated_bytes(), 0U);
    EXPECT_EQ(m.ddr.report(), (json{{"allocated_bytes", 0}, {"faulted_reads", 0}}));
}

TEST(Ddr, KeepsEveryWidthAtItsAddressInEitherRegion)
{
    Memory m;
    m.ddr.write(0x97FFFFFF8, 8, 0x1122334455667788);
    m.ddr.write(0x0, 1, 0xAB);
    m.ddr.write(0x2, 2, 0xCDEF);
    EXPECT_EQ(m.ddr.read(0x97FFFFFF8, 4), 0x55667788U);
    EXPECT_EQ(m.ddr.read(0x97FFFFFFC, 4), 0x11223344U);
    // Little-endian: 0xAB is byte 0, byte 1 was never written and reads 0, and 0xCDEF fills bytes
    // 2 and 3.
    EXPECT_EQ(m.ddr.read(0x0, 4), 0xCDEF00ABU);
    EXPECT_EQ(m.ddr.read(0x800000000, 4), 0U) << "the regions do not alias";
    // Storage comes in pages of 0x10000 bytes, 64 KiB. The read of 0x800000000 just above touched
    // a page that was never written and added none.
    EXPECT_EQ(m.ddr.allocated_bytes(), 2U * 0x10000) << "one page in each region";

    // The offset 0x17FFFFFFC plus the base 0x800000000 is 0x97FFFFFFC, the last word of the
    // region.
    m.ddr.region(1).write(0x17FFFFFFC, 4, 0xCAFEF00D);
    EXPECT_EQ(m.ddr.stored32(0x97FFFFFFC), 0xCAFEF00DU) << "the bus device of region 1 works at offsets";
}

// A case where `written` equals `read` states that the fault leaves this access alone; the
// expected count of faulted reads is taken from that comparison.
struct FaultCase {
    const char *name;
    const char *faults;
    bool cached;
    uint64_t address;      // written with `written`, then read
    uint32_t written;
    uint32_t read;
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

class DdrFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(DdrFaults, ChangeWhatAWordReadsBack)
{
    const FaultCase &c = GetParam();
    Memory m(c.faults);
    m.cached = c.cached;
    m.ddr.write(c.address, 4, c.written);
    EXPECT_EQ(m.ddr.read(c.address, 4), c.read);
    // One read was made, so the count is 1 if the fault changed its value and 0 otherwise.
    EXPECT_EQ(m.ddr.report()["faulted_reads"], c.read != c.written ? 1 : 0);
}

// Each access again once its page is stored: a fault acts on every access, the first
// and the later ones alike.
TEST_P(DdrFaults, ActOnEveryAccessOnTheBus)
{
    const FaultCase &c = GetParam();
    OnBus m(c.faults);
    m.cached = c.cached;
    // Clears the low 16 bits to find the page, then takes a word near its end: 0x8000000FC gives
    // 0x80000FFF0. It lies outside every faulty range used here.
    const uint64_t neighbour = (c.address & ~uint64_t{0xFFFF}) + 0xFFF0; // same page, no fault
    // The first pass stores the page. The later ones would miss the fault if the bus then reached
    // the whole page directly.
    for (int pass = 0; pass < 3; ++pass) {
        m.bus.write(neighbour, 4, 0x600D);
        m.bus.write(c.address, 4, c.written);
        EXPECT_EQ(m.bus.read(c.address, 4), c.read) << "pass " << pass;
        EXPECT_EQ(m.bus.read(neighbour, 4), 0x600DU);
    }
    EXPECT_EQ(m.ddr.report()["faulted_reads"], c.read != c.written ? 3 : 0);
}

// "to" is the address of the last faulty word and is included: this range is the five words from
// 0x10 to 0x20.
constexpr const char *kStuck = R"([{"kind": "stuck_bit", "from": "0x800000010", "to": "0x800000020", "bit": 4, "value": 0}])";
// Without "to" the fault covers a single word.
constexpr const char *kStuckHigh = R"([{"kind": "stuck_bit", "from": "0x800800000", "bit": 31, "value": 1}])";
// Flips bit 16 of what is read: 0x12345678 becomes 0x12355678.
constexpr const char *kUncached = R"([{"kind": "uncached_only", "address": "0x800000100", "xor": "0x00010000"}])";
// 64 words, 0x800000000 to 0x8000000FC, each reading as the complement of what it holds.
constexpr const char *kDead = R"([{"kind": "dead", "from": "0x800000000", "to": "0x8000000FC"}])";

// The cases sit on the edges of each range: first word, last word, and the words just outside. Bit
// 4 stuck at 0 masks 0x10, so 0xFFFFFFFF reads 0xFFFFFFEF, and 0x10 alone reads 0.
INSTANTIATE_TEST_SUITE_P(
    Vboard, DdrFaults,
    testing::Values(FaultCase{"stuck low, first word", kStuck, false, 0x800000010, 0xFFFFFFFF, 0xFFFFFFEF},
                    FaultCase{"stuck low, last word", kStuck, false, 0x800000020, 0x10, 0x0},
                    FaultCase{"stuck low, after the range", kStuck, false, 0x800000024, 0xFFFFFFFF, 0xFFFFFFFF},
                    FaultCase{"stuck low, before the range", kStuck, false, 0x80000000C, 0xFFFFFFFF, 0xFFFFFFFF},
                    FaultCase{"stuck high, one word", kStuckHigh, false, 0x800800000, 0x0, 0x80000000},
                    FaultCase{"stuck high, next word", kStuckHigh, false, 0x800800004, 0x0, 0x0},
                    FaultCase{"uncached only, through the cache", kUncached, true, 0x800000100, 0x12345678, 0x12345678},
                    FaultCase{"uncached only, cache off", kUncached, false, 0x800000100, 0x12345678, 0x12355678},
                    FaultCase{"uncached only, other word", kUncached, false, 0x800000104, 0x12345678, 0x12345678},
                    FaultCase{"dead, complement", kDead, false, 0x8000000FC, 0x0F0F1234, 0xF0F0EDCB},
                    FaultCase{"dead, past the range", kDead, false, 0x800000100, 0x0F0F1234, 0x0F0F1234}));

TEST(Ddr, DeadWordsNeverWrittenReadAllOnesAndPartWordReadsSeeTheFault)
{
    Memory m(kDead);
    // Memory never written holds 0, whose complement is all ones.
    EXPECT_EQ(m.ddr.read(0x800000040, 4), 0xFFFFFFFFU);
    m.ddr.write(0x8000000F8, 8, 0x00000000FFFFFFFF);
    // The low word holds 0xFFFFFFFF and reads 0; the high word holds 0 and reads 0xFFFFFFFF. The
    // fault is applied to each 32-bit word on its own.
    EXPECT_EQ(m.ddr.read(0x8000000F8, 8), 0xFFFFFFFF00000000U) << "both words of a 64-bit read";
    // The word at 0x8000000FC holds 0, so any byte of its complement is 0xFF.
    EXPECT_EQ(m.ddr.read(0x8000000FD, 1), 0xFFU);
    EXPECT_EQ(m.ddr.stored32(0x8000000FC), 0U) << "the cells hold what was written";
}

TEST(Ddr, HealthyStoredPagesOnTheBusShareTheModelsStorageAndCountAsProgress)
{
    OnBus m;
    // Taken as a baseline, so that only the accesses made below are counted.
    const uint64_t progress = m.pacer.progress();
    m.bus.write(0x800000000, 4, 0x11111111); // stores the page through the model
    m.bus.write(0x800000004, 4, 0x22222222);
    m.bus.write(0x80000FFF8, 8, 0x4444444433333333);
    m.bus.write(0x2, 2, 0xBEEF);
    EXPECT_EQ(m.bus.read(0x800000004, 2), 0x2222U);
    EXPECT_EQ(m.bus.read(0x80000FFFC, 4), 0x44444444U);
    // The two bytes at 0x2 are the upper half of the word at 0x0; the lower half was never
    // written.
    EXPECT_EQ(m.bus.read(0x0, 4), 0xBEEF0000U);
    EXPECT_EQ(m.ddr.stored32(0x800000004), 0x22222222U);
    EXPECT_EQ(m.ddr.stored32(0x80000FFF8), 0x33333333U);
    EXPECT_EQ(m.bus.read(0x800010000, 4), 0U) << "the next page, never stored";
    EXPECT_EQ(m.ddr.allocated_bytes(), 2U * 0x10000);
    // Four writes and four reads went over the bus, whether or not the model handled them. The
    // stored32 calls look into the model and do not count.
    EXPECT_EQ(m.pacer.progress(), progress + 8);
    EXPECT_EQ(m.pacer.last_access().address, 0x800010000U);
    EXPECT_EQ(m.clock.now(), 0U) << "memory costs no time";
}

TEST(Ddr, ATraceOnTheBusSeesEveryMemoryAccess)
{
    OnBus m;
    // Made before tracing starts, so the page is already stored and the bus could reach it
    // directly.
    m.bus.write(0x800000000, 4, 1);
    m.trace.keep(true);
    for (int i = 0; i < 3; ++i)
        m.bus.write(0x800000000, 4, m.bus.read(0x800000000, 4) + 1);
    // Three rounds of one read and one write. The word goes from 1 to 4, so the traced accesses
    // also had their effect.
    EXPECT_EQ(m.trace.entries().size(), 6U);
    EXPECT_EQ(m.ddr.stored32(0x800000000), 4U);
}

// The firmware compiled for the PC reaches memory as its accessors do: through the bus's
// direct window where it serves, else through the bus.
struct WindowedCore {
    vboard::Bus &bus;
    uint32_t read(uint64_t address)
    {
        // The last argument says whether the access is a write. A null answer means the window
        // does not serve this one, and the bus must take it.
        if (const uint8_t *at = bus.direct_window().serve(address, 4, false)) {
            uint32_t value;
            // Copied with memcpy because the window hands out plain bytes, which must not be read
            // through a pointer of another type.
            std::memcpy(&value, at, 4);
            return value;
        }
        return static_cast<uint32_t>(bus.read(address, 4));
    }
    void write(uint64_t address, uint32_t value)
    {
        // Asks for a writable place; a page may be open to reads and still refuse this, so each
        // access asks anew.
        if (uint8_t *at = bus.direct_window().serve(address, 4, true))
            std::memcpy(at, &value, 4);
        else
            bus.write(address, 4, value);
    }
};

// Sweeps twice the cache's size around a stuck bit, cached and not, and against the same
// accesses made through a traced bus (which opens no window): the same values read, the
// same memory left behind, the same progress counted.
TEST(Ddr, TheDirectWindowServesWhatTheBusWould)
{
    for (const bool cached : {false, true}) {
        OnBus windowed(kStuck);
        OnBus traced(kStuck);
        // Switched on before the first access, so this run goes over the bus throughout.
        traced.trace.keep(true);
        windowed.cached = traced.cached = cached;
        std::vector<uint32_t> read_windowed;
        std::vector<uint32_t> read_traced;
        const auto sweep = [](OnBus &m, std::vector<uint32_t> &seen) {
            WindowedCore core{m.bus};
            for (uint32_t pass = 0; pass < 2; ++pass) {
                // 0x200000 bytes is 2 MiB against a cache of 1 MiB. Steps of 32 visit each 64-byte
                // line twice: the first visit starts with a read of a line not yet written in this
                // pass, the second finds it already written.
                for (uint64_t a = 0x800000000; a < 0x800200000; a += 32) {
                    seen.push_back(core.read(a + 8)); // a clean line first, then written
                    core.write(a, static_cast<uint32_t>(a) ^ pass);
                    core.write(a + 4, ~static_cast<uint32_t>(a));
                }
                // The first lines have been pushed out by the time the sweep ends, so with the
                // cache on these reads fill them again from memory.
                for (uint64_t a = 0x800000000; a < 0x800200000; a += 32) {
                    seen.push_back(core.read(a));
                    seen.push_back(core.read(a + 4));
                }
            }
            // Has to come before progress and reports are compared: what the window served never
            // passed through the bus's read or write.
            m.bus.settle_direct_accesses();
        };
        sweep(windowed, read_windowed);
        sweep(traced, read_traced);
        // Without this check the test could pass with both runs taking the same path.
        EXPECT_TRUE(windowed.bus.direct_window().size != 0) << "the window served";
        EXPECT_EQ(read_windowed, read_traced) << (cached ? "cached" : "uncached");
        // Both ends of the stuck range, a word at the end of the first MiB, and one from the last
        // step of the sweep.
        for (const uint64_t a : {0x800000010ULL, 0x800000020ULL, 0x8000FFFE4ULL, 0x8001FFFE0ULL})
            EXPECT_EQ(windowed.ddr.stored32(a), traced.ddr.stored32(a)) << std::hex << a;
        EXPECT_EQ(windowed.pacer.progress(), traced.pacer.progress());
        EXPECT_EQ(windowed.ddr.report(), traced.ddr.report());
    }
}

TEST(Ddr, ShortedAddressLinesReachTheAddressWithBothSet)
{
    Memory m(R"([{"kind": "shorted_address_bits", "bits": [3, 20]}])");
    // The shorted lines are the bits 0x8 and 0x100000. With either one set the access goes to the
    // address with both: 0x800000008 becomes 0x800100008.
    m.ddr.write(0x800000008, 4, 0xAAAA0001); // bit 3 only
    EXPECT_EQ(m.ddr.stored32(0x800100008), 0xAAAA0001U);
    EXPECT_EQ(m.ddr.read(0x800100000, 4), 0xAAAA0001U) << "bit 20 only reaches the same word";
    EXPECT_EQ(m.ddr.read(0x800000008, 4), 0xAAAA0001U);
    EXPECT_EQ(m.ddr.read(0x800000000, 4), 0U) << "neither bit: a word of its own";
    // stored32 looks at the cells without the fault, and nothing was ever stored at the address
    // the core used.
    EXPECT_EQ(m.ddr.stored32(0x800000008), 0U);

    OnBus b(R"([{"kind": "shorted_address_bits", "bits": [3, 20]}])");
    b.bus.write(0x800000000, 4, 0); // the page of the word written below is stored
    for (uint32_t pass = 0; pass < 3; ++pass) {
        // A new value each pass, so an answer left over from an earlier one would show.
        b.bus.write(0x800000008, 4, pass);
        EXPECT_EQ(b.bus.read(0x800100008, 4), pass) << "pass " << pass << " on the bus";
        EXPECT_EQ(b.bus.read(0x800000000, 4), 0U);
    }
}

TEST(Ddr, NoResponseStopsTheCoreNamingTheAccess)
{
    Memory m(R"([{"kind": "no_response", "from": "0x800400000", "to": "0x8004FFFFC"}])");
    // The word just below the range is still taken without a stop.
    m.ddr.write(0x8003FFFFC, 4, 1);
    try {
        m.ddr.read(0x800400010, 4);
        FAIL() << "read answered";
    } catch (const CoreStopped &stopped) {
        EXPECT_EQ(stopped.reason, "data abort at 0x800400010");
        EXPECT_EQ(stopped.where, "32-bit read (DDR does not respond)");
    }
    try {
        // The 8 bytes cover the last two words of the range. The stop names the width and value of
        // the whole access, not of one word.
        m.ddr.write(0x8004FFFF8, 8, 0x5);
        FAIL() << "write taken";
    } catch (const CoreStopped &stopped) {
        EXPECT_EQ(stopped.reason, "data abort at 0x8004FFFF8");
        EXPECT_EQ(stopped.where, "64-bit write of 0x5 (DDR does not respond)");
    }

    OnBus b(R"([{"kind": "no_response", "from": "0x800400010", "to": "0x800400010"}])");
    // A neighbour in the same page is healthy, so the page gets stored although one of its words
    // does not answer.
    b.bus.write(0x800400000, 4, 1); // the page is stored
    EXPECT_THROW(b.bus.read(0x800400010, 4), CoreStopped);
    EXPECT_EQ(b.bus.read(0x800400000, 4), 1U);
    EXPECT_THROW(b.bus.read(0x800400010, 4), CoreStopped) << "again, once the page was read";
}

// The cache line holding a stuck word: written, read back from the cache, then pushed out
// by 16 other lines of its set (64 KiB apart) and read again from memory.
TEST(Ddr, ACacheHidesAFaultFromReadsItServesAndNotFromALineFilledAgain)
{
    Memory m(kStuck);
    m.cached = true;
    m.ddr.write(0x800000010, 4, 0xFFFFFFFF);
    EXPECT_EQ(m.ddr.read(0x800000010, 4), 0xFFFFFFFFU) << "served from the line written";
    EXPECT_EQ(m.ddr.stored32(0x800000010), 0U) << "write-back: memory not written yet";
    // 64 KiB is 1024 sets * 64 bytes, so each address falls in the same set. Sixteen more lines
    // fill all 16 ways, and the written line, by then the oldest, has to go.
    for (uint64_t other = 1; other <= 16; ++other)
        m.ddr.read(0x800000010 + other * 0x10000, 4);
    EXPECT_EQ(m.ddr.stored32(0x800000010), 0xFFFFFFFFU) << "the eviction wrote the line back";
    EXPECT_EQ(m.ddr.read(0x800000010, 4), 0xFFFFFFEFU) << "the fill reads the stuck bit";
    m.cached = false;
    // Only the stuck bit is set in this value, so the word reads 0.
    m.ddr.write(0x800000020, 4, 0x10);
    EXPECT_EQ(m.ddr.read(0x800000020, 4), 0U) << "uncached accesses bypass the cache";
}

// A cleaned line reaches memory through the shorted lines, word by word.
TEST(Ddr, WriteBacksGoWhereTheShortedLinesSendEachWord)
{
    Memory m(R"([{"kind": "shorted_address_bits", "bits": [3, 20]}])");
    m.cached = true;
    m.ddr.write(0x800000008, 4, 0xAAAA0001);
    // Both words share one cache line, because the cache files them under the addresses the core
    // used. The short has no effect until the line moves to or from memory.
    m.ddr.write(0x800000000, 4, 0xBBBB0002);
    EXPECT_EQ(m.ddr.stored32(0x800100008), 0U);
    m.cache.by_address(vboard::DataCache::LineOp::CleanInvalidate, 0x800000000);
    // One line splits on its way out: the word at offset 8 has bit 3 set and goes to 0x800100008,
    // while the word at offset 0 stays at its own address.
    EXPECT_EQ(m.ddr.stored32(0x800100008), 0xAAAA0001U);
    EXPECT_EQ(m.ddr.stored32(0x800000000), 0xBBBB0002U);
    // This line is not in the cache, so it is filled through the short, word by word: offset 0
    // with bit 20 set is read from 0x800100008.
    EXPECT_EQ(m.ddr.read(0x800100000, 4), 0xAAAA0001U) << "bit 20 alone reaches the same word";
}

TEST(Ddr, HealthyMemoryLeavesTheCacheOut)
{
    Memory healthy;
    healthy.cached = true;
    healthy.ddr.write(0x800000000, 4, 5);
    // The model attaches itself to the cache only when a fault is configured. Here the write goes
    // straight to storage even though `cached` is on.
    EXPECT_FALSE(healthy.cache.attached());
    EXPECT_EQ(healthy.ddr.stored32(0x800000000), 5U);
    EXPECT_TRUE(Memory(kDead).cache.attached());
}

// A section that must be refused, with the complete message expected.
struct BadSection {
    const char *json;
    const char *message;
};

void PrintTo(const BadSection &c, std::ostream *os) { *os << c.json; }

class DdrSection : public testing::TestWithParam<BadSection> {};

TEST_P(DdrSection, IsRefusedNamingTheKey)
{
    try {
        // Returns normally only if the section was accepted, which the next line reports. An
        // exception of another type is not caught here and fails the test as well.
        section(GetParam().json);
        FAIL() << "accepted";
    } catch (const vboard::UsageError &error) {
        // Compares the whole text, so a change of wording in the reader has to be made in the
        // cases below too.
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vboard, DdrSection,
    testing::Values(
        BadSection{R"({"fault": []})", "scenario f.json: unknown key 'ddr.fault'"},
        BadSection{R"({"faults": {}})", "scenario f.json: 'ddr.faults' must be a list of fault objects"},
        BadSection{R"({"faults": [{"from": 0}]})",
                   "scenario f.json: 'ddr.faults[0]' needs a \"kind\": stuck_bit, shorted_address_bits, uncached_only, dead or no_response"},
        BadSection{R"({"faults": [{"kind": "flaky"}]})",
                   "scenario f.json: 'ddr.faults[0].kind' must be stuck_bit, shorted_address_bits, uncached_only, dead or no_response"},
        BadSection{R"({"faults": [{"kind": "dead", "from": "0x80000000"}]})",
                   "scenario f.json: 'ddr.faults[0].from' must be the address of a 32-bit word in DDR (0x0 to 0x7FFFFFFC or 0x800000000 to 0x97FFFFFFC)"},
        BadSection{R"({"faults": [{"kind": "dead", "from": "0x800000002"}]})",
                   "scenario f.json: 'ddr.faults[0].from' must be the address of a 32-bit word in DDR (0x0 to 0x7FFFFFFC or 0x800000000 to 0x97FFFFFFC)"},
        BadSection{R"({"faults": [{"kind": "dead", "from": "0x7FFFFFFC", "to": "0x800000000"}]})",
                   "scenario f.json: 'ddr.faults[0].to' must not lie below \"from\" and must be in the same DDR region"},
        BadSection{R"({"faults": [{"kind": "no_response", "from": 16, "to": 8}]})",
                   "scenario f.json: 'ddr.faults[0].to' must not lie below \"from\" and must be in the same DDR region"},
        BadSection{R"({"faults": [{"kind": "no_response", "to": 8}]})",
                   "scenario f.json: 'ddr.faults[0]' needs \"from\" for kind no_response"},
        BadSection{R"({"faults": [{"kind": "stuck_bit", "from": 0, "value": 1}]})",
                   "scenario f.json: 'ddr.faults[0]' needs \"bit\" for kind stuck_bit"},
        BadSection{R"({"faults": [{"kind": "stuck_bit", "from": 0, "bit": 32, "value": 1}]})",
                   "scenario f.json: 'ddr.faults[0].bit' must be a whole number from 0 to 31"},
        BadSection{R"({"faults": [{"kind": "stuck_bit", "from": 0, "bit": 3, "value": 2}]})",
                   "scenario f.json: 'ddr.faults[0].value' must be a whole number from 0 to 1"},
        BadSection{R"({"faults": [{"kind": "stuck_bit", "from": 0, "bit": 3, "value": 1, "xor": 1}]})",
                   "scenario f.json: unknown key 'ddr.faults[0].xor'"},
        BadSection{R"({"faults": [{"kind": "shorted_address_bits", "bits": [3]}]})",
                   "scenario f.json: 'ddr.faults[0].bits' must be two different address lines from 2 to 30"},
        BadSection{R"({"faults": [{"kind": "shorted_address_bits", "bits": [5, 5]}]})",
                   "scenario f.json: 'ddr.faults[0].bits' must be two different address lines from 2 to 30"},
        BadSection{R"({"faults": [{"kind": "shorted_address_bits", "bits": [1, 5]}]})",
                   "scenario f.json: 'ddr.faults[0].bits' must be two different address lines from 2 to 30"},
        BadSection{R"({"faults": [{"kind": "shorted_address_bits", "bits": [5, 31]}]})",
                   "scenario f.json: 'ddr.faults[0].bits' must be two different address lines from 2 to 30"},
        BadSection{R"({"faults": [{"kind": "uncached_only", "address": 64}]})",
                   "scenario f.json: 'ddr.faults[0]' needs \"xor\" for kind uncached_only"},
        BadSection{R"({"faults": [{"kind": "uncached_only", "address": 64, "xor": 0}]})",
                   "scenario f.json: 'ddr.faults[0].xor' must not be 0: the word would read right"},
        BadSection{R"({"faults": [{"kind": "dead", "from": 0}, {"kind": "dead", "from": 0, "bit": 1}]})",
                   "scenario f.json: unknown key 'ddr.faults[1].bit'"}));

} // namespace ddr_test
