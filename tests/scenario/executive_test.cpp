// The test executive end to end: the board-name handshake with the SC, the banners, the
// dispatch of requested tests in table order and the result register.
#include "operator_settings.h"
#include "scenario_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace executive_test {

using vboard::Board;
using vboard::PmcGlobal;
using vboard::RunReport;
using vboard::Scenario;
using vboard::TraceEntry;

// Frames the executive's own banner above and below. kDots closes a single test's section instead.
const std::string kStars = "********************************************************";
const std::string kDots = "........................................................";

// The name goes in unpadded, so an empty one leaves only the surrounding spaces between the stars.
// The tests compare whole banners, so a change of spacing here shows in nearly all of them.
std::string banner(const std::string &name)
{
    return "\r\n" + kStars + "\r\n**              " + name + " - Board Test            **\r\n" + kStars;
}

// Each mask is one batch and each bit in it one requested test: {0x101} asks for bits 0 and 8 in
// one batch, {0x1, 0x100, 0x1} runs three batches in turn.
Scenario batches(std::vector<uint32_t> masks, std::string name = "TQB710")
{
    Scenario s;
    s.board_name = std::move(name);
    s.batches = std::move(masks);
    return s;
}

// Values the firmware wrote to one PMC register, in order.
std::vector<uint32_t> firmware_writes(const Board &board, uint64_t offset)
{
    std::vector<uint32_t> values;
    // The cast only gives access to the trace. The loop reads the entries and changes nothing.
    for (const TraceEntry &e : const_cast<Board &>(board).trace().entries()) {
        // Repeated values are kept, so a handshake of 0x80, 0x80, 0xFF comes back as three entries
        // and the number of answers can be checked too.
        if (e.kind == TraceEntry::Kind::Write && e.address == PmcGlobal::kBase + offset)
            values.push_back(static_cast<uint32_t>(e.value));
    }
    return values;
}

// Three letters and the ending zero byte fill exactly one 32-bit word, the shortest transfer that
// still carries a full word of name.
TEST(Executive, ThreeLetterNameInOneWordThenOneBatch)
{
    const RunReport r = run_scenario(batches({0x1}, "ABC"));
    ASSERT_FALSE(r.stopped) << r.stopped->reason;
    // rfind with position 0 can match only at the start, so this asks whether the console begins
    // with the banner.
    EXPECT_EQ(r.console.rfind(banner("ABC"), 0), 0U) << r.console.substr(0, 200);
    // Banner and test heading are searched as one string: anything printed between them fails the
    // check.
    EXPECT_NE(r.console.find(banner("ABC") + "\n\r\n\r   **          ABC - Clocks Test            **\r\n" + kDots +
                             "\n\r\n\rTesting Clocks\r\n"),
              std::string::npos);
    EXPECT_NE(r.console.find("\n\rClocks Test PASSED!!\r\n" + kDots + "\r\n"), std::string::npos);
    ASSERT_EQ(r.batches.size(), 1U);
    // Bit 31 marks a finished batch and the lower bits name failed tests, so 0x80000000 means
    // finished with no failure.
    EXPECT_EQ(r.batches[0].result, 0x80000000U);
    ASSERT_EQ(r.batches[0].tests.size(), 1U);
    EXPECT_EQ(r.batches[0].tests[0].name, "Clocks");
    EXPECT_EQ(r.batches[0].tests[0].result, "PASSED");
    EXPECT_EQ(r.exit_status(), 0);
}

// A word carries its characters from the low byte up: 0x34333231 is "1234". The handshake starts
// with 0x80 before any word, then has 0x80 for each word that leaves the name open and 0xFF for
// the one that ends it.
struct NameCase {
    const char *what;
    std::vector<uint32_t> words;
    std::string shown;                    // the name in the banner
    std::vector<uint32_t> handshake;      // the executive's writes to GGS_REG_CTRL
};

// GoogleTest finds this by argument type and shows the description in place of the raw bytes of
// the struct.
void PrintTo(const NameCase &c, std::ostream *os) { *os << c.what; }


