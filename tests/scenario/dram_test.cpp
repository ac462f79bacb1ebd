// The DRAM test on the virtual board: the whole console of the test for a healthy board
// and for each DDR fault, the verdict, the caches left off, and the same console from the
// image on the core model. With the data cache on (the region checks of a first run, pass
// A) a read-back that the cache still holds never reaches DDR: a fault shows only where a
// line was written back and filled again, as the 8 MiB sweeps do.
#include "image_run.h"
#include "scenario_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace dram_test {

using vboard::DdrFault;
using vboard::RunReport;
using vboard::Scenario;

constexpr uint64_t kBase = 0x800000000;
constexpr uint64_t kHigh = 0x800800000;

template <typename... Args>
std::string format(const char *fmt, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// The firmware's error lines (its %x prints upper-case digits).
std::string fill_error(int test, unsigned n, uint64_t address, uint32_t expected, uint32_t received)
{
    return format("\r\n\t\tTEST%d - ERROR #%u: Address = 0x%08llX, Data Expected was 0x%08X, Data Received was 0x%08X",
                  test, n, static_cast<unsigned long long>(address), expected, received);
}
std::string probe_error(unsigned n, uint64_t address, uint32_t received)
{
    return format("\r\n\t\tTEST2 - ERROR #%u:, Address = 0x%08llX, Data Expected was 0x00000000, Data Received was 0x%08X",
                  n, static_cast<unsigned long long>(address), received);
}
std::string noise_error(int message, unsigned n, uint64_t address, uint32_t expected, uint32_t received)
{
    return format("\r\n\t\tTEST3.%d - ERROR #%u: Address = 0x%08llX, Data Expected was 0x%08X, Data Received was 0x%08X",
                  message, n, static_cast<unsigned long long>(address), expected, received);
}
std::string inverse_error(unsigned n, uint64_t address, uint32_t expected, uint32_t received)
{
    return format("\r\n\t\t    TEST4 - ERROR #%u: Address = 0x%09llX\r\n\t\t\tExpected Data = 0x%08X\r\n\t\t\tReceived Data = 0x%08X",
                  n, static_cast<unsigned long long>(address), expected, received);
}

// What one pass prints, per test: its error lines.
using PassErrors = std::array<std::string, 5>;

std::string status(const std::string &errors)
{
    return std::string("\r\n\tTest Complete Status = ") + (errors.empty() ? "SUCCESS" : "FAILURE") + "\r\n";
}

std::string pattern_tests(const PassErrors &e)
{
    return "\r\n\tTEST0: Write all memory with 0x00000000 and verify\r\n\t\tWriting...\r\n\t\tReading..." + e[0] +
           status(e[0]) + "\r\n\tTEST1: Write all memory to 0xFFFFFFFF and check\r\n\t\tWriting...\r\n\t\tReading..." +
           e[1] + status(e[1]) +
           "\r\n\tTEST2: Testing for stuck together bank/row/col bits\r\n\t\tClearing memory to zeros..."
           "\r\n\t\tWriting and Reading..." +
           e[2] + status(e[2]) +
           "\r\n\tTEST3: Testing for maximum ba/row/col noise\r\n\t\tThis test performs 16 word writes and 16 word reads"
           "\r\n\t\tEach 64 bytes inverts the ba/row/col address\r\n\t\tInitializing Memory to 0xA5A5A5A5..."
           "\r\n\t\tWriting and Reading..." +
           e[3] + status(e[3]) + "\r\n\tTEST4: Testing for Inverse Data at Address\r\n\t\tWriting...\r\n\t\tReading..." +
           e[4] + status(e[4]);
}

struct Case {
    const char *name;
    std::vector<DdrFault> faults;
    const char *region0_checks; // 32-, 16- and 8-bit results for region 0
    const char *region1_checks; // ... and for region 1
    PassErrors pass_a;
    unsigned errors_a;
    PassErrors pass_b;
    unsigned errors_b;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// The test's whole console, from its first region line to its total line.
std::string dram_console(const Case &c)
{
    std::string out = "Testing memory region: axi_noc2_0_low_0\n\r\tMemory Controller: axi_noc_2\n\r\t\tBase Address: 0x0\n\r"
                      "\t\t\tSize: 2000000000 bytes \n\r";
    out += c.region0_checks;
    out += "Testing memory region: axi_noc2_0_low_1\n\r\tMemory Controller: axi_noc_2\n\r\t\tBase Address: 0x800000000\n\r"
           "\t\t\tSize: 4294967295 bytes \n\r";
    out += c.region1_checks;
    out += "\r\nTesting address range 0x800000000-0x800800000.";
    out += "\r\nPass A) ICache:  On, DCache:  On\r\n" + pattern_tests(c.pass_a) +
           format("\r\n\t\tNumber of errors = %u\r\n", c.errors_a);
    out += "\r\nPass B) ICache: Off, DCache: Off\r\n" + pattern_tests(c.pass_b) +
           format("\r\n\t\tNumber of errors = %u\r\n", c.errors_b);
    out += format("\r\nTotal number of errors for all iterations = %u\r\n\r\n", c.errors_a + c.errors_b);
    return out;
}

std::string dram_section(const std::string &console)
{
    const size_t start = console.find("Testing memory region: ");
    const size_t end = console.find("\n\rDRAM Test ");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(no DRAM test in the console)";
    return console.substr(start, end - start);
}

DdrFault stuck(uint64_t from, uint64_t to, unsigned bit, unsigned value)
{
    return DdrFault{DdrFault::Kind::StuckBit, from, to, bit, value, {}, 0};
}
DdrFault dead(uint64_t from, uint64_t to) { return DdrFault{DdrFault::Kind::Dead, from, to, 0, 0, {}, 0}; }
DdrFault shorted(unsigned m, unsigned n) { return DdrFault{DdrFault::Kind::ShortedAddressBits, 0, 0, 0, 0, {m, n}, 0}; }
DdrFault uncached(uint64_t address, uint32_t mask)
{
    return DdrFault{DdrFault::Kind::UncachedOnly, address, address, 0, 0, {}, mask};
}

constexpr const char *kRegionChecksPass = "\t\t32-bit test: PASSED!\n\r\t\t16-bit test: PASSED!\n\r\t\t 8-bit test: PASSED!\n\r";
constexpr const char *kRegionChecksFail = "\t\t32-bit test: FAILED!\n\r\t\t16-bit test: FAILED!\n\r\t\t 8-bit test: FAILED!\n\r";

// The top word dead: every test that reaches it says so, TEST2 at the end of each probe's
// round (the top word is the last probe).
PassErrors top_word_dead()
{
    PassErrors e;
    e[0] = fill_error(0, 1, kHigh, 0, 0xFFFFFFFF);
    e[1] = fill_error(1, 1, kHigh, 0xFFFFFFFF, 0);
    for (unsigned n = 1; n <= 22; ++n)
        e[2] += probe_error(n, kHigh, 0xFFFFFFFF);
    e[3] = noise_error(4, 1, kHigh, 0, 0xFFFFFFFF);
    e[4] = inverse_error(1, kHigh, 0xFF7FFFFF, 0x00800000);
    return e;
}

// Bit 0 stuck at 1 in the four words from 0x800000120 (no TEST2 probe among them): TEST0
// sees all four, TEST3 the two that should hold 0 (words 9 and 11 of iteration 4's low block).
PassErrors low_words_stuck_high()
{
    PassErrors e;
    for (unsigned i = 0; i < 4; ++i)
        e[0] += fill_error(0, i + 1, kBase + 0x120 + 4 * i, 0, 1);
    e[3] = noise_error(2, 1, kBase + 0x124, 0, 1) + noise_error(2, 2, kBase + 0x12C, 0, 1);
    return e;
}

// The sweeps only, as the cache leaves them: TEST2 and TEST3 read back from the cache.
PassErrors sweeps_only(PassErrors e)
{
    e[2].clear();
    e[3].clear();
    return e;
}

// Bit 0 stuck at 0 in the same four words and in the high block's first word: TEST1 and
// TEST4 see all five, TEST3 the ones that should hold all ones, the high block first.
PassErrors words_stuck_low()
{
    PassErrors e;
    const uint64_t words[] = {kBase + 0x120, kBase + 0x124, kBase + 0x128, kBase + 0x12C, 0x8007FFFC4};
    for (unsigned i = 0; i < 5; ++i) {
        e[1] += fill_error(1, i + 1, words[i], 0xFFFFFFFF, 0xFFFFFFFE);
        const uint32_t inverse = ~static_cast<uint32_t>(words[i]);
        e[4] += inverse_error(i + 1, words[i], inverse, inverse & ~1U);
    }
    e[3] = noise_error(3, 1, 0x8007FFFC4, 0xFFFFFFFF, 0xFFFFFFFE) + noise_error(1, 2, kBase + 0x120, 0xFFFFFFFF, 0xFFFFFFFE) +
           noise_error(1, 3, kBase + 0x128, 0xFFFFFFFF, 0xFFFFFFFE);
    return e;
}

// Address lines 4 and 23 shorted, with the cache on: TEST2's probes stay in the cache,
// each in a line of its own; TEST4's lines reach DDR as they are evicted, the top word's
// last, and its fill reads what the line of 0x800000010 left in the shared cell.
PassErrors lines_4_and_23_shorted_cached()
{
    PassErrors e;
    e[4] = inverse_error(1, kHigh, 0xFF7FFFFF, 0xFFFFFFEF);
    return e;
}

// Address lines 4 and 23 shorted: the probe with bit 4 and the top word are one cell.
PassErrors lines_4_and_23_shorted()
{
    PassErrors e;
    e[2] = probe_error(1, kHigh, 0xFFFFFFFF) + probe_error(2, kBase + 0x10, 0xFFFFFFFF);
    e[4] = inverse_error(1, kBase + 0x10, 0xFFFFFFEF, 0xFF7FFFFF);
    return e;
}

// Bit 0 of the word at 0x800000240 flips only while the data cache is off.
PassErrors uncached_word()
{
    PassErrors e;
    e[0] = fill_error(0, 1, kBase + 0x240, 0, 1);
    e[1] = fill_error(1, 1, kBase + 0x240, 0xFFFFFFFF, 0xFFFFFFFE);
    e[3] = noise_error(1, 1, kBase + 0x240, 0xFFFFFFFF, 0xFFFFFFFE);
    e[4] = inverse_error(1, kBase + 0x240, 0xFFFFFDBF, 0xFFFFFDBE);
    return e;
}

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"healthy", {}, kRegionChecksPass, kRegionChecksPass, {}, 0, {}, 0},
        {"top word dead", {dead(kHigh, kHigh)}, kRegionChecksPass, kRegionChecksPass, sweeps_only(top_word_dead()), 3,
         top_word_dead(), 26},
        // The region checks of a first run read back from the cache: they pass.
        {"bit stuck at 1", {stuck(kBase + 0x120, kBase + 0x12C, 0, 1)}, kRegionChecksPass, kRegionChecksPass,
         sweeps_only(low_words_stuck_high()), 4, low_words_stuck_high(), 6},
        {"bit stuck at 0",
         {stuck(kBase + 0x120, kBase + 0x12C, 0, 0), stuck(0x8007FFFC4, 0x8007FFFC4, 0, 0)},
         kRegionChecksPass,
         kRegionChecksPass, // the four words lie in the first 4 KiB of region 1, which the cache serves
         sweeps_only(words_stuck_low()),
         10,
         words_stuck_low(),
         13},
        {"shorted address lines", {shorted(4, 23)}, kRegionChecksPass, kRegionChecksPass, lines_4_and_23_shorted_cached(), 1,
         lines_4_and_23_shorted(), 3},
        {"uncached only", {uncached(kBase + 0x240, 1)}, kRegionChecksPass, kRegionChecksPass, {}, 0, uncached_word(), 4},
        {"region 0 checks served from the cache",
         {stuck(0x0, 0x0, 0, 0)},
         kRegionChecksPass,
         kRegionChecksPass,
         {},
         0,
         {},
         0},
    };
    return all;
}

