// The console's byte path: the UART and debug-channel primitives register by register,
// and the debug-channel copy with prompt, slow, absent, late and detaching debug hosts.
#include "attached_board.h"
#include "fresh_process.h"

#include "kcoresightpsdcc.h"
#include "kel_printf.h"
#include "kuartsbl_hw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace console_byte_path_test {

using vboard::TraceEntry;

constexpr uint64_t kConsoleUart = 0xF1920000;
constexpr uint64_t kMdccsrTxFull = 1ULL << 29;
constexpr uint64_t kMdccsrRxFull = 1ULL << 30;
constexpr uint64_t kCountsPerUs = vboard::kCounterHz / 1'000'000; // 99
constexpr uint64_t kCountsPerMs = vboard::kCounterHz / 1'000;     // 99,999

// One trace entry as "<kind> <what>", enough to compare register sequences.
std::string step_of(const TraceEntry &e)
{
    switch (e.kind) {
    case TraceEntry::Kind::Read:
        return "read " + e.what;
    case TraceEntry::Kind::Write:
        return "write " + e.what;
    case TraceEntry::Kind::SysRead:
        return "mrs " + e.what;
    case TraceEntry::Kind::SysWrite:
        return "msr " + e.what;
    case TraceEntry::Kind::Barrier:
    case TraceEntry::Kind::Maintenance:
        return e.what;
    }
    return "?";
}

std::vector<std::string> steps_of(const std::vector<TraceEntry> &entries)
{
    std::vector<std::string> steps;
    for (const TraceEntry &e : entries)
        steps.push_back(step_of(e));
    return steps;
}

// ---------------------------------------------------------------------------------------
// Byte primitives, register by register.
// ---------------------------------------------------------------------------------------
class ConsoleBytePrimitives : public ::testing::Test {
protected:
    vboard::Board &board() { return fixture.board; }
    const std::vector<TraceEntry> &traced() { return board().trace().entries(); }
    void start_trace()
    {
        board().trace().clear();
        board().trace().keep(true);
    }

    AttachedBoard fixture;
};

TEST_F(ConsoleBytePrimitives, UartRecvByteReturnsOnlyTheCharacterBits)
{
    struct {
        uint16_t data_register;
        uint8_t expected;
    } const cases[] = {{0x0F41, 0x41}, {0x0100, 0x00}, {0x08FF, 0xFF}, {0x0461, 0x61}};
    for (const auto &c : cases) {
        board().console_uart().receive(c.data_register);
        start_trace();
        EXPECT_EQ(KUartSbl_RecvByte(kConsoleUart), c.expected) << std::hex << c.data_register;
        EXPECT_EQ(steps_of(traced()), (std::vector<std::string>{"read uart0.UARTFR", "read uart0.UARTDR"}));
    }
    // inbyte is the same read on the console UART.
    board().console_uart().receive(0x0E5A);
    EXPECT_EQ(inbyte(), 'Z');
}

TEST_F(ConsoleBytePrimitives, UartRecvByteWaitsForACharacterToArrive)
{
    const uint64_t start = board().clock().now();
    const uint64_t later = vboard::VirtualClock::counts_from_us(1000);
    board().clock().schedule_in(later, [this] { board().console_uart().receive(0x0042); });
    EXPECT_EQ(KUartSbl_RecvByte(kConsoleUart), 0x42);
    EXPECT_GE(board().clock().now() - start, later);
}

TEST_F(ConsoleBytePrimitives, UartSendBytePollsFlagsUntilTheLineTakesTheOldestByte)
{
    // One byte on the line and 32 in the FIFO: full until the first byte's stop bit ends,
    // one character (10 bit times at 115200 baud) after it was written.
    const vboard::Pl011 &uart = board().console_uart();
    KUartSbl_SendByte(kConsoleUart, 'a');
    // Written one access before now: the data register write costs one access.
    const uint64_t first_leaves = board().clock().now() - board().pacer().access_cost() + uart.character_counts();
    for (int i = 0; i < 32; ++i)
        KUartSbl_SendByte(kConsoleUart, 'b');
    start_trace();
    KUartSbl_SendByte(kConsoleUart, 'c');

    const auto &t = traced();
    ASSERT_EQ(steps_of(t), (std::vector<std::string>{"read uart0.UARTFR", "read uart0.UARTFR", "read uart0.UARTFR",
                                                     "read uart0.UARTFR", "write uart0.UARTDR"}));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(t[i].value & 0x20, 0u) << "poll " << i << " should see TXFF";
    EXPECT_EQ(t[3].value & 0x20, 0u);
    // The third identical poll skips ahead to the byte leaving, not past it.
    EXPECT_EQ(t[3].time, first_leaves);
    EXPECT_EQ(t[4].value, uint64_t{'c'});
    EXPECT_EQ(uart.transmitted(), "a");
    EXPECT_EQ(uart.character_counts(), (10 * vboard::kCounterHz + 115200 / 2) / 115200);
}