class NameTransfer : public testing::TestWithParam<NameCase> {};

TEST_P(NameTransfer, StoresTheNameAndAnswersEachWord)
{
    Scenario s = batches({0x1});
    // The raw words decide what the SC sends: the banner expected below is the case's own, not the
    // default TQB710.
    s.sc.words = GetParam().words;
    run_and_inspect(s, [](Board &board, const RunReport &r) {
        EXPECT_EQ(r.console.rfind(banner(GetParam().shown), 0), 0U) << r.console.substr(0, 200);
        EXPECT_EQ(firmware_writes(board, PmcGlobal::kGgs3), GetParam().handshake);
        // The closing 0xFF stays in the register after the run.
        EXPECT_EQ(board.pmc().value(PmcGlobal::kGgs3), 0xFFU);
    });
}

// In 0x5A004241 the bytes arrive as 41, 42, 00, 5A: "AB" is stored, the zero ends the name and the
// 5A is dropped. The twenty-character case still answers all six words, though only the first
// thirteen characters are kept.
INSTANTIATE_TEST_SUITE_P(
    Executive, NameTransfer,
    testing::Values(
        NameCase{"four letters need a further word with a zero low byte", {0x34333231, 0x00000000}, "1234", {0x80, 0x80, 0xFF}},
        NameCase{"a zero byte mid-word ends the name; later bytes are ignored", {0x5A004241}, "AB", {0x80, 0xFF}},
        NameCase{"twenty characters keep the first thirteen",
                 {0x44434241, 0x48474645, 0x4C4B4A49, 0x504F4E4D, 0x54535251, 0x00000000},
                 "ABCDEFGHIJKLM",
                 {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF}},
        NameCase{"an empty name", {0x00000000}, "", {0x80, 0xFF}}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

TEST(Executive, SilentScGivesTheErrorLineAfterTenSecondsThenAnEmptyBanner)
{
    Scenario s = batches({0x1});
    s.sc.silent = true;
    run_and_inspect(s, [](Board &board, const RunReport &r) {
        EXPECT_EQ(r.console.rfind("\r\nError getting board name from SC\r\n" + banner(""), 0), 0U) << r.console.substr(0, 200);
        // The single 0x80 is the opening request. With no word received there is nothing to
        // answer.
        EXPECT_EQ(firmware_writes(board, PmcGlobal::kGgs3), std::vector<uint32_t>{0x80}) << "no write after the time-out";
        ASSERT_EQ(r.batches.size(), 1U);
        EXPECT_EQ(r.batches[0].result, 0x80000000U);
        // The virtual time covers the whole run, the clock test and its pause included, so this is
        // a lower bound on the total and not a measure of the wait alone.
        EXPECT_GT(r.virtual_s, 9.8);
    });
}

// Two full words without a zero byte leave the name open. The error line appears as for a silent
// SC, but the eight letters received still reach the banner.
TEST(Executive, NameThatNeverEndsKeepsWhatArrived)
{
    Scenario s = batches({0x1});
    s.sc.words = std::vector<uint32_t>{0x44434241, 0x48474645};
    const RunReport r = run_scenario(s);
    EXPECT_EQ(r.console.rfind("\r\nError getting board name from SC\r\n" + banner("ABCDEFGH"), 0), 0U)
        << r.console.substr(0, 200);
}

TEST(Executive, RunsRequestedTestsInTableOrderAndMasksTheFailures)
{
    // Clocks passes; the DIP-switch test fails by its timeout: nobody is at the bench.
    Scenario s = batches({0x101});
    s.op = absent_operator();
    run_and_inspect(s, [](Board &board, const RunReport &r) {
        ASSERT_EQ(r.batches.size(), 1U);
        // Bit 31 for the finished batch plus bit 8 for the DIP-switch test, the same bit that
        // requested it.
        EXPECT_EQ(r.batches[0].result, 0x80000100U);
        ASSERT_EQ(r.batches[0].tests.size(), 2U);
        EXPECT_EQ(r.batches[0].tests[0].name, "Clocks");
        EXPECT_EQ(r.batches[0].tests[1].name, "DIP Switches");
        EXPECT_EQ(r.batches[0].tests[1].result, "FAILED");
        EXPECT_LT(r.console.find("Clocks Test PASSED!!"), r.console.find("DIP Switches Test FAILED!!"));
        // Each bit is cleared as its test starts; the result register is 0 while the batch runs.
        EXPECT_EQ(firmware_writes(board, PmcGlobal::kPggs1), (std::vector<uint32_t>{0x100, 0x000}));
        // The 0 written first has bit 31 clear, so a running batch can be told from a finished
        // one.
        EXPECT_EQ(firmware_writes(board, PmcGlobal::kPggs3), (std::vector<uint32_t>{0, 0x80000100}));
        EXPECT_EQ(r.exit_status(), 1);
    });
}

TEST(Executive, RequestBitIsClearedBeforeItsTestRuns)
{
    run_and_inspect(batches({0x1}), [](Board &board, const RunReport &) {
        const auto &entries = board.trace().entries();
        size_t cleared = 0, first_counter_read = 0;
        // Index 0 doubles as "not found yet", so each variable keeps its first match. If the
        // address is never accessed, first_counter_read stays 0 and the comparison below fails.
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!cleared && entries[i].kind == TraceEntry::Kind::Write && entries[i].address == PmcGlobal::kBase + PmcGlobal::kPggs1)
                cleared = i;
            if (!first_counter_read && entries[i].is_bus() && entries[i].address == 0xB0000000)
                first_counter_read = i;
        }
        ASSERT_NE(cleared, 0U);
        EXPECT_LT(cleared, first_counter_read);
    });
}

