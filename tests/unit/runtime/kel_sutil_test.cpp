// Bounded register wait: reads, their 1 us spacing, the result, and no writes.
#include "attached_board.h"
#include "scratch_memory.h"

#include "kel_sutil.h"
#include "firmware_timer.h"
#include "kstatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kel_sutil_test {

using vboard::TraceEntry;

// Feeds Kel_WaitForEvent a scripted register and checks the order of register reads and sleeps as
// well as the status returned. A before_read hook on ScratchMemory supplies the next value just
// before each read, and the trace is then folded into a string in which a run of counter reads
// counts as one sleep. The timer has to be initialised and its first delay spent before tracing
// starts, or the start-up accesses would be taken for part of the wait.
vboard::Scenario one_count_per_read()
{
    vboard::Scenario s;
    s.step_counts = 1;
    return s;
}

struct WaitCase {
    const char *what;
    std::vector<uint32_t> values; // successive reads of the register, the last repeating
    u32 mask;
    u32 event;
    u32 timeout;
    u32 status;
    const char *steps; // R: a read of the register, S: a 1 us sleep
};

void PrintTo(const WaitCase &c, std::ostream *os) { *os << c.what; }

class WaitForEvent : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitForEvent, ReadsUntilMatchOrTimeoutOneMicrosecondApart)
{
    const WaitCase &c = GetParam();
    AttachedBoard b(one_count_per_read());
    ScratchMemory reg(b.board);
    b.board.system_counter().set_enabled(true);
    xtimerinit();
    usleep(0); // the timer's first delay looks at the counter: keep that out of the trace

    size_t reads = 0;
    reg.set32(0, c.values.front());
    reg.before_read = [&](uint64_t) {
        // The index stops at the last element: with {0x0, 0x0, 0x2} the first two reads return 0,
        // the third and any later ones return 2.
        reg.set32(0, c.values[std::min(reads, c.values.size() - 1)]);
        ++reads;
    };
    b.board.trace().keep(true);

    EXPECT_EQ(Kel_WaitForEvent(ScratchMemory::kBase, c.mask, c.event, c.timeout), c.status);

    // Each run of count reads between two register reads is one sleep.
    std::string steps;
    std::vector<uint64_t> slept;
    uint64_t sleep_start = 0, sleep_end = 0;
    bool in_sleep = false;
    auto end_sleep = [&] {
        if (in_sleep)
            slept.push_back(sleep_end - sleep_start);
        in_sleep = false;
    };
    for (const TraceEntry &e : b.board.trace().entries()) {
        if (e.kind == TraceEntry::Kind::SysRead && e.what == "cntpct_el0") {
            if (!in_sleep) {
                steps += 'S';
                sleep_start = e.value;
            }
            in_sleep = true;
            sleep_end = e.value;
            continue;
        }
        // Anything but a count read closes the open sleep and must itself be a four-byte read of
        // the register, so a write or a stray access fails the case.
        end_sleep();
        ASSERT_EQ(e.kind, TraceEntry::Kind::Read) << "the wait never writes: " << vboard::format_trace_entry(e);
        ASSERT_EQ(e.address, ScratchMemory::kBase);
        ASSERT_EQ(e.size, 4U);
        steps += 'R';
    }
    // A wait that times out ends in a sleep, with no later register read to close it; without this
    // call its length would go unchecked.
    end_sleep();
    EXPECT_EQ(steps, c.steps);
    for (const uint64_t counts : slept) {
        EXPECT_GE(counts, 99U) << "usleep(1) waits 99 counts";
        EXPECT_LE(counts, 100U);
    }
}

// Under mask 0x0F the value 0xF5 gives 0x05 and matches, while 0xFF gives 0x0F, which can never
// equal event 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Runtime, WaitForEvent,
    testing::Values(
        WaitCase{"timeout 0 gives up without reading, even a matching register", {0x4}, 0x4, 0x4, 0, KST_FAILURE, ""},
        WaitCase{"first read matches under the mask: no sleep", {0xF5}, 0x0F, 0x05, 3, KST_SUCCESS, "R"},
        WaitCase{"never matching: every read is followed by a sleep", {0x1}, 0x2, 0x2, 3, KST_FAILURE, "RSRSRS"},
        WaitCase{"timeout 1", {0x0}, 0x1, 0x1, 1, KST_FAILURE, "RS"},
        WaitCase{"matches on the last read allowed", {0x0, 0x0, 0x2}, 0x2, 0x2, 3, KST_SUCCESS, "RSRSR"},
        WaitCase{"matches one read too late", {0x0, 0x0, 0x0, 0x2}, 0x2, 0x2, 3, KST_FAILURE, "RSRSRS"},
        WaitCase{"waits for a bit to clear", {0x80, 0x80, 0x7F}, 0x80, 0x0, 100, KST_SUCCESS, "RSRSR"},
        WaitCase{"event bits outside the mask never match", {0xFF}, 0x0F, 0xFF, 2, KST_FAILURE, "RSRS"}),
    [](const testing::TestParamInfo<WaitCase> &p) { return "case" + std::to_string(p.index); });

} // namespace kel_sutil_test
