// How accesses move virtual time: the counter's fixed and adaptive steps, the cost of a
// device access, and polls that skip ahead but never past a scheduled event.
#include "core/bus.h"
#include "core/register_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace pacer_test {

using namespace vboard;

// A status register whose value the test sets, and plain memory beside it.
class StatusBlock : public RegisterBlock {
public:
    StatusBlock() : RegisterBlock("status")
    {
        define_storage(0x0, "STATUS", status);
        define_storage(0x4, "OTHER", other);
    }
    uint32_t status = 0;
    uint32_t other = 0;
};

class Memory : public Device {
public:
    const std::string &name() const override { return name_; }
    uint64_t read(uint64_t, unsigned) override { return 0; }
    void write(uint64_t, unsigned, uint64_t) override {}
    bool is_memory() const override { return true; }

private:
    std::string name_ = "ram";
};

struct PacerFixture : testing::Test {
    static constexpr uint64_t kStatus = 0x1000;
    static constexpr uint64_t kOther = 0x1004;
    static constexpr uint64_t kRam = 0x8000;

    VirtualClock clock;
    RunControl control;
    Trace trace;
    Pacer pacer{clock};
    Bus bus{clock, control, trace, pacer};
    StatusBlock block;
    Memory ram;
    void SetUp() override
    {
        bus.map(kStatus, 0x100, block);
        bus.map(kRam, 0x100, ram);
    }

    // Times at which each of `reads` counter reads found the clock.
    std::vector<uint64_t> counter_reads(unsigned reads)
    {
        std::vector<uint64_t> times;
        for (unsigned i = 0; i < reads; ++i) {
            pacer.counter_read(1);
            times.push_back(clock.now());
        }
        return times;
    }
};

TEST_F(PacerFixture, AFixedStepMovesEveryCounterReadByExactlyThatMuch)
{
    pacer.set_fixed_step(7);
    clock.schedule_at(10, [] {}); // no effect on a fixed step
    EXPECT_EQ(counter_reads(4), (std::vector<uint64_t>{7, 14, 21, 28}));
}

TEST_F(PacerFixture, TheAdaptiveStepGrowsWithTheWaitUpToItsCapAndRestartsAfterAnotherAccess)
{
    // The first read of a wait moves 1 us; each further one 1/64 of the wait so far, at
    // least 1 us, at most 100 us.
    const std::vector<uint64_t> times = counter_reads(2000);
    EXPECT_EQ(times.front(), Pacer::kAdaptiveFirstStep);
    for (size_t i = 1; i < times.size(); ++i) {
        const uint64_t wanted = std::clamp(times[i - 1] / Pacer::kStepGrowthDivisor, Pacer::kAdaptiveFirstStep,
                                           Pacer::kMaxCounterStep);
        ASSERT_EQ(times[i] - times[i - 1], wanted) << "read " << i;
    }
    EXPECT_EQ(times.back() - times[times.size() - 2], Pacer::kMaxCounterStep);

    const uint64_t before_other_site = clock.now();
    pacer.counter_read(2);
    EXPECT_EQ(clock.now() - before_other_site, Pacer::kAdaptiveFirstStep) << "a read from another site starts a wait";

    counter_reads(100);
    bus.write(kOther, 4, 0); // another access ends the wait
    const uint64_t after_write = clock.now();
    pacer.counter_read(1);
    EXPECT_EQ(clock.now() - after_write, Pacer::kAdaptiveFirstStep);
}

TEST_F(PacerFixture, TheAdaptiveStepNeverPassesAScheduledEvent)
{
    // A wait long enough for 100 us steps, with an event in the middle of one.
    const uint64_t event_at = 2'000'000 + 1234;
    uint64_t ran_at = 0;
    clock.schedule_at(event_at, [&] { ran_at = clock.now(); });
    const std::vector<uint64_t> times = counter_reads(1000);
    EXPECT_EQ(ran_at, event_at);
    EXPECT_NE(std::find(times.begin(), times.end(), event_at), times.end())
        << "a read lands on the event instead of passing it";
}

