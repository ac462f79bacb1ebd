// The 16550 primitives against the 16550 model: the divisor routine's exact writes, the
// polled send, and the bounded send on a transmitter that never drains.
#include "attached_board.h"
#include "bus_accesses.h"

#include "kstatus.h"
#include "kuartns550_l.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuartns550_test {

// Drives the 16550 routines on the modelled UART and checks two views of the result: the exact
// sequence of bus accesses, and the model's own state, such as divisor, line format and bytes
// sent. The routines take the block's base address, while the registers start 0x1000 above it and
// lie four bytes apart, which puts line control at 0xB200100C and line status at 0xB2001014. The
// line timing test also writes registers directly.
constexpr UINTPTR kBlock = 0xB2000000;

struct UartBoard : AttachedBoard {
    explicit UartBoard(const vboard::Scenario &s = {}) : AttachedBoard(s)
    {
        board.trace().keep(true, vboard::Trace::Scope::BusOnly);
    }
    std::vector<std::string> accesses() { return bus_accesses(board.trace()); }
};

struct BaudCase {
    u32 baud;
    u32 line_control; // found in LCR
    // The divisor is the clock over 16 times the rate: 99999000 / (16 * 9600) is about 651, or
    // 0x28B, split into 0x02 and 0x8B. Rate 0 is expected to give divisor 0.
    u32 high, low;    // divisor bytes
};

void PrintTo(const BaudCase &c, std::ostream *os) { *os << c.baud << " baud"; }

class UartSetBaud : public testing::TestWithParam<BaudCase> {};

TEST_P(UartSetBaud, WritesTheLowByteTwiceAroundTheHighByteBehindDlab)
{
    UartBoard b;
    // Planted before the trace is cleared, so the write is not counted among the routine's own.
    b.board.bus().write(0xB200100C, 4, GetParam().line_control);
    b.board.trace().clear();
    KUartNs550_SetBaud(kBlock, 99999000, GetParam().baud);
    const u32 lcr = GetParam().line_control;
    char text[5][40];
    std::snprintf(text[0], sizeof text[0], "R 0xB200100C 0x%X", lcr);
    std::snprintf(text[1], sizeof text[1], "W 0xB200100C 0x%X", lcr | 0x80);
    std::snprintf(text[2], sizeof text[2], "W 0xB2001004 0x%X", GetParam().high);
    std::snprintf(text[3], sizeof text[3], "W 0xB2001000 0x%X", GetParam().low);
    std::snprintf(text[4], sizeof text[4], "W 0xB200100C 0x%X", lcr);
    // With the low byte at 0xFF first, the divisor cannot fall below 0xFF while the high byte
    // changes. For 9600 baud it ends its way through 0x2FF at 0x28B.
    EXPECT_EQ(b.accesses(), (std::vector<std::string>{text[0], text[1], "W 0xB2001000 0xFF", text[2], text[3], text[4]}));
    EXPECT_EQ(b.board.pl_uart().divisor(), GetParam().high << 8 | GetParam().low);
    EXPECT_EQ(b.board.pl_uart().line_control(), lcr);
    // Offset 0 is the transmit register whenever DLAB is clear, so a divisor byte written without
    // it would go out on the line.
    EXPECT_TRUE(b.board.pl_uart().transmitted().empty()) << "no byte went out";
}

INSTANTIATE_TEST_SUITE_P(Uart, UartSetBaud,
                         testing::Values(BaudCase{115200, 0x00, 0x00, 0x36}, BaudCase{9600, 0x03, 0x02, 0x8B},
                                         BaudCase{0, 0x1B, 0x00, 0x00}, BaudCase{300, 0x03, 0x51, 0x61}),
                         [](const testing::TestParamInfo<BaudCase> &param) { return "baud" + std::to_string(param.param.baud); });

TEST(Uart, SendByteOnAnEmptyTransmitterReadsTheStatusOnceThenWrites)
{
    UartBoard b;
    KUartNs550_SendByte(kBlock, 'A');
    EXPECT_EQ(b.accesses(), (std::vector<std::string>{"R 0xB2001014 0x60", "W 0xB2001000 0x41"}));
}

TEST(Uart, TheLineSendsACharacterPerTenBitsAtTheProgrammedRate)
{
    UartBoard b;
    b.board.pacer().set_access_cost(0); // the line's timing alone
    KUartNs550_SetBaud(kBlock, 99999000, 115200);
    b.board.bus().write(0xB200100C, 4, 0x03);
    // Enables the FIFO, so that "i" and "!" can queue while "H" is being shifted out.
    b.board.bus().write(0xB2001008, 4, 0x01);
    for (const char c : std::string("Hi!"))
        b.board.bus().write(0xB2001000, 4, static_cast<u8>(c));
    // 10 bits x 16 x 54 clocks of 99,999,000 Hz: 86.4 us a character.
    const uint64_t character = (10ULL * 16 * 54 * vboard::kCounterHz + 99999000 / 2) / 99999000;
    vboard::Uart16550 &uart = b.board.pl_uart();
    EXPECT_EQ(b.board.bus().read(0xB2001014, 4), 0x00U) << "two bytes in the FIFO";
    // One count short of a full character, nothing may have been sent yet; the next count
    // completes it.
    b.board.clock().advance(character - 1);
    EXPECT_EQ(uart.transmitted(), "");
    b.board.clock().advance(1);
    EXPECT_EQ(uart.transmitted(), "H");
    b.board.clock().advance(character);
    EXPECT_EQ(b.board.bus().read(0xB2001014, 4), 0x20U) << "FIFO empty, last byte on the line";
    b.board.clock().advance(character);
    EXPECT_EQ(uart.transmitted(), "Hi!");
    EXPECT_EQ(b.board.bus().read(0xB2001014, 4), 0x60U);
    EXPECT_EQ(uart.format(), "8N1");
    // The whole-number divisor 54 gives 99999000 / (16 * 54), about 0.5% above the 115200 asked
    // for.
    EXPECT_NEAR(*uart.baud(), 115739.58, 0.01);
}

TEST(Uart, BoundedSendGivesUpOnAStuckTransmitterWithoutWriting)
{
    vboard::Scenario s;
    s.pl_uart.stuck = true;
    UartBoard b(s);
    EXPECT_EQ(KUartNs550_SendByteTimeout(kBlock, 'a', 3), static_cast<u32>(KST_SUCCESS)) << "into the shift register";
    EXPECT_EQ(KUartNs550_SendByteTimeout(kBlock, 'b', 3), static_cast<u32>(KST_SUCCESS)) << "into the holding register";
    // Both registers are now full and never drain, so the trace from here on shows only the send
    // that must fail.
    b.board.trace().clear();
    EXPECT_EQ(KUartNs550_SendByteTimeout(kBlock, 'c', 3), static_cast<u32>(KST_FAILURE));
    // A limit of 3 means three status reads, and the absence of a write shows the byte was
    // dropped.
    EXPECT_EQ(b.accesses(), (std::vector<std::string>(3, "R 0xB2001014 0x0")));
    EXPECT_EQ(b.board.pl_uart().transmitted(), "");
}

} // namespace kuartns550_test
