// The firmware image on the instruction-level core model: the same console and results as
// the firmware compiled into the virtual board, and the boot, vectors and runtime start
// observed by running them.
#include "device_scenarios.h"
#include "image_run.h"
#include "scenario_run.h"

#include "iss/a64_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace image_test {

using vboard::Board;
using vboard::RunReport;
using vboard::Scenario;
using vboard::SysReg;
using vboard::TraceEntry;

// ---- the image gives what the host build gives ------------------------------------------

Scenario with(std::vector<uint32_t> batches, std::function<void(Scenario &)> change = {})
{
    // Fields not set here keep Scenario's defaults. The change runs last, so it can also replace
    // the batches; an empty function tests false and is skipped, since calling one throws.
    Scenario s;
    s.batches = std::move(batches);
    if (change)
        change(s);
    return s;
}

// The scenarios below pick clocks by their place in this list, so reordering it changes which
// clock is stopped or set to full scale.
const char *const kClockNames[] = {"CLK95211_OUT0_SYSCLK2", "CLK95211_OUT1_SYSCLK1", "CLK95211_OUT2_SYSCLK0",
                                   "CLK95211_OUT9_B206_REFCLK0", "CLK95314_OUT2_B206_REFCLK1"};

// The default scenario and those of the executive's and the clock test's scenario tests.
std::vector<NamedScenario> foundation_scenarios()
{
    std::vector<uint32_t> late_clock(1000, 0);
    late_clock.push_back(4194304);
    return {
        {"default", Scenario{}},
        {"three_letter_name", with({0x1}, [](Scenario &s) { s.board_name = "ABC"; })},
        {"four_letter_name_words", with({0x1}, [](Scenario &s) { s.sc.words = std::vector<uint32_t>{0x34333231, 0}; })},
        {"zero_byte_mid_word", with({0x1}, [](Scenario &s) { s.sc.words = std::vector<uint32_t>{0x5A004241}; })},
        {"twenty_characters", with({0x1}, [](Scenario &s) {
             s.sc.words = std::vector<uint32_t>{0x44434241, 0x48474645, 0x4C4B4A49, 0x504F4E4D, 0x54535251, 0};
         })},
        {"empty_name", with({0x1}, [](Scenario &s) { s.sc.words = std::vector<uint32_t>{0}; })},
        {"silent_sc", with({0x1}, [](Scenario &s) { s.sc.silent = true; })},
        {"name_never_ends", with({0x1}, [](Scenario &s) { s.sc.words = std::vector<uint32_t>{0x44434241, 0x48474645}; })},
        {"clocks_and_dip_switches", with({0x101})},
        {"unknown_request_bit", with({0x200})},
        {"three_batches", with({0x1, 0x100, 0x1})},
        {"clocks_just_above_320MHz", with({0x1}, [](Scenario &s) {
             for (const char *name : kClockNames)
                 s.clock_counts[name] = {3355444};
         })},
        {"stopped_clock", with({0x1}, [](Scenario &s) { s.clock_counts[kClockNames[2]] = {0}; })},
        {"full_scale_and_stopped_clocks", with({0x1}, [](Scenario &s) {
             s.clock_counts[kClockNames[0]] = {0xFFFFFF};
             s.clock_counts[kClockNames[4]] = {0};
         })},
        {"readings_kept_between_runs", with({0x1, 0x1}, [late_clock](Scenario &s) {
             s.clock_counts[kClockNames[0]] = {3355444, 0};
             s.clock_counts[kClockNames[4]] = late_clock;
         })},
    };
}

class ImageMatchesHost : public testing::TestWithParam<NamedScenario> {};