Scenario dram_run(const Case &c)
{
    Scenario s;
    s.batches = {0x8};
    s.ddr.faults = c.faults;
    return s;
}

class Dram : public testing::TestWithParam<Case> {};

TEST_P(Dram, PrintsEveryRegionCheckAndPatternErrorAndFailsOnPatternErrorsOnly)
{
    const Case &c = GetParam();
    const RunReport r = run_scenario(dram_run(c));
    ASSERT_FALSE(r.stopped) << r.stopped->reason << " at " << r.stopped->where;
    EXPECT_EQ(dram_section(r.console), dram_console(c));
    const bool passed = c.errors_a + c.errors_b == 0;
    ASSERT_EQ(r.batches.at(0).tests.size(), 1U);
    EXPECT_EQ(r.batches[0].tests[0].result, passed ? "PASSED" : "FAILED");
    EXPECT_EQ(r.batches[0].result, passed ? 0x80000000U : 0x80000008U);
    EXPECT_EQ(r.devices.at("cpu"), (nlohmann::json{{"data_cache", "off"}, {"instruction_cache", "off"}}))
        << "the test leaves both caches off";
}

TEST_P(Dram, ImageOnTheCoreModelPrintsTheSameConsole)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const Case &c = GetParam();
    const RunReport r = run_scenario(on_image(dram_run(c)));
    ASSERT_FALSE(r.stopped) << r.stopped->reason << " at " << r.stopped->where;
    EXPECT_EQ(dram_section(r.console), dram_console(c));
    EXPECT_EQ(r.devices.at("cpu"), (nlohmann::json{{"data_cache", "off"}, {"instruction_cache", "off"}}));
}

