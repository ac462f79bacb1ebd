// The GPIO driver: binding an instance by base address, the one register access of each
// channel operation, and the argument checks that stop the core before any access.
#include "attached_board.h"
#include "bus_accesses.h"

#include "kgpio.h"
#include "kstatus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kgpio_test {

// A block that is in no configuration row: the dual block of the channel-2 cases.
constexpr UINTPTR kSpareBase = 0xB00D0000;

// The trace is narrowed to bus traffic in the constructor, so a test that makes its GpioBoard
// first finds in accesses() whatever register accesses follow. The const_cast is there because
// accesses() is const while it hands on the board's trace as non-const.
struct GpioBoard : AttachedBoard {
    GpioBoard() { board.trace().keep(true, vboard::Trace::Scope::BusOnly); }

    // "W 0xB0110000 0xF": the bus accesses so far.
    std::vector<std::string> accesses() const { return bus_accesses(const_cast<vboard::Board &>(board).trace()); }
};

// One base address, the status that binding it must return, and the four instance fields expected
// afterwards, including those that must keep their old values.
struct InitCase {
    const char *what;
    UINTPTR base;
    int status;
    KGpio expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints. It puts the case's description in a failure message, where the tests' own names
// are just "case0", "case1" and so on.
void PrintTo(const InitCase &c, std::ostream *os) { *os << c.what; }

class GpioInitialize : public testing::TestWithParam<InitCase> {};

TEST_P(GpioInitialize, BindsTheRowWithoutTouchingARegister)
{
    GpioBoard g;
    // Each field starts with a value that no successful binding gives. After a failed lookup
    // 0x1234, 7 and 9 must still be there and IsReady must have gone from 0x5678 to 0, which a
    // zeroed instance could not show.
    KGpio gpio{0x1234, 0x5678, 7, 9}; // left over from earlier use
    EXPECT_EQ(KGpio_Initialize(&gpio, GetParam().base), GetParam().status);
    EXPECT_EQ(gpio.BaseAddress, GetParam().expected.BaseAddress);
    EXPECT_EQ(gpio.IsReady, GetParam().expected.IsReady);
    EXPECT_EQ(gpio.InterruptPresent, GetParam().expected.InterruptPresent);
    EXPECT_EQ(gpio.IsDual, GetParam().expected.IsDual);
    EXPECT_TRUE(g.accesses().empty());
}

// Expected fields are in the order BaseAddress, IsReady, InterruptPresent, IsDual. Base 0 is a
// request for the first row and not an address to match, which is why its case expects 0xB0000000.
INSTANTIATE_TEST_SUITE_P(
    Gpio, GpioInitialize,
    testing::Values(InitCase{"LEDs", 0xB0110000, KST_SUCCESS, {0xB0110000, KEL_COMPONENT_IS_READY, 0, 0}},
                    InitCase{"DIP switches, interrupt wired", 0xB0100000, KST_SUCCESS, {0xB0100000, KEL_COMPONENT_IS_READY, 1, 0}},
                    InitCase{"0 binds the first row", 0, KST_SUCCESS, {0xB0000000, KEL_COMPONENT_IS_READY, 0, 0}},
                    InitCase{"no row: only IsReady changes", kSpareBase, KST_DEVICE_NOT_FOUND, {0x1234, 0, 7, 9}}),
    [](const testing::TestParamInfo<InitCase> &param) { return "case" + std::to_string(param.index); });

TEST(Gpio, CfgInitializeReachesTheBlockAtTheEffectiveAddressAndCopiesTheRecord)
{
    GpioBoard g;
    // The record is copied before it is edited, so the driver's own table keeps its values for
    // other tests. The LED row has 0 in both flags, so a 1 in the instance can only have come from
    // this edited copy.
    KGpio_Config config = *KGpio_LookupConfig(0xB0110000);
    config.InterruptPresent = 1;
    config.IsDual = 1;
    KGpio gpio{};
    // The effective address differs from the base in the record, 0xB0110000, so the next check can
    // tell which of the two was used.
    EXPECT_EQ(KGpio_CfgInitialize(&gpio, &config, 0xB0120000), KST_SUCCESS);
    EXPECT_EQ(gpio.BaseAddress, 0xB0120000U) << "not the record's base";
    EXPECT_EQ(gpio.InterruptPresent, 1);
    EXPECT_EQ(gpio.IsDual, 1);
    EXPECT_EQ(gpio.IsReady, KEL_COMPONENT_IS_READY);
    EXPECT_TRUE(g.accesses().empty());
}

// A ready instance of the LED block, the DIP block, and a dual block mapped at kSpareBase.
struct Instances {
    KGpio leds{};
    KGpio dips{};
    KGpio dual{};
};

// One channel operation with the exact trace text it must leave. Writes return 0, so that one
// function type and one result check serve reads and writes alike.
struct AccessCase {
    const char *what;
    std::function<u32(Instances &)> operation; // returns what a read returned, else 0
    std::vector<std::string> accesses;
    u32 result;
};

void PrintTo(const AccessCase &c, std::ostream *os) { *os << c.what; }

class GpioChannelAccess : public testing::TestWithParam<AccessCase> {};

TEST_P(GpioChannelAccess, IsExactlyOneAccessToTheChannelsRegister)
{
    GpioBoard g;
    vboard::AxiGpio dual_block("spare_dual", 8, true);
    g.board.bus().map(kSpareBase, vboard::AxiGpio::kSize, dual_block);
    // The driven inputs are what the read cases expect back: 0xA5 from channel 2 of the dual block
    // and 0x6 from the switches.
    dual_block.drive_inputs(2, 0xA5);
    g.board.gpio(0xB0100000).drive_inputs(1, 0x6);

    Instances in;
    // Binding makes no bus access, as the initialisation tests check, so the trace is still empty
    // when the operation under test runs.
    ASSERT_EQ(KGpio_Initialize(&in.leds, 0xB0110000), KST_SUCCESS);
    ASSERT_EQ(KGpio_Initialize(&in.dips, 0xB0100000), KST_SUCCESS);
    // No row exists for kSpareBase, so KGpio_Initialize would return KST_DEVICE_NOT_FOUND for it.
    // The LED record is borrowed and bound there instead. IsDual must be 1, because on an instance
    // without it channel 2 stops the core.
    KGpio_Config dual_config = *KGpio_LookupConfig(0xB0110000);
    dual_config.IsDual = 1;
    KGpio_CfgInitialize(&in.dual, &dual_config, kSpareBase);

    // The operation has to run before the trace is compared. Comparing the whole list also catches
    // a second access, such as a read before a write.
    EXPECT_EQ(GetParam().operation(in), GetParam().result);
    EXPECT_EQ(g.accesses(), GetParam().accesses);
}

// Channel 2 sits 8 bytes above channel 1, and direction 4 bytes above data. So the direction of
// channel 2 on the spare block is 0xB00D0000 + 8 + 4 = 0xB00D000C.
INSTANTIATE_TEST_SUITE_P(
    Gpio, GpioChannelAccess,
    testing::Values(
        AccessCase{"write of all LEDs", [](Instances &in) { KGpio_DiscreteWrite(&in.leds, 1, 0xF); return 0U; },
                   {"W 0xB0110000 0xF"}, 0},
        AccessCase{"LEDs all outputs", [](Instances &in) { KGpio_SetDataDirection(&in.leds, 1, 0); return 0U; },
                   {"W 0xB0110004 0x0"}, 0},
        AccessCase{"read of the switches (reset: all inputs)", [](Instances &in) { return KGpio_DiscreteRead(&in.dips, 1); },
                   {"R 0xB0100000 0x6"}, 0x6},
        AccessCase{"direction of the switches", [](Instances &in) { return KGpio_GetDataDirection(&in.dips, 1); },
                   {"R 0xB0100004 0xF"}, 0xF},
        AccessCase{"channel 2 data write", [](Instances &in) { KGpio_DiscreteWrite(&in.dual, 2, 0x3C); return 0U; },
                   {"W 0xB00D0008 0x3C"}, 0},
        AccessCase{"channel 2 direction", [](Instances &in) { KGpio_SetDataDirection(&in.dual, 2, 0xF0); return 0U; },
                   {"W 0xB00D000C 0xF0"}, 0},
        AccessCase{"channel 2 data read", [](Instances &in) { return KGpio_DiscreteRead(&in.dual, 2); },
                   {"R 0xB00D0008 0xA5"}, 0xA5},
        AccessCase{"channel 2 direction read", [](Instances &in) { return KGpio_GetDataDirection(&in.dual, 2); },
                   {"R 0xB00D000C 0xFF"}, 0xFF},
        AccessCase{"the whole register is written, bits above the width too",
                   [](Instances &in) { KGpio_DiscreteWrite(&in.leds, 1, 0xFFFFFFFF); return 0U; },
                   {"W 0xB0110000 0xFFFFFFFF"}, 0}),
    [](const testing::TestParamInfo<AccessCase> &param) { return "case" + std::to_string(param.index); });

// Where the core stopped, "kgpio.cpp:<line>", or "" if it ran on.
std::string stop_of(const std::function<void()> &call)
{
    // A stopped core arrives here as a CoreStopped exception, which lets one test go through
    // several stops in turn. Exceptions of other types are not caught and fail the test.
    try {
        call();
    } catch (const vboard::CoreStopped &stop) {
        EXPECT_EQ(stop.reason, "assertion failed");
        return stop.where;
    }
    return "";
}

// Turns "kgpio.cpp:57" into 57. Without a colon, find() gives npos, adding 1 wraps to 0, and stoi
// gets the whole text and throws if it has no leading number. Callers therefore assert the
// "kgpio.cpp:" prefix first.
int line_of(const std::string &where) { return std::stoi(where.substr(where.find(':') + 1)); }

using Operation = std::function<void(KGpio *, unsigned)>;

struct OperationCase {
    const char *name;
    Operation call;
};

void PrintTo(const OperationCase &c, std::ostream *os) { *os << c.name; }

class GpioChecks : public testing::TestWithParam<OperationCase> {};

TEST_P(GpioChecks, NullThenNotReadyThenBadChannelStopTheCoreWithoutAnAccess)
{
    GpioBoard g;
    KGpio ready{};
    ASSERT_EQ(KGpio_Initialize(&ready, 0xB0110000), KST_SUCCESS);
    KGpio not_ready{};
    // A failed lookup leaves IsReady at 0, which is how the test gets an instance that is not
    // ready.
    ASSERT_EQ(KGpio_Initialize(&not_ready, kSpareBase), KST_DEVICE_NOT_FOUND);
    const Operation &op = GetParam().call;

    // Channel 1 is valid for a single block, so in these two calls the channel cannot be the cause
    // of the stop.
    const std::string null_stop = stop_of([&] { op(nullptr, 1); });
    const std::string ready_stop = stop_of([&] { op(&not_ready, 1); });
    std::vector<std::string> channel_stops;
    // 0 and 3 are no channel of any block here, while 2 is refused because the LED block is not
    // dual.
    for (const unsigned channel : {0U, 2U, 3U})
        channel_stops.push_back(stop_of([&] { op(&ready, channel); }));

    ASSERT_EQ(null_stop.rfind("kgpio.cpp:", 0), 0U) << null_stop;
    ASSERT_EQ(ready_stop.rfind("kgpio.cpp:", 0), 0U) << ready_stop;
    // The order is proved by source position: if the null check is on line N, the ready check must
    // be on N + 1 and the channel check on N + 2. In each operation of kgpio.cpp the three checks
    // must therefore stay on adjacent lines, and even a blank line between them fails this test.
    EXPECT_EQ(line_of(ready_stop), line_of(null_stop) + 1) << "the checks come in this order";
    for (const std::string &stop : channel_stops) {
        ASSERT_EQ(stop.rfind("kgpio.cpp:", 0), 0U) << stop;
        EXPECT_EQ(line_of(stop), line_of(ready_stop) + 1);
    }
    EXPECT_TRUE(g.accesses().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Gpio, GpioChecks,
    testing::Values(OperationCase{"SetDataDirection", [](KGpio *p, unsigned c) { KGpio_SetDataDirection(p, c, 0); }},
                    OperationCase{"GetDataDirection", [](KGpio *p, unsigned c) { (void)KGpio_GetDataDirection(p, c); }},
                    OperationCase{"DiscreteRead", [](KGpio *p, unsigned c) { (void)KGpio_DiscreteRead(p, c); }},
                    OperationCase{"DiscreteWrite", [](KGpio *p, unsigned c) { KGpio_DiscreteWrite(p, c, 1); }}),
    [](const testing::TestParamInfo<OperationCase> &param) { return std::string(param.param.name); });

TEST(Gpio, InitialisingANullInstanceStopsTheCore)
{
    GpioBoard g;
    KGpio_Config config = *KGpio_LookupConfig(0);
    // The two functions check for null separately. The file name in the stop shows that
    // KGpio_Initialize halts in its own file, before it gets as far as kgpio.cpp.
    EXPECT_EQ(stop_of([] { KGpio_Initialize(nullptr, 0xB0110000); }).rfind("kgpio_sinit.cpp:", 0), 0U);
    EXPECT_EQ(stop_of([&] { KGpio_CfgInitialize(nullptr, &config, 0xB0110000); }).rfind("kgpio.cpp:", 0), 0U);
}

TEST(Gpio, ReadyInstanceRebindsWhenInitialisedAgain)
{
    GpioBoard g;
    KGpio gpio{};
    ASSERT_EQ(KGpio_Initialize(&gpio, 0xB0110000), KST_SUCCESS);
    // The LED row has no interrupt and this one has, so InterruptPresent going from 0 to 1 shows
    // that the second call refreshed the whole binding and not just the address.
    ASSERT_EQ(KGpio_Initialize(&gpio, 0xB0120000), KST_SUCCESS);
    EXPECT_EQ(gpio.BaseAddress, 0xB0120000U);
    EXPECT_EQ(gpio.InterruptPresent, 1);
    KGpio_DiscreteWrite(&gpio, 1, 0x2);
    EXPECT_EQ(g.accesses(), std::vector<std::string>{"W 0xB0120000 0x2"});
}

} // namespace kgpio_test