TEST_P(ImageMatchesHost, SameConsoleResultsAndVirtualTime)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const RunReport host = run_scenario(GetParam().scenario);
    const RunReport image = run_scenario(on_image(GetParam().scenario));
    // The message reads through stopped, which holds something only after a stop. The streamed
    // part is evaluated only when the assertion fails, so a normal run does not touch it.
    ASSERT_FALSE(image.stopped) << image.stopped->reason << " in " << image.stopped->where;
    EXPECT_FALSE(host.stopped);
    EXPECT_EQ(image.console, host.console);
    // An image run keeps healthy DDR in the core model's own memory, so only the DDR model's
    // storage differs; every device's state must match.
    auto devices_but_ddr_storage = [](nlohmann::json devices) {
        // devices is a copy, so the report keeps its own. The key is tested first because
        // operator[] would add a null entry for an absent key, and erasing a key from null throws.
        if (devices.contains("ddr"))
            devices["ddr"].erase("allocated_bytes");
        return devices;
    };
    EXPECT_EQ(devices_but_ddr_storage(image.devices), devices_but_ddr_storage(host.devices));
    // One time model for both. The image's boot code alone reads its boot-status word
    // twice, 200 ns of device accesses before main; the next wait absorbs them or not.
    const double boot_s = 2 * 100e-9 + 0.5 / vboard::kCounterHz;
    EXPECT_NEAR(image.virtual_s, host.virtual_s, boot_s);
    // Asserted, not just expected: the loop indexes both lists by the host's length, and a shorter
    // image list would be read past its end. The test lists inside need the same check.
    ASSERT_EQ(image.batches.size(), host.batches.size());
    for (size_t b = 0; b < host.batches.size(); ++b) {
        EXPECT_EQ(image.batches[b].request, host.batches[b].request) << "batch " << b;
        EXPECT_EQ(image.batches[b].result, host.batches[b].result) << "batch " << b;
        ASSERT_EQ(image.batches[b].tests.size(), host.batches[b].tests.size()) << "batch " << b;
        for (size_t t = 0; t < host.batches[b].tests.size(); ++t) {
            EXPECT_EQ(image.batches[b].tests[t].name, host.batches[b].tests[t].name);
            EXPECT_EQ(image.batches[b].tests[t].result, host.batches[b].tests[t].result);
            EXPECT_NEAR(image.batches[b].tests[t].virtual_s, host.batches[b].tests[t].virtual_s, boot_s);
        }
    }
}

// The scenario's name becomes part of the test name, so it must be unique in its list and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Image, ImageMatchesHost, testing::ValuesIn(foundation_scenarios()),
                         [](const auto &param) { return std::string(param.param.name); });

// The RTC, interrupt controller and PL UART runs, healthy and with each fault.
INSTANTIATE_TEST_SUITE_P(ImageDevices, ImageMatchesHost, testing::ValuesIn(device_scenarios()),
                         [](const auto &param) { return std::string(param.param.name); });

// ---- boot and runtime start ------------------------------------------------------------------

uint64_t read64(Board &board, uint64_t address)
{
    // The bytes are copied, not cast, because a byte buffer promises no alignment for a 64-bit
    // read. The core's data is little-endian, so the result is right on a little-endian host.
    const std::vector<uint8_t> bytes = board.image_runner().read_memory(address, 8);
    uint64_t value;
    std::memcpy(&value, bytes.data(), 8);
    return value;
}

Scenario short_batch() { return with({0x1}); }

// Here main is watched, not stopped at, so the run ends where the boot code leaves it, and an
// empty reached() list shows that main was not entered.
TEST(ImageBoot, CoreStartedAtEl1NeverReachesMainAndPrintsNothing)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    Scenario s = short_batch();
    s.cpu.el = 1;
    run_image_and_inspect(
        s, [](Board &board) { board.image_runner().watch(board.image_runner().symbol("main")); },
        [](Board &board, const RunReport &r) {
            ASSERT_TRUE(r.stopped);
            EXPECT_EQ(r.stopped->where, "error");
            EXPECT_TRUE(r.console.empty());
            EXPECT_TRUE(board.image_runner().reached().empty()) << "main was reached";
            EXPECT_TRUE(board.trace().entries().empty()) << "the core touched the bus";
            EXPECT_EQ(board.cpu().peek(SysReg::vbar_el3), 0U) << "nothing of EL3 is set up";
        });
}

