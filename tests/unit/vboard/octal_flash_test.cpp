// The OSPI flash model on its own: commands, write-enable latch, busy times, addressing,
// dummy cycles, the reset input and its faults.
#include "devices/octal_flash.h"

#include <gtest/gtest.h>

namespace octal_flash_test {

using vboard::OctalFlash;
using vboard::OspiConfig;
using vboard::SpiCommand;
using vboard::VirtualClock;

// A flash with a clock of its own. The tests let time pass by calling wait_us, so a busy period
// can be examined just before and just after its end.
struct FlashBench {
    explicit FlashBench(OspiConfig config = {}) : flash(clock, config) {}

    // Sends one command and returns the bytes read. The lines argument sets the address and data
    // lines only; the instruction lines and the data rate keep SpiCommand's defaults, so tests
    // that need other values build their command with on_lines.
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
        c.address_lines = lines;
        c.data_lines = lines;
        return flash.execute(c);
    }
    // Bit 7 is set when the part is ready and clear while it is busy; bit 0 is set in four-byte
    // addressing. This read is answered during a program, so it can be used for polling.
    uint8_t flag_status() { return run(0x70, 1)[0]; }
    void wait_us(double us) { clock.advance(VirtualClock::counts_from_us(us)); }

    // Must be declared before flash: members are built in declaration order and the flash takes
    // the clock in its constructor.
    VirtualClock clock;
    OctalFlash flash;
};

// Makes a configuration holding exactly one fault. The last two arguments matter to faults that
// strike after a number of commands, such as NeverReady after the second program.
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
    // fill sets the array directly, without a command or write enable. It is needed because the
    // array starts with a pattern, not in the erased state.
    b.flash.fill(0x100, {0xFF, 0xF0, 0xFF});
    b.run(0x12, 0, 4, 0x100, {0x00, 0x0F, 0xAA});
    EXPECT_EQ(b.flash.contents(0x100, 3), (std::vector<uint8_t>{0xFF, 0xF0, 0xFF})) << "no write enable: ignored";
    EXPECT_EQ(b.flash.programs(), 0U);

    b.run(0x06);
    b.run(0x12, 0, 4, 0x100, {0x00, 0x0F, 0xAA});
    // Programming can only turn ones into zeros, so the result is old AND new: 0xFF & 0x00 = 0x00,
    // 0xF0 & 0x0F = 0x00, 0xFF & 0xAA = 0xAA.
    EXPECT_EQ(b.flash.contents(0x100, 3), (std::vector<uint8_t>{0x00, 0x00, 0xAA}));
    EXPECT_FALSE(b.flash.write_enabled());
    EXPECT_EQ(b.flag_status() & 0x80, 0) << "busy";
    EXPECT_EQ(b.run(0x9F, 3), std::vector<uint8_t>(3, 0xFF)) << "only status reads are answered while busy";
    // The two waits bracket the program time: still busy after 119 us, ready after 121 us.
    b.wait_us(119);
    EXPECT_EQ(b.flag_status() & 0x80, 0);
    b.wait_us(2);
    EXPECT_EQ(b.flag_status() & 0x80, 0x80);
}

