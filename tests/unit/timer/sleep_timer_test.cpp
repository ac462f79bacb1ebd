// Sleep timer: counts waited per unit, the lazy start of the system counter, empty slots.
#include "attached_board.h"
#include "fresh_process.h"

#include "firmware_timer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace sleep_timer_test {

using vboard::TraceEntry;

// Measures the delay functions by the system counter values they read, and checks when the counter
// itself gets started. TimerBoard initialises the timer and turns tracing on; the tests then
// filter the trace for count reads or for accesses to the counter's registers. The record that the
// counter was started outlasts a board, so tests of the first delay run through in_fresh_process,
// and the others spend a delay first where the start would disturb the result.
vboard::Scenario with_step(uint64_t step)
{
    vboard::Scenario s;
    s.step_counts = step;
    return s;
}

// Values of CNTPCT_EL0 the firmware read, in order.
std::vector<uint64_t> count_reads(const vboard::Trace &trace)
{
    std::vector<uint64_t> values;
    for (const TraceEntry &e : trace.entries()) {
        if (e.kind == TraceEntry::Kind::SysRead && e.what == "cntpct_el0")
            values.push_back(e.value);
    }
    return values;
}

std::vector<std::string> counter_frame_accesses(const vboard::Trace &trace)
{
    std::vector<std::string> accesses;
    for (const TraceEntry &e : trace.entries()) {
        // Searching backwards from position 0 makes rfind a prefix test, so only the counter's own
        // registers pass. Values are in decimal, as in "W syscnt.CNTFID0 99999001".
        if (e.is_bus() && e.what.rfind("syscnt.", 0) == 0)
            accesses.push_back((e.kind == TraceEntry::Kind::Read ? "R " : "W ") + e.what + " " + std::to_string(e.value));
    }
    return accesses;
}

struct TimerBoard : AttachedBoard {
    explicit TimerBoard(uint64_t step = 1) : AttachedBoard(with_step(step))
    {
        xtimerinit();
        board.trace().keep(true);
    }
    // Counts between the first and the last read of the count in the last delay.
    uint64_t waited()
    {
        // The trace must hold the reads of one delay only, so callers clear it first; with earlier
        // delays left in, the difference would span them too. It must also hold at least one count
        // read, since front and back of an empty vector are undefined.
        const auto reads = count_reads(board.trace());
        return reads.back() - reads.front();
    }
};

struct DelayCase {
    const char *what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*delay)();
    uint64_t step;
    uint64_t counts; // the wait, to within one step
};

void PrintTo(const DelayCase &c, std::ostream *os) { *os << c.what; }


class DelayCounts : public testing::TestWithParam<DelayCase> {};

TEST_P(DelayCounts, WaitsTheDelayInCountsOfTheSystemCounter)
{
    TimerBoard t(GetParam().step);
    usleep(0); // starts the counter, so only the delay under test is traced
    t.board.trace().clear();
    GetParam().delay();
    const uint64_t waited = t.waited();
    EXPECT_GE(waited, GetParam().counts);
    // The counter moves a whole step at a time, so the last read may land past the target, but by
    // no more than one step.
    EXPECT_LE(waited, GetParam().counts + GetParam().step);
}