// Stopping at main ends the run without a reported stop, so the registers and the trace show what
// was set up before main could change it. The closing true is passed by the two tests here that
// look for maintenance or system register entries in the trace.
TEST(ImageBoot, SetsUpEl3AndCleansTheCachesBeforeMain)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    run_image_and_inspect(
        short_batch(), [](Board &board) { board.image_runner().stop_at(board.image_runner().symbol("main")); },
        [](Board &board, const RunReport &r) {
            ASSERT_FALSE(r.stopped) << r.stopped->reason;
            vboard::Cpu &cpu = board.cpu();
            const vboard::iss::ImageRunner &image = board.image_runner();
            const uint64_t sctlr = cpu.peek(SysReg::sctlr_el3);
            // The mask picks bits 0 to 3 and 12, so a failure here points at those five switches
            // before the whole value is compared: 0x30C5183D & 0x100F is 0x100D, with bit 1 clear.
            EXPECT_EQ(sctlr & 0x100F, 0x100DU) << "M, C, SA and I set, A clear";
            EXPECT_EQ(sctlr, 0x30C5183DU) << "the rest: RES1 bits set, WXN and EE clear";
            // The vector base needs 2 KiB alignment, since the register's low 11 bits are not part
            // of the address; 0xBBF00000 has them clear.
            EXPECT_EQ(cpu.peek(SysReg::vbar_el3), image.symbol("_vector_table"));
            EXPECT_EQ(image.symbol("_vector_table"), 0xBBF00000U);
            EXPECT_EQ(cpu.peek(SysReg::scr_el3), 0xC3EU);
            // Bit 10 makes floating-point instructions trap. It is still set at main; the vectors
            // test below finds it cleared after the first trap.
            EXPECT_EQ(cpu.peek(SysReg::cptr_el3), 0x400U) << "floating point still trapped";
            EXPECT_EQ(cpu.peek(SysReg::cntfrq_el0), 99999001U);
            EXPECT_EQ(cpu.peek(SysReg::ttbr0_el3), image.symbol("MMUTableL0"));
            EXPECT_EQ(cpu.peek(SysReg::tcr_el3), 0x80833016U);
            // Attribute 1 (DDR) is write-back cacheable, attribute 0 (OCM) is not.
            EXPECT_EQ(cpu.peek(SysReg::mair_el3), 0x000000BB0400FF44U);

            // TLBs and instruction cache, then every set and way of the data and unified
            // levels up to the level of coherency (L1 data: 256 sets x 2 ways, L2: 1024 x
            // 16), top set and way first.
            std::vector<std::pair<std::string, uint64_t>> ops;
            for (const TraceEntry &e : board.trace().entries()) {
                if (e.kind == TraceEntry::Kind::Maintenance)
                    ops.emplace_back(e.what, e.value);
            }
            std::vector<std::pair<std::string, uint64_t>> expected = {{"TLBI ALLE3", 0}, {"IC IALLU", 0}};
            // The way number sits in the top bits of the operand, so its shift is 32 less the bits
            // it needs: 1 bit for 2 ways gives 31, 4 bits for 16 ways give 28.
            const struct {
                uint64_t level, sets, ways, way_shift;
            } levels[] = {{0, 256, 2, 31}, {1, 1024, 16, 28}};
            for (const auto &l : levels) {
                for (uint64_t set = l.sets; set-- > 0;) {
                    // The set goes above a 6-bit line offset (64-byte lines) and the level starts
                    // at bit 1. The first L1 operand is way 1, set 255: 0x80000000 | 0x3FC0 =
                    // 0x80003FC0. The first L2 operand is way 15, set 1023: 0xF0000000 | 0xFFC0 |
                    // 2 = 0xF000FFC2.
                    for (uint64_t way = l.ways; way-- > 0;)
                        expected.emplace_back("DC CISW", (way << l.way_shift) | (set << 6) | (l.level << 1));
                }
            }
            // The two invalidations, 256 * 2 operations for L1 and 1024 * 16 for L2 make 16898 in
            // all.
            ASSERT_EQ(ops.size(), expected.size());
            EXPECT_TRUE(ops == expected);
        },
        true);
}

