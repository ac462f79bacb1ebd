// The interrupt controller driver against the GIC-v3 model: the bring-up's register and
// system-register sequences for a distributor nobody runs, one that another agent runs
// with interrupts routed here or elsewhere, the redistributor search, and an instance that
// is already ready.
#include "attached_board.h"
#include "bus_accesses.h"

#include "kscugic.h"
#include "kstatus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kscugic_test {

using vboard::GicV3;
using vboard::TraceEntry;

// One bus access as text, in the form that bus_accesses() is compared against: upper-case
// hexadecimal without leading zeros. Two 64-bit values need at most 39 characters, so the buffer
// has room.
std::string write(uint64_t address, uint64_t value)
{
    char text[64];
    std::snprintf(text, sizeof text, "W 0x%llX 0x%llX", static_cast<unsigned long long>(address),
                  static_cast<unsigned long long>(value));
    return text;
}

std::string read(uint64_t address, uint64_t value)
{
    // Swaps the leading W for an R, so reads and writes cannot drift apart in format.
    return "R" + write(address, value).substr(1);
}

struct GicBoard : AttachedBoard {
    explicit GicBoard(const vboard::Scenario &s = {}) : AttachedBoard(s)
    {
        // Recording has to be on before the driver runs, because the tests compare complete access
        // sequences.
        board.trace().keep(true, vboard::Trace::Scope::Everything);
        // A fresh copy of the board's record: the driver fills its handler table.
        config = KScuGic_ConfigTable[0];
    }
    std::vector<std::string> accesses() { return bus_accesses(board.trace()); }
    // The CPU-interface system-register accesses and barriers, in order.
    std::vector<std::string> cpu_interface()
    {
        std::vector<std::string> out;
        // Bus accesses and other system registers are skipped here, and accesses() gives the bus
        // side. The two lists are compared separately, so the tests do not pin the order between a
        // bus access and a CPU-interface access. Values are in decimal, unlike those of write()
        // and read().
        for (const TraceEntry &e : board.trace().entries()) {
            if (e.kind == TraceEntry::Kind::Barrier)
                out.push_back(e.what);
            else if ((e.kind == TraceEntry::Kind::SysWrite || e.kind == TraceEntry::Kind::SysRead) &&
                     e.what.rfind("icc_", 0) == 0)
                out.push_back((e.kind == TraceEntry::Kind::SysWrite ? "W " : "R ") + e.what + " " + std::to_string(e.value));
        }
        return out;
    }
    s32 initialise() { return KScuGic_CfgInitialize(&gic, &config, 0xE2060000); }

    // The driver keeps a pointer to this record, and its handler slots point back at gic, so both
    // are members that live as long as the fixture.
    KScuGic_Config config;
    // Zeroed, so IsReady starts at 0 and initialise() does the full bring-up unless a test sets
    // it.
    KScuGic gic{};
};

// The bring-up up to and including the distributor's control register read of
// KScuGic_Stop: redistributor search in frame 0, wake, then the control register.
std::vector<std::string> wake_frame0(uint32_t ctlr)
{
    // The type register at 0x8 matches core 0 at once. The power register at 0x24 is then cleared
    // before the wake register at 0x14, where 6 is the processor-sleep and children-asleep bits.
    return {read(0xE2060008, 0x0), read(0xE2060024, 0x1), write(0xE2060024, 0x0),
            read(0xE2060014, 0x6), write(0xE2060014, 0x0), read(0xE2000000, ctlr)};
}