TEST_F(PacerFixture, EachDeviceAccessCostsTheAccessTimeAndMemoryNothing)
{
    bus.write(kStatus, 4, 1);
    EXPECT_EQ(clock.now(), 10U); // 100 ns
    (void)bus.read(kOther, 4);
    EXPECT_EQ(clock.now(), 20U);
    bus.write(kRam, 4, 1);
    (void)bus.read(kRam, 4);
    EXPECT_EQ(clock.now(), 20U);

    pacer.set_access_cost(0);
    bus.write(kStatus, 4, 1);
    EXPECT_EQ(clock.now(), 20U);
}

TEST_F(PacerFixture, APollSkipsToTheNextEventWhereTheValueChanges)
{
    const uint64_t ready_at = 8680; // one byte time at 115200 baud
    clock.schedule_at(ready_at, [&] { block.status = 1; });
    std::vector<uint64_t> values;
    std::vector<uint64_t> times;
    do {
        values.push_back(bus.read(kStatus, 4));
        times.push_back(clock.now());
    } while (values.back() == 0);
    // The first reads cost the access time; the one that makes the run a poll skips to
    // the change; the next sees it.
    EXPECT_EQ(values, (std::vector<uint64_t>{0, 0, 0, 1}));
    EXPECT_EQ(times, (std::vector<uint64_t>{10, 20, ready_at, ready_at + 10}));
}

TEST_F(PacerFixture, APollSkipsOnlyAfterEnoughSameReadsWithNothingElseBetween)
{
    clock.schedule_at(1'000'000, [] {});
    struct Case {
        const char *what;
        unsigned reads_before; // of the register, before `between`
        std::function<void()> between;
        bool skips;            // the read after `between`
    };
    const unsigned poll = Pacer::kPollReads;
    const Case cases[] = {
        {"a poll", poll - 1, [] {}, true},
        {"a register read twice", 1, [] {}, false},
        {"a memory access between", poll - 1, [&] { (void)bus.read(kRam, 4); }, true},
        {"another register read between", poll - 1, [&] { (void)bus.read(kOther, 4); }, false},
        {"a write between", poll - 1, [&] { bus.write(kOther, 4, 0); }, false},
        {"a system register access between", poll - 1, [&] { pacer.other_access(); }, false},
        {"a counter read between", poll - 1, [&] { pacer.counter_read(1); }, false},
        {"the value changed", poll - 1, [&] { ++block.status; }, false},
    };
    for (const Case &c : cases) {
        pacer.other_access();
        for (unsigned i = 0; i < c.reads_before; ++i)
            (void)bus.read(kStatus, 4);
        c.between();
        const uint64_t before = clock.now();
        (void)bus.read(kStatus, 4);
        EXPECT_EQ(clock.now() - before > pacer.access_cost(), c.skips) << c.what;
    }
}

TEST_F(PacerFixture, WithNoEventNearAPollSkipsAtMost100UsOrA64thOfItsLength)
{
    const uint64_t far = 100 * kCounterHz;
    clock.schedule_at(far, [] {});
    for (unsigned i = 0; i + 1 < Pacer::kPollReads; ++i)
        (void)bus.read(kStatus, 4);
    const uint64_t start = 0;
    for (int i = 0; i < 2000 && clock.now() < far; ++i) {
        const uint64_t before = clock.now();
        (void)bus.read(kStatus, 4);
        const uint64_t wanted = std::max(Pacer::kMaxPollSkip, (before - start) / Pacer::kStepGrowthDivisor);
        ASSERT_EQ(clock.now() - before, std::min(wanted, far - before)) << "read " << i;
    }
    EXPECT_EQ(clock.now(), far) << "a stuck poll reaches the next event in a few thousand reads";
}

} // namespace pacer_test