// Each case's name ends its tests' names: "top word dead" gives .../top_word_dead.
INSTANTIATE_TEST_SUITE_P(Scenario, Dram, testing::ValuesIn(cases()), [](const testing::TestParamInfo<Case> &param) {
    std::string name = param.param.name;
    std::replace_if(name.begin(), name.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) == 0; }, '_');
    return name;
});

// Bit 0 of DDR's first word stuck at 0: a first run's quick checks of region 0 read back
// from the cache and pass; the DRAM test leaves the caches off, so a second run's checks
// read DDR and fail. Neither changes the verdict.
TEST(DramRegionChecks, PassServedFromTheCacheOnAFirstRunAndFailUncachedOnASecond)
{
    for (const bool image : {false, true}) {
        if (image && !firmware_image_built())
            continue;
        Scenario s;
        s.batches = {0x8, 0x8};
        s.ddr.faults = {stuck(0x0, 0x0, 0, 0)};
        const RunReport r = run_scenario(image ? on_image(s) : s);
        ASSERT_FALSE(r.stopped) << r.stopped->reason << " at " << r.stopped->where;
        const std::string region0 = "\t\t\tSize: 2000000000 bytes \n\r";
        const size_t first = r.console.find(region0);
        const size_t second = r.console.find(region0, first + 1);
        ASSERT_NE(second, std::string::npos) << (image ? "image" : "host");
        EXPECT_EQ(r.console.substr(first + region0.size(), std::strlen(kRegionChecksPass)), kRegionChecksPass);
        EXPECT_EQ(r.console.substr(second + region0.size(), std::strlen(kRegionChecksFail)), kRegionChecksFail);
        ASSERT_EQ(r.batches.size(), 2U);
        EXPECT_EQ(r.batches[0].result, 0x80000000U);
        EXPECT_EQ(r.batches[1].result, 0x80000000U);
    }
}

// A range that never answers stops the core at the first access, in TEST0's fill.
TEST(DramNoResponse, StopsTheRunAtTheFirstAccessSayingWhere)
{
    for (const bool image : {false, true}) {
        if (image && !firmware_image_built())
            continue;
        Scenario s;
        s.batches = {0x8};
        s.ddr.faults = {DdrFault{DdrFault::Kind::NoResponse, 0x800400000, 0x8004FFFFC, 0, 0, {}, 0}};
        const RunReport r = run_scenario(image ? on_image(s) : s);
        ASSERT_TRUE(r.stopped) << (image ? "image" : "host");
        EXPECT_EQ(r.stopped->reason, "data abort at 0x800400000");
        EXPECT_EQ(r.stopped->where, "32-bit write of 0x0 (DDR does not respond)");
        EXPECT_EQ(r.exit_status(), 3);
        const std::string tail = "\r\nPass A) ICache:  On, DCache:  On\r\n"
                                 "\r\n\tTEST0: Write all memory with 0x00000000 and verify\r\n\t\tWriting...";
        EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail) << (image ? "image" : "host");
        EXPECT_FALSE(r.batches.at(0).result);
    }
}

} // namespace dram_test