TEST_F(ConsoleBytePrimitives, DccSendByteIntoEmptyChannelIsStatusWriteIsb)
{
    start_trace();
    KCoresightPs_DccSendByte(0, 0xC3);

    const auto &t = traced();
    ASSERT_EQ(steps_of(t), (std::vector<std::string>{"mrs mdccsr_el0", "msr dbgdtrtx_el0", "ISB"}));
    EXPECT_EQ(t[0].value & kMdccsrTxFull, 0u);
    EXPECT_EQ(t[1].value, 0xC3u);
}

TEST_F(ConsoleBytePrimitives, DccSendByteWaitsWithBarrierBeforeEachStatusRead)
{
    board().system_counter().set_enabled(true);
    board().debug_host().set_drain_delay(20 * kCountsPerUs);
    KCoresightPs_DccSendByte(0, 'x');
    start_trace();
    KCoresightPs_DccSendByte(0, 'y');

    // Leave out the timer reads; what remains is the channel protocol.
    std::vector<TraceEntry> channel;
    for (const TraceEntry &e : traced()) {
        if (e.what != "cntpct_el0" && e.what != "cntfrq_el0")
            channel.push_back(e);
    }
    ASSERT_GE(channel.size(), 5u);
    EXPECT_EQ(step_of(channel[0]), "mrs mdccsr_el0");
    EXPECT_NE(channel[0].value & kMdccsrTxFull, 0u);
    const size_t n = channel.size();
    for (size_t i = 1; i + 2 < n; i += 2) {
        EXPECT_EQ(step_of(channel[i]), "DSB SY") << "at " << i;
        EXPECT_EQ(step_of(channel[i + 1]), "mrs mdccsr_el0") << "at " << i;
    }
    EXPECT_EQ(channel[n - 3].value & kMdccsrTxFull, 0u) << "written only once the host read the previous byte";
    EXPECT_EQ(step_of(channel[n - 2]), "msr dbgdtrtx_el0");
    EXPECT_EQ(step_of(channel[n - 1]), "ISB");
    EXPECT_EQ(board().debug_host().overruns(), 0u);
}

TEST_F(ConsoleBytePrimitives, DccRecvByteReadsWhenReceiveFull)
{
    board().debug_host().send(0xA5);
    start_trace();
    EXPECT_EQ(KCoresightPs_DccRecvByte(0), 0xA5);

    const auto &t = traced();
    ASSERT_EQ(steps_of(t), (std::vector<std::string>{"mrs mdccsr_el0", "mrs dbgdtrrx_el0", "ISB"}));
    EXPECT_NE(t[0].value & kMdccsrRxFull, 0u);
}

TEST_F(ConsoleBytePrimitives, OutbyteWritesUartThenDebugChannel)
{
    start_trace();
    outbyte('\n');

    const auto &t = traced();
    ASSERT_EQ(steps_of(t), (std::vector<std::string>{"read uart0.UARTFR", "write uart0.UARTDR", "mrs mdccsr_el0",
                                                     "msr dbgdtrtx_el0", "ISB"}));
    EXPECT_EQ(t[1].address, kConsoleUart);
    EXPECT_EQ(t[1].value, uint64_t{'\n'});
    EXPECT_EQ(t[3].value, uint64_t{'\n'});
}

// ---------------------------------------------------------------------------------------
// The debug-channel copy with hosts that drain slowly, never, late, or stop. The copy keeps
// what it learnt of the host in the firmware's state, which only a power-on clears: each
// case expects it as at power-on (every test runs in a process of its own) and runs in a
// child process, so that it leaves the caller's state as it found it.
// ---------------------------------------------------------------------------------------
struct HostSetup {
    bool present = true;
    double drain_us = 1;
    bool counter_runs = true;
    bool cntfrq_programmed = true;
};