// What the data cache may hold, as the live tables map it: both DDR regions are write-back,
// OCM is normal non-cacheable and the device regions are device memory.
TEST(ImageBoot, TheTablesLeaveOnlyDdrCacheable)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    run_image_and_inspect(
        short_batch(),
        [](Board &board) {
            // Asked before the core starts, while no translation is on; the same address must be
            // write-back once main is reached.
            EXPECT_FALSE(board.image_runner().maps_write_back(0x800000000)) << "the MMU is off at reset";
            board.image_runner().stop_at(board.image_runner().symbol("main"));
        },
        [](Board &board, const RunReport &r) {
            ASSERT_FALSE(r.stopped) << r.stopped->reason;
            const vboard::iss::ImageRunner &image = board.image_runner();
            // The first and the last word of each region, so a mapping that ends too early shows
            // up. 0x7FFFFFFC is followed directly by 0x80000000, which the next loop expects not
            // to be cacheable.
            for (const uint64_t ddr : {0x0ULL, 0x7FFFFFFCULL, 0x800000000ULL, 0x97FFFFFFCULL})
                EXPECT_TRUE(image.maps_write_back(ddr)) << std::hex << ddr;
            // 0xB8000000 has no valid table entry, as the abort cases below show, so the query
            // must answer false for an unmapped address as well as for other memory types.
            for (const uint64_t other : {0xBBF00000ULL, 0xF1920000ULL, 0x80000000ULL, 0xB8000000ULL})
                EXPECT_FALSE(image.maps_write_back(other)) << std::hex << other;
            EXPECT_TRUE(image.maps_write_back(0x800000040)) << "after a miss elsewhere, the same block again";
        });
}

// Bit 0 alone decides: 0xFFFFFFFE has the other 31 bits set and the data is still cleared, while
// 0x1 and 0x80000001 both keep it.
struct BootStatusCase {
    uint32_t word;
    bool cleared;
};

void PrintTo(const BootStatusCase &c, std::ostream *os) { *os << "boot status word " << c.word; }

class ImageZeroData : public testing::TestWithParam<BootStatusCase> {};

// This must not be zero, or a cleared byte would look the same as an untouched one.
constexpr uint8_t kPattern = 0xA5;

// The zero-initialised data as the core finds it (a pattern), and at main.
TEST_P(ImageZeroData, IsClearedUnlessTheBootStatusBitIsSet)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    run_image_and_inspect(
        short_batch(),
        [](Board &board) {
            vboard::iss::ImageRunner &image = board.image_runner();
            board.boot_status().set(0, GetParam().word);
            const uint64_t start = image.symbol("__sbss_start"), end = image.symbol("__bss_end__");
            // One stretch covers both ranges checked later and whatever lies between them. It
            // needs __sbss_start to come before __bss_end__, or the unsigned length would wrap.
            // The write comes before the core runs, so the runtime start finds the pattern.
            image.write_memory(start, std::vector<uint8_t>(end - start, kPattern));
            image.stop_at(image.symbol("main"));
        },
        [](Board &board, const RunReport &r) {
            ASSERT_FALSE(r.stopped) << r.stopped->reason;
            vboard::iss::ImageRunner &image = board.image_runner();
            // xtimerinit fills the timer's slots before main; every other byte is as the
            // runtime start left it.
            const uint64_t timer = image.symbol("TimerInst");
            // The 64 bytes from TimerInst are skipped by address, so the check does not depend on
            // which of the two ranges holds them.
            const uint64_t timer_end = timer + 64;
            const std::pair<const char *, const char *> ranges[] = {{"__sbss_start", "__sbss_end"},
                                                                    {"__bss_start__", "__bss_end__"}};
            for (const auto &[start_symbol, end_symbol] : ranges) {
                const uint64_t start = image.symbol(start_symbol), end = image.symbol(end_symbol);
                const std::vector<uint8_t> bytes = image.read_memory(start, end - start);
                size_t mismatches = 0;
                for (uint64_t a = start; a < end; ++a) {
                    if (a >= timer && a < timer_end)
                        continue;
                    // Each wrong byte adds one to the count, so a range gives a single failure
                    // with its number of wrong bytes.
                    mismatches += bytes[a - start] != (GetParam().cleared ? 0 : kPattern);
                }
                EXPECT_EQ(mismatches, 0U) << start_symbol;
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Image, ImageZeroData,
                         testing::Values(BootStatusCase{0x0, true}, BootStatusCase{0xFFFFFFFE, true},
                                         BootStatusCase{0x1, false}, BootStatusCase{0x80000001, false}),
                         [](const auto &param) { return "word" + std::to_string(param.index); });

TEST(ImageBoot, FirstInitialiserRunsBeforeXtimerinitAndThatBeforeMain)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    run_image_and_inspect(
        short_batch(),
        [](Board &board) {
            vboard::iss::ImageRunner &image = board.image_runner();
            const uint64_t list = image.symbol("__init_array_start");
            // The list holds 8-byte function addresses, so 16 bytes are two entries, the second at
            // list + 8.
            ASSERT_EQ(image.symbol("__init_array_end") - list, 16U) << "two initialisers";
            // The watches are set in another order than the expected one: second initialiser,
            // main, first. The order found in reached() therefore comes from the run and not from
            // this setup.
            image.watch(read64(board, list + 8));
            image.watch(image.symbol("main"));
            image.watch(read64(board, list));
            image.stop_at(image.symbol("main"));
        },
        [](Board &board, const RunReport &) {
            vboard::iss::ImageRunner &image = board.image_runner();
            const uint64_t list = image.symbol("__init_array_start");
            const uint64_t first = read64(board, list), second = read64(board, list + 8);
            EXPECT_EQ(second, image.symbol("xtimerinit"));
            EXPECT_EQ(vboard::iss::readable_symbol_name(image.image().code_symbol_at(first)->name), "frame_dummy");
            EXPECT_EQ(image.reached(), (std::vector<uint64_t>{first, second, image.symbol("main")}));
        });
}

// before is put in PMCR_EL0 ahead of the run and after is expected at main. With bit 0 clear, the
// bits of 0xD are set: 0x41023000 becomes 0x4102300D, and 0x0 becomes 0xD. With bit 0 already set,
// the value stays and written is false.
struct PmcrCase {
    uint64_t before;
    uint64_t after;
    bool written;
};

void PrintTo(const PmcrCase &c, std::ostream *os) { *os << "PMCR_EL0 " << c.before; }

class ImagePmcr : public testing::TestWithParam<PmcrCase> {};

TEST_P(ImagePmcr, CycleCounterIsStartedUnlessAlreadyEnabled)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    run_image_and_inspect(
        short_batch(),
        [](Board &board) {
            board.cpu().poke(SysReg::pmcr_el0, GetParam().before);
            board.image_runner().stop_at(board.image_runner().symbol("main"));
        },
        [](Board &board, const RunReport &) {
            EXPECT_EQ(board.cpu().peek(SysReg::pmcr_el0), GetParam().after);
            size_t writes = 0;
            // Counting the writes tells a register left alone from one written back with the same
            // value, which the value at main cannot show.
            for (const TraceEntry &e : board.trace().entries())
                writes += e.kind == TraceEntry::Kind::SysWrite && e.what == "pmcr_el0";
            EXPECT_EQ(writes, GetParam().written ? 1U : 0U);
        },
        true);
}