TEST(OctalFlash, ProgramWrapsWithinItsPage)
{
    FlashBench b;
    // Four bytes from 0x1FE reach 0x201, so the start of the next page is known to be 0xFF and a
    // program that ran over the page end would show there.
    b.flash.fill(0x1FE, std::vector<uint8_t>(4, 0xFF));
    b.flash.fill(0x100, std::vector<uint8_t>(2, 0xFF));
    b.run(0x06);
    // The page covers 0x100 to 0x1FF. Bytes 1 and 2 land at 0x1FE and 0x1FF, then the address
    // wraps and 3 and 4 land at 0x100 and 0x101.
    b.run(0x12, 0, 4, 0x1FE, {1, 2, 3, 4});
    EXPECT_EQ(b.flash.contents(0x1FE, 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b.flash.contents(0x100, 2), (std::vector<uint8_t>{3, 4}));
    EXPECT_EQ(b.flash.contents(0x200, 2), (std::vector<uint8_t>(2, 0xFF)));
}

TEST(OctalFlash, SubSectorEraseClearsFourKilobytesAndTakesItsTime)
{
    FlashBench b;
    b.run(0x06);
    // The address need not be aligned: 0x1234 selects the 4096-byte block from 0x1000 to 0x1FFF
    // that contains it. The array reads as erased at once; only readiness waits for the erase
    // time, which ends between 49 and 51 ms.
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
    // 0x81 is bit 7, ready, together with bit 0, four-byte addressing.
    EXPECT_EQ(b.flag_status(), 0x81);
    EXPECT_EQ(b.run(0x03, 2, 4, 0x10), b.flash.contents(0x10, 2));
    EXPECT_EQ(b.run(0x13, 2, 4, 0x10), b.flash.contents(0x10, 2)) << "4-byte commands always take 4";
}

TEST(OctalFlash, ReadWithTheWrongDummyCountIsShifted)
{
    FlashBench b;
    // Nine bytes are taken so that an eight-byte read shifted by one still has all its expected
    // values.
    const std::vector<uint8_t> data = b.flash.contents(0x40, 9);
    // The right count for this read is 16. On eight lines at single rate one cycle carries one
    // byte, so a cycle too many loses data[0] and a cycle too few puts 0xFF in front of it.
    EXPECT_EQ(b.run(0xCC, 8, 4, 0x40, {}, 16, 8), std::vector<uint8_t>(data.begin(), data.begin() + 8));
    EXPECT_EQ(b.run(0xCC, 8, 4, 0x40, {}, 17, 8), std::vector<uint8_t>(data.begin() + 1, data.end())) << "one cycle late";
    std::vector<uint8_t> early = {0xFF};
    early.insert(early.end(), data.begin(), data.begin() + 7);
    EXPECT_EQ(b.run(0xCC, 8, 4, 0x40, {}, 15, 8), early) << "one cycle early: the part drove nothing yet";
    // On one line a cycle is one bit.
    const uint8_t id1 = b.run(0x9F, 2, 0, 0, {}, 1, 1)[0];
    // One dummy cycle where the command has none drops the first bit: 0x20 shifted left is 0x40,
    // and the top bit of 0xBB moves in as 1, giving 0x41.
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
    // Same write as above, correctly enabled, so the unchanged 0xFB can come only from the fault.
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
    // Four address bytes, not three, because 0xB7 has just switched the addressing mode; with
    // three the write would not be understood and the reset would have nothing to undo.
    b.run(0x81, 0, 4, 0, {0xFF});
    b.flash.set_reset_line(false);
    EXPECT_EQ(b.run(0x9F, 1), std::vector<uint8_t>{0xFF}) << "held in reset";
    b.flash.set_reset_line(true);
    EXPECT_EQ(b.run(0x9F, 1), std::vector<uint8_t>{0xFF}) << "recovering";
    // Recovery is counted from the rising edge of the reset line and is over within 41 us. Reads
    // before that return 0xFF, the same as during reset.
    b.wait_us(41);
    EXPECT_EQ(b.run(0x9F, 1), std::vector<uint8_t>{0x20});
    EXPECT_FALSE(b.flash.four_byte_addressing());
    EXPECT_EQ(b.flash.config_register(), 0xFB);
    EXPECT_EQ(b.flash.resets(), 1U);
}

TEST(OctalFlash, NeverReadyAfterTheNthCommandOfItsKind)
{
    // The first program completes normally; the second is the one that leaves the part busy for
    // good.
    FlashBench b(with_fault(OspiConfig::Fault::Kind::NeverReady, OspiConfig::Fault::After::Program, 2));
    for (int i = 0; i < 2; ++i) {
        b.run(0x06);
        b.run(0x12, 0, 4, 0, {0});
        // Far longer than a program takes, so the first one has ended before the second is sent. A
        // busy part would not take the second write enable, and the count would stop at one.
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
    // The command is accepted and counted although no byte changes, so the counter alone does not
    // prove that data was stored.
    EXPECT_EQ(b.flash.programs(), 1U);
    EXPECT_TRUE(b.flash.subsector0_unchanged());
}

// A command as the controller drives it: opcode, lines of instruction, address and data,
// and whether address and data use both edges.
SpiCommand on_lines(uint8_t opcode, unsigned instruction, unsigned address, unsigned data, bool ddr,
                    unsigned address_bytes = 0, unsigned dummy = 0)
{
    SpiCommand c;
    c.opcode = opcode;
    c.instruction_lines = instruction;
    c.address_lines = address;
    c.data_lines = data;
    c.ddr = ddr;
    c.address_bytes = address_bytes;
    c.dummy_cycles = dummy;
    // Two bytes are read by default, matching the two-byte floating answer in the test below. A
    // command that writes must set this back to 0.
    c.read_count = 2;
    return c;
}

struct LinesCase {
    const char *what;
    bool octal_ddr; // the I/O mode register selected octal DDR before the command
    SpiCommand command;
    bool understood;
};

void PrintTo(const LinesCase &c, std::ostream *os) { *os << c.what; }

class OctalFlashLines : public testing::TestWithParam<LinesCase> {};

TEST_P(OctalFlashLines, ReadsAnswerOnlyOnTheLinesOfTheInterface)
{
    const LinesCase &c = GetParam();
    FlashBench b;
    // The switch itself is made in extended SPI: enable, then 0xE7 written to register address 0.
    // The ASSERT stops the case if the mode was not entered, since the answers below would then
    // mean nothing.
    if (c.octal_ddr) {
        b.run(0x06);
        b.run(0x81, 0, 3, 0, {0xE7});
        ASSERT_EQ(b.flash.interface(), OctalFlash::Interface::OctalDdr);
    }
    const std::vector<uint8_t> floating(2, 0xFF);
    const std::vector<uint8_t> answer = b.flash.execute(c.command);
    if (c.understood) {
        EXPECT_NE(answer, floating);
        EXPECT_EQ(b.flash.misunderstood(), 0U);
    } else {
        EXPECT_EQ(answer, floating);
        // Exactly one, so the commands that selected the mode were all understood and only the
        // tested one was not.
        EXPECT_EQ(b.flash.misunderstood(), 1U);
    }
}

// In extended SPI the opcode goes on one line and each command fixes its own address and data
// lines: 0xCC needs eight for both, 0x13 one for both. In octal DDR everything takes eight lines
// and both edges. The names become test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    OctalFlash, OctalFlashLines,
    testing::Values(LinesCase{"id_1_0_1", false, on_lines(0x9F, 1, 1, 1, false), true},
                    LinesCase{"id_on_eight_lines_in_extended_spi", false, on_lines(0x9F, 8, 8, 8, false), false},
                    LinesCase{"id_data_on_eight_lines", false, on_lines(0x9F, 1, 1, 8, false), false},
                    LinesCase{"id_double_data_rate_in_extended_spi", false, on_lines(0x9F, 1, 1, 1, true), false},
                    LinesCase{"octal_io_read_1_8_8", false, on_lines(0xCC, 1, 8, 8, false, 4, 16), true},
                    LinesCase{"octal_io_read_address_on_one_line", false, on_lines(0xCC, 1, 1, 8, false, 4, 16), false},
                    LinesCase{"octal_io_read_data_on_one_line", false, on_lines(0xCC, 1, 8, 1, false, 4, 16), false},
                    LinesCase{"single_line_read_with_octal_data", false, on_lines(0x13, 1, 1, 8, false, 4), false},
                    LinesCase{"id_8_0_8_ddr_in_octal_ddr", true, on_lines(0x9F, 8, 8, 8, true), true},
                    LinesCase{"id_1_0_1_in_octal_ddr", true, on_lines(0x9F, 1, 1, 1, false), false},
                    LinesCase{"id_8_0_8_single_rate_in_octal_ddr", true, on_lines(0x9F, 8, 8, 8, false), false}),
    [](const auto &param) { return std::string(param.param.what); });

TEST(OctalFlash, WritesOnTheWrongLinesDoNothing)
{
    FlashBench b;
    const std::vector<uint8_t> before = b.flash.contents(0, 8);
    SpiCommand enable = on_lines(0x06, 8, 8, 8, false);
    enable.read_count = 0;
    b.flash.execute(enable);
    EXPECT_FALSE(b.flash.write_enabled()) << "a write enable on eight lines in extended SPI";
    // A proper write enable, so that what follows is refused for its lines and not for a missing
    // latch.
    b.run(0x06);
    SpiCommand program = on_lines(0x12, 1, 1, 8, false, 4);
    program.read_count = 0;
    program.write_data = std::vector<uint8_t>(8, 0);
    b.flash.execute(program);
    // Here only the address is on the wrong lines, while the program above had only its data
    // wrong.
    SpiCommand erase = on_lines(0x21, 1, 8, 1, false, 4);
    erase.read_count = 0;
    b.flash.execute(erase);
    EXPECT_EQ(b.flash.contents(0, 8), before);
    EXPECT_EQ(b.flash.programs() + b.flash.erases(), 0U);
    EXPECT_TRUE(b.flash.write_enabled()) << "the latch waits for a command it understands";
}

TEST(OctalFlash, ResetReturnsToExtendedSpi)
{
    FlashBench b;
    b.run(0x06);
    b.run(0x81, 0, 3, 0, {0xC7});
    EXPECT_EQ(b.flash.interface(), OctalFlash::Interface::OctalDdr);
    b.flash.set_reset_line(false);
    b.flash.set_reset_line(true);
    b.wait_us(41);
    EXPECT_EQ(b.flash.interface(), OctalFlash::Interface::ExtendedSpi);
    EXPECT_EQ(b.run(0x9F, 1), std::vector<uint8_t>{0x20});
}

TEST(OctalFlash, ReportNamesTheIdentificationAndTheCounts)
{
    FlashBench b;
    b.run(0x06);
    // Address 0 lies in the first subsector, so the erase alone turns subsector0_unchanged false
    // while the program count stays 0.
    b.run(0x21, 0, 4, 0);
    // The whole object is compared, so a key added to the report fails this test until it is
    // listed here.
    EXPECT_EQ(b.flash.report(), (nlohmann::json{{"id", "0x20BB18"}, {"programs", 0}, {"erases", 1},
                                                {"subsector0_unchanged", false}}));
}

} // namespace octal_flash_test