constexpr uint64_t kFirstWait = kCountsPerMs;      // before a host has been seen
constexpr uint64_t kHostWait = 250 * kCountsPerMs; // once one has been seen
constexpr size_t kBacklogSize = 2048;

class DebugChannelCopy : public ::testing::Test {
protected:
    void power(const HostSetup &setup)
    {
        vboard::Scenario s;
        s.dcc_host.present = setup.present;
        s.dcc_host.drain_us = setup.drain_us;
        fixture = std::make_unique<AttachedBoard>(s);
        // As the boot code leaves them, unless the case says otherwise.
        board().system_counter().set_enabled(setup.counter_runs);
        if (setup.cntfrq_programmed)
            board().cpu().poke(vboard::SysReg::cntfrq_el0, vboard::kCounterHz);
    }

    // Virtual time that sending `text` through the console took.
    uint64_t counts_to_send(const std::string &text)
    {
        const uint64_t start = board().clock().now();
        for (char c : text)
            outbyte(c);
        return board().clock().now() - start;
    }

    // The host reads what is in the channel now, as a debugger looking at it would.
    void host_reads_channel()
    {
        host().set_present(true);
        host().drain_now();
    }

    vboard::Board &board() { return fixture->board; }
    vboard::DebugHost &host() { return board().debug_host(); }
    std::string uart_out() { return fixture->console(); }

    std::unique_ptr<AttachedBoard> fixture;
};

class PromptHost : public DebugChannelCopy, public ::testing::WithParamInterface<double> {};

TEST_P(PromptHost, GetsEveryByteAfterWaitingForIt)
{
    in_fresh_process([&] {
        const double drain_us = GetParam();
        power({.present = true, .drain_us = drain_us});
        const std::string text = "Testing Clocks\r\n";

        const uint64_t took = counts_to_send(text);

        EXPECT_EQ(uart_out(), text);
        EXPECT_EQ(host().received().size() + 1, text.size()) << "all but the last byte drained so far";
        host().drain_now();
        EXPECT_EQ(host().received(), text);
        EXPECT_EQ(host().overruns(), 0u);
        // Every byte after the first waited for the host to read the one before.
        EXPECT_GE(took, static_cast<uint64_t>((text.size() - 1) * drain_us * kCountsPerUs));
    });
}

// Up to just under the first wait.
INSTANTIATE_TEST_SUITE_P(DrainDelaysUs, PromptHost, ::testing::Values(1.0, 200.0, 900.0));

class SlowHost : public DebugChannelCopy, public ::testing::WithParamInterface<double> {};

TEST_P(SlowHost, GetsTheKeptBytesOnceSeenAndThenEveryByteInOrder)
{
    in_fresh_process([&] {
        const double drain_us = GetParam();
        const auto drain = static_cast<uint64_t>(drain_us * kCountsPerUs);
        power({.present = true, .drain_us = drain_us});
        const std::string first = "Testing Clocks\r\n";
        const std::string later = "Clocks Test PASSED\r\n";

        // The first wait ends before this host reads: the copies are kept, the console
        // goes on without waiting.
        const uint64_t took_first = counts_to_send(first);
        EXPECT_GE(took_first, kFirstWait);
        EXPECT_LT(took_first, kFirstWait + 20 * kCountsPerUs);
        board().clock().advance(drain);
        ASSERT_EQ(host().received(), "T");

        // The host has been seen: the kept bytes go first, each waiting for the host.
        const uint64_t took_later = counts_to_send(later);
        EXPECT_GE(took_later, (first.size() - 1 + later.size() - 1) * drain);
        host().drain_now();
        EXPECT_EQ(host().received(), first + later);
        EXPECT_EQ(host().overruns(), 0u);
        EXPECT_EQ(uart_out(), first + later);
    });
}

// Slower than the first wait: 1.5 ms, and a debugger that polls the channel every 50 ms.
INSTANTIATE_TEST_SUITE_P(DrainDelaysUs, SlowHost, ::testing::Values(1500.0, 50000.0));

class AbsentHost : public DebugChannelCopy, public ::testing::WithParamInterface<bool> {};