// At 99,999,001 counts a second, whole-number division gives 99 counts per microsecond and 99,999
// per millisecond, hence 99 * 1000 = 99000 for usleep 1000. The one-second case uses a step of
// 1000, which needs about a hundred thousand count reads instead of a hundred million. For 2^32 +
// 5 the low word is 5, so the wait is 495 counts.
INSTANTIATE_TEST_SUITE_P(
    SleepTimer, DelayCounts,
    testing::Values(DelayCase{"usleep 1: 99 counts, not 100", [] { usleep(1); }, 1, 99},
                    DelayCase{"usleep 1000", [] { usleep(1000); }, 1, 99000},
                    DelayCase{"msleep 1", [] { msleep(1); }, 1, 99999},
                    DelayCase{"sleep 1", [] { sleep(1); }, 1000, 99999001},
                    DelayCase{"usleep 2^32 keeps the low word: no wait", [] { usleep(1UL << 32); }, 1, 0},
                    DelayCase{"usleep 2^32 + 5", [] { usleep((1UL << 32) + 5); }, 1, 5 * 99},
                    DelayCase{"delay type 0 waits nothing", [] { KelTimer_Sleep(1000, static_cast<KTimer_DelayType>(0)); }, 1, 0}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

TEST(SleepTimer, ZeroDelayReadsTheCountTwice)
{
    TimerBoard t;
    usleep(0);
    // The first call has absorbed any start of the counter, so the reads counted belong to a plain
    // delay.
    t.board.trace().clear();
    usleep(0);
    EXPECT_EQ(count_reads(t.board.trace()).size(), 2U);
}

TEST(SleepTimer, DelayBeforeTheInitialiserReturnsAtOnce)
{
    TimerBoard t;
    const KTimer saved = TimerInst;
    std::memset(&TimerInst, 0, sizeof TimerInst);
    usleep(1000);
    msleep(5);
    // TimerInst is global, so it is put back before the check; left zeroed, it would turn later
    // delays into no-ops.
    TimerInst = saved;
    EXPECT_TRUE(t.board.trace().entries().empty());
}

TEST(SleepTimer, InitialiserProgramsTheTimerFrequencyAndFillsOnlyTheSleepSlot)
{
    TimerBoard t;
    EXPECT_EQ(t.board.cpu().peek(vboard::SysReg::cntfrq_el0), 99999001U);
    EXPECT_EQ(TimerInst.KTimer_ModifyInterval, &KGlobalTimer_ModifyInterval);
    EXPECT_EQ(TimerInst.KTimer_TickIntrHandler, nullptr);
    EXPECT_EQ(TimerInst.KTickTimer_ClearInterrupt, nullptr);
    EXPECT_TRUE(counter_frame_accesses(t.board.trace()).empty()) << "the counter is started by the first delay";
}

TEST(SleepTimer, FirstDelayStartsAStoppedCounterAndLaterDelaysNeverLookAgain)
{
    // A delay in an earlier test of the same process would already have marked the counter as
    // started, and the accesses expected here would not appear.
    in_fresh_process([] {
        TimerBoard t;
        EXPECT_FALSE(t.board.system_counter().enabled());
        usleep(1);
        // The order matters: the control register is read first, and the frequency is written
        // before the counter is enabled.
        EXPECT_EQ(counter_frame_accesses(t.board.trace()),
                  (std::vector<std::string>{"R syscnt.CNTCR 0", "W syscnt.CNTFID0 99999001", "W syscnt.CNTCR 1"}));
        EXPECT_TRUE(t.board.system_counter().enabled());
        t.board.trace().clear();
        usleep(1);
        msleep(1);
        EXPECT_TRUE(counter_frame_accesses(t.board.trace()).empty());
    });
}

TEST(SleepTimer, CounterAlreadyRunningIsLeftAlone)
{
    in_fresh_process([] {
        TimerBoard t;
        t.board.system_counter().set_enabled(true);
        usleep(1);
        EXPECT_EQ(counter_frame_accesses(t.board.trace()), (std::vector<std::string>{"R syscnt.CNTCR 1"}));
        // The frequency register keeps its 0, because it is written only when the delay finds the
        // counter stopped.
        EXPECT_EQ(t.board.system_counter().cntfid0(), 0U);
        t.board.trace().clear();
        usleep(1);
        EXPECT_TRUE(counter_frame_accesses(t.board.trace()).empty()) << "the started flag is set in both cases";
    });
}

TEST(SleepTimer, GetTimeStartsTheCounterAndReadsTheCount)
{
    in_fresh_process([] {
        TimerBoard t;
        KTime now = 0;
        KTime_GetTime(&now);
        EXPECT_TRUE(t.board.system_counter().enabled());
        // Comparing the whole vector requires exactly one count read, whose value is the one
        // handed back.
        EXPECT_EQ(count_reads(t.board.trace()), std::vector<uint64_t>{now});
    });
}

// Its address is all the test needs; no tick is raised to call it.
void record_tick(void *, u32) {}

TEST(SleepTimer, SetHandlerRecordsTheCallbackWithoutATickBackEnd)
{
    TimerBoard t;
    int reference = 0;
    KTimer_SetHandler(record_tick, &reference, 7);
    EXPECT_EQ(TimerInst.Handler, &record_tick);
    EXPECT_EQ(TimerInst.CallBackRef, &reference);
    // With no tick back end installed, both calls must return without leaving any trace entry.
    KTimer_SetInterval(10);
    KTimer_ClearTickInterrupt();
    EXPECT_TRUE(t.board.trace().entries().empty());
}

} // namespace sleep_timer_test