// The Cortex-A72's PMCR_EL0 reads 0x410B3000 at reset, plus N counters.
INSTANTIATE_TEST_SUITE_P(Image, ImagePmcr,
                         testing::Values(PmcrCase{0x41023000, 0x4102300D, true}, PmcrCase{0x0, 0xD, true},
                                         PmcrCase{0x41023001, 0x41023001, false}, PmcrCase{0x1, 0x1, false}),
                         [](const auto &param) { return "case" + std::to_string(param.index); });

// ---- exceptions -------------------------------------------------------------------------------

TEST(ImageVectors, FirstFloatingPointInstructionTrapsOnceAndSavesNothing)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    // No stop is set, so the batch runs on past main, and a second trap or another exception
    // during it would appear in the list.
    run_image_and_inspect(
        short_batch(), [](Board &) {},
        [](Board &board, const RunReport &r) {
            ASSERT_FALSE(r.stopped) << r.stopped->reason;
            vboard::iss::ImageRunner &image = board.image_runner();
            const auto &taken = image.exceptions();
            ASSERT_EQ(taken.size(), 1U);
            EXPECT_EQ(taken[0].esr >> 26, 0x07U) << "floating-point access trapped";
            // The return address of this trap is the trapped instruction itself, so the handler's
            // return runs it once more, now with the trap off. The exception class checked above
            // comes from bits 31 to 26 of the syndrome.
            const std::vector<uint8_t> insn = image.read_memory(taken[0].elr, 4);
            uint32_t word;
            std::memcpy(&word, insn.data(), 4);
            EXPECT_TRUE(vboard::iss::uses_fp_simd(word)) << "the trapped instruction ran again";
            EXPECT_EQ(board.cpu().peek(SysReg::cptr_el3), 0U) << "TFP cleared";
            EXPECT_EQ(image.read_memory(image.symbol("FPUStatus"), 1)[0], 1U);
            EXPECT_EQ(read64(board, image.symbol("FPUContextBase")), image.symbol("FPUContext"));
            const std::vector<uint8_t> context = image.read_memory(image.symbol("FPUContext"), 0x210);
            EXPECT_EQ(context, std::vector<uint8_t>(0x210, 0)) << "nothing saved";
        });
}