std::vector<std::string> default_configuration()
{
    // Affinity routing (0x30) is set while the group enables are still off; they follow as the
    // last write, once every interrupt is configured.
    std::vector<std::string> expected = {read(0xE2000000, 0x0), write(0xE2000000, 0x30)};
    // Two bits per interrupt, 16 interrupts per register: the shared interrupts 32 to 287 take
    // 0xC00 + 4 * 2 = 0xC08 up to 0xC00 + 4 * 17 = 0xC44.
    for (uint64_t offset = 0xC08; offset <= 0xC44; offset += 4)
        expected.push_back(write(0xE2000000 + offset, 0));
    // One priority byte per interrupt, written four at a time: 0x400 + 32 = 0x420 is the first
    // register and 0x51C holds 284 to 287.
    for (uint64_t offset = 0x420; offset <= 0x51C; offset += 4)
        expected.push_back(write(0xE2000000 + offset, 0xA0A0A0A0));
    // The private interrupts 0 to 31 have their priorities in the redistributor, in the second 64
    // KB page of the frame.
    for (uint64_t offset = 0x10400; offset <= 0x1041C; offset += 4)
        expected.push_back(write(0xE2060000 + offset, 0xA0A0A0A0));
    // One group bit per interrupt. This loop starts at the register for 0 to 31, so it makes nine
    // writes where the disable loop below makes eight.
    for (uint64_t offset = 0x80; offset <= 0xA0; offset += 4)
        expected.push_back(write(0xE2000000 + offset, 0));
    expected.push_back(write(0xE2070080, 0));
    // These are write-one-to-clear enables: all ones disables 32 interrupts, and the range covers
    // 32 to 287.
    for (uint64_t offset = 0x184; offset <= 0x1A0; offset += 4)
        expected.push_back(write(0xE2000000 + offset, 0xFFFFFFFF));
    // The enables are added to the value read back, 0x30 | 0x3 = 0x33, which keeps affinity
    // routing on.
    expected.push_back(read(0xE2000000, 0x30));
    expected.push_back(write(0xE2000000, 0x33));
    return expected;
}

// System-register access is switched on first, and the ISB makes it take effect before the other
// icc_ registers are used. The priority mask of 255 lets the default priority 0xA0 through, since
// a lower number is more urgent.
const std::vector<std::string> kCpuInterfaceOn = {"W icc_sre_el3 15", "W icc_sre_el1 15", "ISB",
                                                  "R icc_igrpen1_el3 0", "W icc_igrpen1_el3 1",
                                                  "W icc_igrpen0_el1 1", "W icc_pmr_el1 255"};

TEST(Gic, IdleDistributorGetsTheDefaultConfiguration)
{
    GicBoard b;
    ASSERT_EQ(b.initialise(), KST_SUCCESS);
    std::vector<std::string> expected = wake_frame0(0x0);
    const std::vector<std::string> rest = default_configuration();
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(b.accesses(), expected);
    EXPECT_EQ(b.cpu_interface(), kCpuInterfaceOn);

    const GicV3 &gic = b.board.gic();
    EXPECT_EQ(gic.ctlr(), 0x33U);
    EXPECT_TRUE(gic.enabled_spis().empty());
    // ASSERT stops at the first wrong interrupt instead of reporting up to 256 of them.
    for (unsigned id = 32; id < 288; ++id)
        ASSERT_EQ(gic.priority(id), 0xA0) << id;
    EXPECT_EQ(gic.frame(0).waker, 0U);
    EXPECT_EQ(gic.frame(0).pwrr, 0U);
    EXPECT_EQ(gic.frame(1).waker, GicV3::kWakerProcessorSleep) << "the other core's frame is left asleep";
    EXPECT_EQ(b.gic.IsReady, KEL_COMPONENT_IS_READY);
    EXPECT_EQ(b.gic.RedistBaseAddr, 0xE2060000U);
    EXPECT_EQ(b.gic.Config, &b.config);
}

// Another agent runs the distributor: `routing` as the scenario gives it, each named
// interrupt enabled.
vboard::Scenario running_distributor(std::map<unsigned, uint32_t> routing)
{
    vboard::Scenario s;
    // With this set the control register reads 0x37 at the start instead of 0, which sends the
    // driver through the routing check.
    s.gic.distributor_enabled = true;
    s.gic.routing = std::move(routing);
    return s;
}

