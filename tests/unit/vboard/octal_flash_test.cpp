// The OSPI flash model on its own: commands, write-enable latch, busy times, addressing,
// dummy cycles, the reset input and its faults.
#include "devices/octal_flash.h"

#include <gtest/gtest.h>

namespace octal_flash_test {

using vboard::OctalFlash;
using vboard::OspiConfig;
using vboard::SpiCommand;
using vboard::VirtualClock;

struct FlashBench {
    explicit FlashBench(OspiConfig config = {}) : flash(clock, config) {}

    std::vector<uint8_t> run(uint8_t opcode, size_t read_count = 0, unsigned address_bytes = 0, uint32_t address = 0,
                             std::vector<uint8_t> data = {}, unsigned dummy = 0, unsigned lines = 1)
    {
        SpiCommand c;
        c.opcode = opcode;
        c.read_count = read_count;
        c.address_bytes = address_bytes;
        c.address = address;
        c.write_data = std::move(data);
        c.dummy_cycles = dummy;
        c.data_lines = lines;
        return flash.execute(c);
    }
    uint8_t flag_status() { return run(0x70, 1)[0]; }
    void wait_us(double us) { clock.advance(VirtualClock::counts_from_us(us)); }

    VirtualClock clock;
    OctalFlash flash;
};

OspiConfig with_fault(OspiConfig::Fault::Kind kind, OspiConfig::Fault::After after = {}, unsigned nth = 1)
{
    OspiConfig c;
    OspiConfig::Fault f{};
    f.kind = kind;
    f.after = after;
    f.nth = nth;
    c.faults = {f};
    return c;
}

TEST(OctalFlash, ProgramNeedsWriteEnableOnlyClearsBitsAndIsBusyForItsTime)
{
    FlashBench b;
    b.flash.fill(0x100, {0xFF, 0xF0, 0xFF});
    b.run(0x12, 0, 4, 0x100, {0x00, 0x0F, 0xAA});
    EXPECT_EQ(b.flash.contents(0x100, 3), (std::vector<uint8_t>{0xFF, 0xF0, 0xFF})) << "no write enable: ignored";
    EXPECT_EQ(b.flash.programs(), 0U);

    b.run(0x06);
    b.run(0x12, 0, 4, 0x100, {0x00, 0x0F, 0xAA});
    EXPECT_EQ(b.flash.contents(0x100, 3), (std::vector<uint8_t>{0x00, 0x00, 0xAA}));
    EXPECT_FALSE(b.flash.write_enabled());
    EXPECT_EQ(b.flag_status() & 0x80, 0) << "busy";
    EXPECT_EQ(b.run(0x9F, 3), std::vector<uint8_t>(3, 0xFF)) << "only status reads are answered while busy";
    b.wait_us(119);
    EXPECT_EQ(b.flag_status() & 0x80, 0);
    b.wait_us(2);
    EXPECT_EQ(b.flag_status() & 0x80, 0x80);
}

TEST(OctalFlash, ProgramWrapsWithinItsPage)
{
    FlashBench b;
    b.flash.fill(0x1FE, std::vector<uint8_t>(4, 0xFF));
    b.flash.fill(0x100, std::vector<uint8_t>(2, 0xFF));
    b.run(0x06);
    b.run(0x12, 0, 4, 0x1FE, {1, 2, 3, 4});
    EXPECT_EQ(b.flash.contents(0x1FE, 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b.flash.contents(0x100, 2), (std::vector<uint8_t>{3, 4}));
    EXPECT_EQ(b.flash.contents(0x200, 2), (std::vector<uint8_t>(2, 0xFF)));
}

TEST(OctalFlash, SubSectorEraseClearsFourKilobytesAndTakesItsTime)
{
    FlashBench b;
    b.run(0x06);
    b.run(0x21, 0, 4, 0x1234);
    EXPECT_EQ(b.flash.contents(0x1000, 4096), std::vector<uint8_t>(4096, 0xFF));
    EXPECT_NE(b.flash.contents(0x2000, 1)[0], 0xFF) << "the power-on pattern is not erased";
    b.wait_us(49'000);
    EXPECT_FALSE(b.flash.ready());
    b.wait_us(2'000);
    EXPECT_TRUE(b.flash.ready());
    EXPECT_EQ(b.flash.erases(), 1U);
}

TEST(OctalFlash, AddressingModeDecidesTheAddressBytesOfThreeByteCommands)
{
    FlashBench b;
    EXPECT_EQ(b.run(0x03, 2, 4, 0), std::vector<uint8_t>(2, 0xFF)) << "4 address bytes in 3-byte mode: not understood";
    EXPECT_EQ(b.run(0x03, 2, 3, 0x10), b.flash.contents(0x10, 2));
    b.run(0xB7);
    EXPECT_FALSE(b.flash.four_byte_addressing()) << "entering needs the write enable";
    b.run(0x06);
    b.run(0xB7);
    EXPECT_TRUE(b.flash.four_byte_addressing());
    EXPECT_EQ(b.flag_status(), 0x81);
    EXPECT_EQ(b.run(0x03, 2, 4, 0x10), b.flash.contents(0x10, 2));
    EXPECT_EQ(b.run(0x13, 2, 4, 0x10), b.flash.contents(0x10, 2)) << "4-byte commands always take 4";
}

TEST(OctalFlash, ReadWithTheWrongDummyCountIsShifted)
{
    FlashBench b;
    const std::vector<uint8_t> data = b.flash.contents(0x40, 9);
    EXPECT_EQ(b.run(0xCC, 8, 4, 0x40, {}, 16, 8), std::vector<uint8_t>(data.begin(), data.begin() + 8));
    EXPECT_EQ(b.run(0xCC, 8, 4, 0x40, {}, 17, 8), std::vector<uint8_t>(data.begin() + 1, data.end())) << "one cycle late";
    std::vector<uint8_t> early = {0xFF};
    early.insert(early.end(), data.begin(), data.begin() + 7);
    EXPECT_EQ(b.run(0xCC, 8, 4, 0x40, {}, 15, 8), early) << "one cycle early: the part drove nothing yet";
    // On one line a cycle is one bit.
    const uint8_t id1 = b.run(0x9F, 2, 0, 0, {}, 1, 1)[0];
    EXPECT_EQ(id1, static_cast<uint8_t>((0x20 << 1) | (0xBB >> 7)));
}

TEST(OctalFlash, ConfigurationRegisterHoldsItsDefaultUntilWritten)
{
    FlashBench b;
    EXPECT_EQ(b.run(0x85, 1, 3, 0, {}, 8)[0], 0xFB);
    b.run(0x06);
    b.run(0x81, 0, 3, 0, {0xFF});
    EXPECT_EQ(b.run(0x85, 1, 3, 0, {}, 8)[0], 0xFF);

    FlashBench ignoring(with_fault(OspiConfig::Fault::Kind::ConfigRegisterIgnored));
    ignoring.run(0x06);
    ignoring.run(0x81, 0, 3, 0, {0xFF});
    EXPECT_EQ(ignoring.run(0x85, 1, 3, 0, {}, 8)[0], 0xFB);
}

TEST(OctalFlash, ResetReturnsToThePowerOnStateAfterItsRecovery)
{
    FlashBench b;
    b.run(0x06);
    b.run(0xB7);
    b.run(0x06);
    b.run(0x81, 0, 4, 0, {0xFF});
    b.flash.set_reset_line(false);
    EXPECT_EQ(b.run(0x9F, 1), std::vector<uint8_t>{0xFF}) << "held in reset";
    b.flash.set_reset_line(true);
    EXPECT_EQ(b.run(0x9F, 1), std::vector<uint8_t>{0xFF}) << "recovering";
    b.wait_us(41);
    EXPECT_EQ(b.run(0x9F, 1), std::vector<uint8_t>{0x20});
    EXPECT_FALSE(b.flash.four_byte_addressing());
    EXPECT_EQ(b.flash.config_register(), 0xFB);
    EXPECT_EQ(b.flash.resets(), 1U);
}

TEST(OctalFlash, NeverReadyAfterTheNthCommandOfItsKind)
{
    FlashBench b(with_fault(OspiConfig::Fault::Kind::NeverReady, OspiConfig::Fault::After::Program, 2));
    for (int i = 0; i < 2; ++i) {
        b.run(0x06);
        b.run(0x12, 0, 4, 0, {0});
        b.wait_us(1000);
    }
    EXPECT_FALSE(b.flash.ready());
    b.wait_us(1e6);
    EXPECT_EQ(b.flag_status() & 0x80, 0);
    b.flash.set_reset_line(false);
    b.flash.set_reset_line(true);
    b.wait_us(100);
    EXPECT_FALSE(b.flash.ready()) << "a broken part stays broken";
}

TEST(OctalFlash, IgnoredProgramsCountButLeaveTheArray)
{
    FlashBench b(with_fault(OspiConfig::Fault::Kind::ProgramIgnored));
    const std::vector<uint8_t> before = b.flash.contents(0, 8);
    b.run(0x06);
    b.run(0x12, 0, 4, 0, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(b.flash.contents(0, 8), before);
    EXPECT_EQ(b.flash.programs(), 1U);
    EXPECT_TRUE(b.flash.subsector0_unchanged());
}

TEST(OctalFlash, ReportNamesTheIdentificationAndTheCounts)
{
    FlashBench b;
    b.run(0x06);
    b.run(0x21, 0, 4, 0);
    EXPECT_EQ(b.flash.report(), (nlohmann::json{{"id", "0x20BB18"}, {"programs", 0}, {"erases", 1},
                                                {"subsector0_unchanged", false}}));
}

} // namespace octal_flash_test
