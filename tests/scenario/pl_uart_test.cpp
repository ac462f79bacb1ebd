// The PL UART test on the virtual board: the settings and the two lines at 115200 baud,
// 8N1, and a transmitter that never drains.
#include "device_scenarios.h"
#include "scenario_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pl_uart_test {

using vboard::Board;
using vboard::RunReport;
using vboard::TraceEntry;

// The settings line goes to the console only: the UART's own output, checked as `tx` below, holds
// just the first and third lines.
const std::string kConsoleLines = "Testing UART\r\n115200,8,N,1\r\nHello world!\r\n";

TEST(PlUart, ProgramsTheUartThenSendsTheTwoLines)
{
    run_and_inspect(device_scenario("pl_uart"), [](Board &board, const RunReport &r) {
        EXPECT_EQ(test_output(r.console, "PL UART"), kConsoleLines);
        ASSERT_EQ(r.batches.at(0).tests.at(0).result, "COMPLETED");
        EXPECT_EQ(r.batches[0].result, 0x80000000U) << "completed is no failure";
        EXPECT_EQ(r.devices["pl_uart"]["tx"], "Testing UART\r\nHello world!\r\n");
        EXPECT_EQ(r.devices["pl_uart"]["divisor"], 54);
        EXPECT_EQ(r.devices["pl_uart"]["format"], "8N1");
        // With 16 clocks per bit, divisor 54 gives 115739.58 baud from a clock of about 99.999
        // MHz, some 0.5% above the nominal 115200.
        EXPECT_NEAR(r.devices["pl_uart"]["baud"].get<double>(), 115739.58, 0.01);

        std::vector<std::string> writes;
        for (const TraceEntry &e : board.trace().entries()) {
            // Keeps only writes to the 4 KiB page at 0xB2001000; reads are dropped, so the number
            // of status polls doesn't matter.
            if (e.kind == TraceEntry::Kind::Write && (e.address >> 12) == 0xB2001)
                writes.push_back(e.what + " " + std::to_string(e.value));
        }
        // LCR 128 sets the divisor latch bit, so the next three writes load the divisor: low byte
        // 255, high byte 0, then low byte 54. Clearing LCR turns the same offset back into the
        // transmit register.
        std::vector<std::string> expected = {"pl_uart.LCR 128",      "pl_uart.RBR/THR/DLL 255", "pl_uart.IER/DLM 0",
                                             "pl_uart.RBR/THR/DLL 54", "pl_uart.LCR 0",         "pl_uart.LCR 3",
                                             "pl_uart.IIR/FCR 1"};
        // `to_string` promotes the char to int, so 'T' is expected as "84".
        for (const char c : std::string("Testing UART\r\nHello world!\r\n"))
            expected.push_back("pl_uart.RBR/THR/DLL " + std::to_string(c));
        EXPECT_EQ(writes, expected);
    });
}

TEST(PlUart, StuckTransmitterFailsTheTestInsteadOfHangingTheExecutive)
{
    const RunReport r = run_scenario(device_scenario("pl_uart_stuck"));
    EXPECT_EQ(test_output(r.console, "PL UART"),
              kConsoleLines + "PL UART transmitter is stuck: its holding register never emptied\r\n");
    ASSERT_EQ(r.batches.at(0).tests.at(0).result, "FAILED");
    // Bit 5 marks this test as failed, on top of the 0x80000000 a run without failures gives.
    EXPECT_EQ(r.batches[0].result, 0x80000020U);
    EXPECT_EQ(r.devices["pl_uart"]["tx"], "");
    EXPECT_FALSE(r.stopped);
    // Two bytes are taken (shift register, FIFO); the third waits out its bound, 100000
    // polls about a microsecond apart.
    EXPECT_LT(r.batches[0].tests[0].virtual_s, 1.0);
}

} // namespace pl_uart_test