TEST(Gic, RunningDistributorWithEveryInterruptRoutedHereIsStoppedAndConfigured)
{
    GicBoard b(running_distributor({{32, 0}, {100, 0}, {287, 0}}));
    ASSERT_EQ(b.initialise(), KST_SUCCESS);
    std::vector<std::string> expected = wake_frame0(0x37);
    // Each interrupt's route is read and, being 0 (this core), its enable is cleared on its own.
    // For id 100 that is a read at offset 0x6320, then a write of 1 << 4 to 0x180 + 4 * 3 = 0x18C.
    // Interrupts that the scenario does not list read as 0 too.
    for (unsigned id = 32; id < 288; ++id) {
        expected.push_back(read(0xE2000000 + 0x6000 + 8 * id, 0));
        expected.push_back(write(0xE2000180 + 4 * (id / 32), 1U << (id % 32)));
    }
    // Nothing is routed elsewhere, so the distributor is switched off. The default configuration
    // then reads 0 and runs as on an idle one.
    expected.push_back(write(0xE2000000, 0));
    const std::vector<std::string> rest = default_configuration();
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(b.accesses(), expected);
    EXPECT_EQ(b.board.gic().ctlr(), 0x33U);
    EXPECT_TRUE(b.board.gic().enabled_spis().empty());
}

TEST(Gic, RunningDistributorServingOtherCoresKeepsItsConfiguration)
{
    // 40 goes to core 1, 41 to any core, 33 here.
    GicBoard b(running_distributor({{33, 0x0}, {40, 0x100}, {41, 0x80000000}}));
    ASSERT_EQ(b.initialise(), KST_SUCCESS);
    std::vector<std::string> expected = wake_frame0(0x37);
    for (unsigned id = 32; id < 288; ++id) {
        const uint32_t route = id == 40 ? 0x100 : id == 41 ? 0x80000000 : 0;
        expected.push_back(read(0xE2000000 + 0x6000 + 8 * id, route));
        // Interrupts 40 and 41 get no disable write, which is why they are the two still enabled
        // at the end.
        if (route == 0)
            expected.push_back(write(0xE2000180 + 4 * (id / 32), 1U << (id % 32)));
    }
    // The same read opens the default configuration, but here it finds the distributor still
    // running, and nothing is written after it.
    expected.push_back(read(0xE2000000, 0x37));
    EXPECT_EQ(b.accesses(), expected) << "no control write, no default configuration";
    EXPECT_EQ(b.cpu_interface(), kCpuInterfaceOn);
    EXPECT_EQ(b.board.gic().ctlr(), 0x37U);
    EXPECT_EQ(b.board.gic().enabled_spis(), (std::vector<unsigned>{40, 41}));
    EXPECT_EQ(b.board.gic().priority(33), 0) << "left alone";
}

struct FrameCase {
    const char *what;
    unsigned cluster, core;
    // The affinity each frame serves, in frame order: 0x100 is core 1 of cluster 0, 0x10100 core 1
    // of cluster 1.
    std::vector<uint32_t> frames;
    UINTPTR frame; // 0: none serves the core
};

void PrintTo(const FrameCase &c, std::ostream *os) { *os << c.what; }

// Fifteen frames for core 1, then core 0's.
std::vector<uint32_t> core0_last()
{
    // Sixteen frames in all, which puts core 0 at 0xE2060000 + 15 * 0x20000 = 0xE2240000.
    std::vector<uint32_t> frames(15, 0x100);
    frames.push_back(0x0);
    return frames;
}

class GicRedistributor : public testing::TestWithParam<FrameCase> {};

TEST_P(GicRedistributor, IsTheFirstFrameServingTheCoresAffinity)
{
    vboard::Scenario s;
    s.cpu.cluster = GetParam().cluster;
    s.cpu.core = GetParam().core;
    s.gic.frames = GetParam().frames;
    GicBoard b(s);
    EXPECT_EQ(KScuGic_GetRedistBaseAddr(), GetParam().frame);
    std::vector<std::string> reads;
    for (const vboard::TraceEntry &e : b.board.trace().entries()) {
        if (e.is_bus()) {
            EXPECT_EQ(e.size, 8U) << "one 64-bit read of each type register";
            reads.push_back(std::to_string(e.address - 0xE2060000) + " " + e.what);
        }
    }
    // A search that finds nothing still reads all sixteen frames, so its last read is in the same
    // frame as when core 0 comes last; only the returned address tells the two apart.
    const UINTPTR last = GetParam().frame == 0 ? 0xE2240000 : GetParam().frame;
    // One read per frame up to the match: 0xE20C0000 is 0x60000 past the first frame, so 0x60000 /
    // 0x20000 + 1 = 4 reads. ASSERT also keeps front() and back() off an empty list.
    ASSERT_EQ(reads.size(), (last - 0xE2060000) / 0x20000 + 1);
    EXPECT_EQ(reads.front(), "8 gicr.GICR_TYPER.0");
    EXPECT_EQ(reads.back(), std::to_string(last - 0xE2060000 + 8) + " gicr.GICR_TYPER." +
                                std::to_string((last - 0xE2060000) / 0x20000));
}

