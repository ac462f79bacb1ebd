// How the firmware's accesses move virtual time, one set of rules for the firmware compiled
// into the virtual board and for the image on the core model alike:
//
// - A read of CNTPCT_EL0 moves time by the step. With a fixed step (--step) every read
//   moves it by that many counts, exactly. The default step adapts: the first read of a
//   wait (a run of counter reads from one site, the instruction or call that reads, with
//   no other access between them) moves time by 1 us, each further read by 1/64 of the
//   time the wait has lasted, at most 100 us; a wait therefore ends at most that much
//   late. A delay reads the count once at its start and then in its loop, so back-to-back
//   delays are separate waits.
// - Every access that reaches a device model on the bus costs a fixed time (100 ns by
//   default); memory (OCM, DDR) costs nothing. So a status poll progresses.
// - A poll may skip ahead, never past a change: once the firmware has read one device
//   register kPollReads times in a row, getting the same value each time with nothing
//   else in between, each further such read moves time on to the next scheduled event
//   (at most 100 us or 1/64 of the poll so far, whichever is more, as a bound for a model
//   that changes without an event). The adaptive counter step stops at the next event
//   too. Models schedule an event for each visible change (see core/clock.h), so the read
//   after the skip sees it. A register read twice on purpose (a double read, a debounce)
//   is not a poll and costs only its accesses.
//
// Barriers are not accesses here: the core model executes them natively, unseen.
#pragma once

#include "clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace vboard {

class Pacer {
public:
    static constexpr uint64_t kAdaptiveFirstStep = 100;  // counts: 1 us
    static constexpr uint64_t kStepGrowthDivisor = 64;
    static constexpr uint64_t kMaxCounterStep = 10'000;  // counts: 100 us
    static constexpr uint64_t kMaxPollSkip = 10'000;     // counts: 100 us, or 1/64 of the poll
    static constexpr unsigned kPollReads = 3;
    static constexpr double kDefaultAccessNs = 100;

    explicit Pacer(VirtualClock &clock) : clock_(clock) {}

    // A fixed step of `counts` per counter read (exact mode), or none: the adaptive step.
    void set_fixed_step(std::optional<uint64_t> counts) { fixed_step_ = counts; }
    const std::optional<uint64_t> &fixed_step() const { return fixed_step_; }
    void set_access_cost(uint64_t counts) { access_cost_ = counts; }
    uint64_t access_cost() const { return access_cost_; }

    // The last access the firmware made, for a report of where a run stalled.
    struct Access {
        enum class Kind { None, CounterRead, Read, Write };
        Kind kind = Kind::None;
        uint64_t address = 0; // bus address of a read or write
    };

    // The CPU model reads CNTPCT_EL0 at `site`: time moves before the count is taken.
    void counter_read(uint64_t site);
    // An access reached a device model: time moves after it, by the access cost or a skip.
    void device_read(uint64_t address, unsigned size, uint64_t value);
    void device_write(uint64_t address);
    // Any other access of the core the models see (a system register, a maintenance
    // operation): it ends a wait or a poll and costs nothing.
    void other_access() { last_ = Last::Other; }
    // An access that reached a memory model: it costs nothing and, as the image's own
    // memory accesses are unseen, ends no poll; it is progress all the same.
    void memory_access(uint64_t address, bool is_write)
    {
        made({is_write ? Access::Kind::Write : Access::Kind::Read, address});
    }
    // `count` such accesses, made without the bus (kel_direct_window.h); `last` the latest.
    void memory_accesses(uint64_t count, const Access &last) { made(last, count); }

    // Accesses so far (each counter read moves time, so time moves with it): what the
    // no-progress guard watches, from its own thread.
    uint64_t progress() const { return progress_.load(std::memory_order_relaxed); }
    // From another thread: `hook` (set beforehand) runs on the firmware's thread at its next
    // access, where it may look at every model safely (the progress line).
    void set_due_hook(std::function<void()> hook) { due_hook_ = std::move(hook); }
    void make_due() { due_.store(true, std::memory_order_relaxed); }
    const Access &last_access() const { return last_access_; }

private:
    enum class Last { Other, CounterRead, DeviceRead };

    // `least` counts, or more up to `wanted` but never past the next scheduled event.
    uint64_t ahead(uint64_t least, uint64_t wanted);
    void start(Last kind);
    // Only the firmware's thread writes the count: a plain increment, published for the
    // guard's reads.
    void made(const Access &access, uint64_t count = 1)
    {
        last_access_ = access;
        progress_.store(progress_.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
        if (due_.load(std::memory_order_relaxed)) [[unlikely]] {
            due_.store(false, std::memory_order_relaxed);
            due_hook_();
        }
    }

    VirtualClock &clock_;
    std::optional<uint64_t> fixed_step_;
    uint64_t access_cost_ = VirtualClock::counts_from_ns(kDefaultAccessNs);

    Last last_ = Last::Other;
    uint64_t poll_start_ = 0; // virtual time of the first access of the wait or poll
    uint64_t wait_site_ = 0;
    uint64_t poll_address_ = 0;
    unsigned poll_size_ = 0;
    uint64_t poll_value_ = 0;
    unsigned poll_reads_ = 0;
    std::atomic<uint64_t> progress_ = 0;
    std::atomic<bool> due_ = false;
    std::function<void()> due_hook_;
    Access last_access_;
};

} // namespace vboard
