// Bus decoding and the common register-block shape: faults name what was accessed.
#include "core/bus.h"
#include "core/register_block.h"

#include <gtest/gtest.h>

namespace bus_test {

using namespace vboard;

class TwoRegisters : public RegisterBlock {
public:
    TwoRegisters() : RegisterBlock("blk")
    {
        // The base and `ctrl` are both initialised before this body runs, so the register starts
        // at 0.
        define_storage(0x0, "CTRL", ctrl);
        // A null write handler makes the register read-only: the write of 7 below leaves 0x5A.
        define(0x4, "STATUS", [] { return 0x5AU; }, nullptr);
    }
    uint32_t ctrl = 0;
};

struct BusFixture : testing::Test {
    VirtualClock clock;
    RunControl control;
    Trace trace;
    Pacer pacer{clock};
    // Declared after the four objects it is given, because members are built in declaration order.
    Bus bus{clock, control, trace, pacer};
    TwoRegisters block;
    void SetUp() override { bus.map(0x1000, 0x100, block); }
};

// Joins both parts of a stop into one string, so a single comparison checks reason and place.
// Other exceptions pass through.
std::string reason_of(const std::function<void()> &access)
{
    try {
        access();
    } catch (const CoreStopped &stopped) {
        return stopped.reason + " / " + stopped.where;
    }
    return "no stop";
}

TEST_F(BusFixture, RegistersReadAndWriteAndAreTracedByName)
{
    trace.keep(true);
    bus.write(0x1000, 4, 0x1234);
    EXPECT_EQ(bus.read(0x1000, 4), 0x1234U);
    EXPECT_EQ(bus.read(0x1004, 4), 0x5AU);
    bus.write(0x1004, 4, 7); // read-only: ignored
    EXPECT_EQ(bus.read(0x1004, 4), 0x5AU);
    // Two writes and three reads: the ignored write is traced too.
    ASSERT_EQ(trace.entries().size(), 5U);
    EXPECT_EQ(trace.entries()[0].what, "blk.CTRL");
    // The first 15 characters stand before the access and are skipped.
    EXPECT_EQ(format_trace_entry(trace.entries()[0]).substr(15), "W32 0x0000001000 <- 0x00001234  blk.CTRL");
}

TEST_F(BusFixture, FaultsNameTheAccess)
{
    EXPECT_EQ(reason_of([&] { bus.read(0x2000, 4); }), "data abort at 0x2000 / 32-bit read");
    // 0x10FE + 4 is 0x1102, past the block's end at 0x1100, although the first byte is inside.
    EXPECT_EQ(reason_of([&] { bus.write(0x10FE, 4, 1); }), "data abort at 0x10FE / 32-bit write of 0x1")
        << "an access running past the end of a block";
    EXPECT_EQ(reason_of([&] { bus.read(0x1008, 4); }), "access to unmodelled register blk+0x8 / read");
    EXPECT_EQ(reason_of([&] { bus.read(0x1000, 1); }), "bad access width / 8-bit read of blk.CTRL");
}

TEST_F(BusFixture, OverlappingBlocksAreAWiringError)
{
    TwoRegisters other;
    // The mapped block covers 0x1000 to 0x10FF, so the two share 16 bytes.
    EXPECT_THROW(bus.map(0x10F0, 0x100, other), std::logic_error);
}

TEST_F(BusFixture, OnceTheRunIsOverTheNextAccessStopsIt)
{
    control.finish();
    EXPECT_THROW(bus.read(0x1000, 4), Stop);
}

} // namespace bus_test