INSTANTIATE_TEST_SUITE_P(
    Gic, GicRedistributor,
    testing::Values(FrameCase{"core 0", 0, 0, {0x0, 0x100}, 0xE2060000}, FrameCase{"core 1", 0, 1, {0x0, 0x100}, 0xE2080000},
                    FrameCase{"core 2: none", 0, 2, {0x0, 0x100}, 0},
                    FrameCase{"cluster 1 core 1", 1, 1, {0x0, 0x100, 0x10000, 0x10100}, 0xE20C0000},
                    FrameCase{"no frames", 0, 0, {}, 0},
                    FrameCase{"core 0 in the last frame", 0, 0, core0_last(), 0xE2240000}),
    [](const testing::TestParamInfo<FrameCase> &param) { return "case" + std::to_string(param.index); });

TEST(Gic, NoFrameForTheCoreFailsWithoutTouchingAddressZeroOrTheCpuInterface)
{
    vboard::Scenario s;
    s.gic.frames = {};
    GicBoard b(s);
    EXPECT_EQ(b.initialise(), KST_FAILURE);
    const std::vector<std::string> accesses = b.accesses();
    // Sixteen type-register reads and nothing else: using the failed search's 0 as a base would
    // show up as further accesses. A frame that is absent reads as all ones, which matches no
    // core.
    ASSERT_EQ(accesses.size(), 16U);
    for (size_t f = 0; f < accesses.size(); ++f)
        EXPECT_EQ(accesses[f], read(0xE2060008 + 0x20000 * f, 0xFFFFFFFFFFFFFFFF));
    EXPECT_TRUE(b.cpu_interface().empty());
    EXPECT_EQ(b.gic.IsReady, 0U);
    EXPECT_EQ(b.gic.RedistBaseAddr, 0U);
    EXPECT_EQ(b.board.gic().ctlr(), 0U);
}

TEST(Gic, ReadyInstanceOnlyRefreshesTheCoreNumber)
{
    vboard::Scenario s;
    s.cpu.core = 1;
    GicBoard b(s);
    b.gic.IsReady = KEL_COMPONENT_IS_READY;
    // A value that differs from the scenario's core 1, so the refresh can be seen.
    CpuId = 7;
    EXPECT_EQ(b.initialise(), KST_SUCCESS);
    EXPECT_TRUE(b.accesses().empty());
    EXPECT_TRUE(b.cpu_interface().empty());
    EXPECT_EQ(CpuId, 1U);
    // Still null from the zeroed instance: a ready driver returns before it stores the record or
    // fills the handler table.
    EXPECT_EQ(b.gic.Config, nullptr);
    EXPECT_EQ(b.config.HandlerTable[0].Handler, nullptr);
}

void custom_handler(void *) {}

TEST(Gic, EmptyHandlerSlotsGetTheStubAndEverySlotTheInstance)
{
    GicBoard b;
    b.config.HandlerTable[57].Handler = custom_handler;
    // Deliberately not the instance: the driver must keep the custom handler but replace this
    // reference with its own.
    b.config.HandlerTable[57].CallBackRef = &b.config;
    ASSERT_EQ(b.initialise(), KST_SUCCESS);
    for (unsigned id = 0; id < KSCUGIC_MAX_NUM_INTR_INPUTS; ++id) {
        ASSERT_EQ(b.config.HandlerTable[id].Handler, id == 57 ? custom_handler : StubHandler) << id;
        ASSERT_EQ(b.config.HandlerTable[id].CallBackRef, &b.gic) << id;
    }
    // The stub finds the instance through its argument, which is why every slot must carry it. Two
    // calls tell counting apart from merely setting a flag.
    StubHandler(&b.gic);
    StubHandler(&b.gic);
    EXPECT_EQ(b.gic.UnhandledInterrupts, 2U);
}

} // namespace kscugic_test