// Bit 9 belongs to no test, so nothing clears it and the batch ends at once with the result of a
// batch without failures.
TEST(Executive, RequestWithNoKnownBitRunsAnEmptyBatchAndLeavesTheBit)
{
    run_and_inspect(batches({0x200}), [](Board &board, const RunReport &r) {
        ASSERT_EQ(r.batches.size(), 1U);
        EXPECT_EQ(r.batches[0].result, 0x80000000U);
        EXPECT_TRUE(r.batches[0].tests.empty());
        EXPECT_EQ(board.pmc().value(PmcGlobal::kPggs1), 0x200U);
        EXPECT_EQ(occurrences(r.console, "\n\r\n\r   **"), 0U) << "no test banner";
    });
}

TEST(Executive, SeveralBatchesEachGetTheirResult)
{
    Scenario s = batches({0x1, 0x100, 0x1});
    s.op = absent_operator(); // so the DIP-switch test fails
    const RunReport r = run_scenario(s);
    // The failure in the middle must not carry over: the third result is 0x80000000 again.
    ASSERT_EQ(r.batches.size(), 3U);
    EXPECT_EQ(r.batches[0].result, 0x80000000U);
    EXPECT_EQ(r.batches[1].result, 0x80000100U);
    EXPECT_EQ(r.batches[2].result, 0x80000000U);
    EXPECT_EQ(occurrences(r.console, banner("TQB710")), 1U) << "the banner is printed once";
}

TEST(Executive, EachTestIsFollowedByAOneSecondPause)
{
    const RunReport r = run_scenario(batches({0x1}));
    // The pause is usleep(1000000): 99 counts a microsecond, so 0.99 s; the clock test
    // samples for 0.01 s; the console goes out at the UART's rate, but up to a FIFO's 32
    // bytes of it while the firmware waits (a request poll, the sampling, the pause);
    // then name transfer and a few polls.
    const double work = 0.99 + 0.0099;
    // The lower bound takes off 96 bytes, a full FIFO for each of the three waits. The upper bound
    // takes off none and adds 5 ms for the name transfer and the polls.
    EXPECT_GT(r.virtual_s, work + console_seconds(r.console.size() - 3 * 32));
    EXPECT_LT(r.virtual_s, work + console_seconds(r.console.size()) + 0.005);
}

} // namespace executive_test