// The last probe word must be the access that goes wrong, since the expected exception address is
// worked out from the probe's length.
struct AbortCase {
    const char *what;
    std::vector<uint32_t> probe; // replaces main's first instructions
    std::string reason;
    std::string where;
    uint64_t esr; // 0: no exception, the bus stops the run as in a host run
};

void PrintTo(const AbortCase &c, std::ostream *os) { *os << c.what; }

class ImageAbort : public testing::TestWithParam<AbortCase> {};

TEST_P(ImageAbort, StopsTheCoreAndTheRunSaysWhere)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    run_image_and_inspect(
        short_batch(),
        [](Board &board) {
            std::vector<uint8_t> code(GetParam().probe.size() * 4);
            std::memcpy(code.data(), GetParam().probe.data(), code.size());
            // The probe goes over main before the run and leaves the boot code as it is. By the
            // time the probe runs, the MMU and the vectors are set up, so a translation fault goes
            // through the image's own tables and handler.
            board.image_runner().write_memory(board.image_runner().symbol("main"), code);
        },
        [](Board &board, const RunReport &r) {
            const AbortCase &c = GetParam();
            ASSERT_TRUE(r.stopped);
            EXPECT_EQ(r.stopped->reason, c.reason);
            EXPECT_EQ(r.stopped->where, c.where);
            EXPECT_TRUE(r.console.empty());
            const auto &taken = board.image_runner().exceptions();
            // With esr 0 the bus model ends the run and the core takes no exception, so there are
            // no syndrome registers to compare and the check ends here.
            if (c.esr == 0) {
                EXPECT_TRUE(taken.empty());
                return;
            }
            ASSERT_EQ(taken.size(), 1U);
            // 0x96000006 >> 26 is class 0x25, and the low six bits hold the fault status: 0x06 for
            // level 2, 0x05 for level 1.
            EXPECT_EQ(taken[0].esr, c.esr);
            const uint64_t main = board.image_runner().symbol("main");
            // The faulting load is the last probe word: main + 4 for a probe of two words, main +
            // 8 for one of three.
            EXPECT_EQ(taken[0].elr, main + 4 * (c.probe.size() - 1)) << "the load's address";
            // The registers must still match the recorded exception when the run has ended; a
            // further exception to EL3 would have overwritten them.
            EXPECT_EQ(board.cpu().peek(SysReg::esr_el3), c.esr);
            EXPECT_EQ(board.cpu().peek(SysReg::elr_el3), taken[0].elr);
            EXPECT_EQ(board.cpu().peek(SysReg::far_el3), taken[0].far);
        });
}

// Data abort, current EL (EC 0x25), 32-bit instruction, read, translation fault at the
// level whose entry is invalid: 0xB8000000 at level 2, 0x980000000 at level 1.
INSTANTIATE_TEST_SUITE_P(
    Image, ImageAbort,
    testing::Values(AbortCase{"a read of 0xB8000000",
                              {0xD2B70000 /* mov x0, #0xB8000000 */, 0xB9400001 /* ldr w1, [x0] */},
                              "data abort at 0xB8000000",
                              "Kel_SyncErrorHandler",
                              0x96000006},
                    AbortCase{"a read of 0x980000000",
                              {0xD2C00120 /* mov x0, #0x900000000 */, 0xF2B00000 /* movk x0, #0x8000, lsl #16 */,
                               0xB9400001 /* ldr w1, [x0] */},
                              "data abort at 0x980000000",
                              "Kel_SyncErrorHandler",
                              0x96000005},
                    // Mapped as a device, but no device answers: the bus stops the run, as in
                    // a host run.
                    AbortCase{"a write where no device answers",
                              {0xD2B6E000 /* mov x0, #0xB7000000 */, 0xB9000001 /* str w1, [x0] */},
                              "data abort at 0xB7000000",
                              "32-bit write of 0x0",
                              0}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace image_test