TEST_P(AbsentHost, OneByteWaitsAboutOneMillisecondThenCopiesAreKeptWithoutWaiting)
{
    in_fresh_process([&] {
        power({.present = false, .cntfrq_programmed = GetParam()});

        EXPECT_LT(counts_to_send("a"), 10 * kCountsPerUs) << "an empty channel takes the first byte at once";
        const uint64_t gave_up_after = counts_to_send("b");
        EXPECT_GE(gave_up_after, kFirstWait);
        EXPECT_LE(gave_up_after, kFirstWait + 10 * kCountsPerUs);
        EXPECT_LT(counts_to_send("the rest of the line\r\n"), 10 * kCountsPerUs);

        EXPECT_EQ(uart_out(), "ab" "the rest of the line\r\n") << "the console itself loses nothing";
        EXPECT_EQ(host().overruns(), 0u) << "never written over an unread byte";
        host_reads_channel();
        EXPECT_EQ(host().received(), "a");
    });
}

INSTANTIATE_TEST_SUITE_P(CntfrqProgrammedOrNot, AbsentHost, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &case_info) {
                             return case_info.param ? "CntfrqProgrammed" : "CntfrqZero";
                         });

TEST_F(DebugChannelCopy, HostAttachedLateGetsTheKeptBytesFirst)
{
    in_fresh_process([&] {
        power({.present = false, .drain_us = 300});
        counts_to_send("abc"); // a is written, b waits and is kept, c is kept at once
        host_reads_channel();

        const uint64_t took = counts_to_send("X");
        EXPECT_GE(took, 2 * 300 * kCountsPerUs) << "b and c each waited for the host before X";
        EXPECT_LT(took, kFirstWait);
        counts_to_send("Z\r\n");
        host().drain_now();

        EXPECT_EQ(host().received(), "abcXZ\r\n");
        EXPECT_EQ(host().overruns(), 0u);
        EXPECT_EQ(uart_out(), "abcXZ\r\n");
    });
}

TEST_F(DebugChannelCopy, HostThatDetachesCostsOneLongWaitThenNothing)
{
    in_fresh_process([&] {
        power({.present = true, .drain_us = 5});
        counts_to_send("seen\r\n");
        board().clock().advance(10 * kCountsPerUs);
        host().set_present(false);

        EXPECT_LT(counts_to_send("x"), 10 * kCountsPerUs) << "the channel was drained before the host left";
        const uint64_t gave_up_after = counts_to_send("y");
        EXPECT_GE(gave_up_after, kHostWait);
        EXPECT_LE(gave_up_after, kHostWait + 10 * kCountsPerUs);
        EXPECT_LT(counts_to_send("z\r\n"), 10 * kCountsPerUs);
        EXPECT_EQ(host().received(), "seen\r\n");
        EXPECT_EQ(uart_out(), "seen\r\nxyz\r\n");
    });
}

TEST_F(DebugChannelCopy, KeptBytesAreTheLatestWhenMoreWaitThanTheBacklogHolds)
{
    in_fresh_process([&] {
        power({.present = false, .drain_us = 1});
        std::string text;
        for (size_t i = 0; text.size() < kBacklogSize + 500; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        counts_to_send("a" + text);
        host_reads_channel();

        counts_to_send("Z");
        host().drain_now();
        EXPECT_EQ(host().received(), "a" + text.substr(text.size() - kBacklogSize) + "Z");
        EXPECT_EQ(host().overruns(), 0u);
    });
}

TEST_F(DebugChannelCopy, StoppedCounterStillBoundsTheWait)
{
    in_fresh_process([&] {
        power({.present = false, .counter_runs = false});
        counts_to_send("ab");
        EXPECT_EQ(counts_to_send("cd"), 2 * 2 * board().pacer().access_cost())
            << "the channel is taken as absent after the bounded wait: only the UART's two accesses a byte take time";
        EXPECT_EQ(uart_out(), "abcd");
        EXPECT_EQ(host().overruns(), 0u);
    });
}

TEST_F(DebugChannelCopy, PrintedTextReachesUartAndHost)
{
    in_fresh_process([&] {
        power({.present = true, .drain_us = 5});
        kel_printf("%s Test %s\r\n", "DRAM", "PASSED");
        host().drain_now();
        EXPECT_EQ(uart_out(), "DRAM Test PASSED\r\n");
        EXPECT_EQ(host().received(), "DRAM Test PASSED\r\n");
    });
}

} // namespace console_byte_path_test
