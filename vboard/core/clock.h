// Virtual time of the board: the system counter's ticks at 99,999,001 Hz, and an event
// queue on which device models schedule their doings. How the firmware's accesses move
// time (counter reads, device accesses, polls that skip ahead) is the pacer's job
// (core/pacer.h); this class only keeps time and runs events.
//
// How a model schedules its next visible change: a model whose registers change with time
// (a UART byte leaving, an RTC second ticking, a flash ready bit rising) schedules an event
// at the moment of that change, with schedule_at/schedule_in, and changes its registers in
// that event. A firmware loop polling such a register may then skip ahead in virtual time
// up to the next event, never past it, so the poll costs a few host operations per change
// instead of one per poll. A model that computed such a change from now() on read, without
// an event, would be seen late by a polling loop.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vboard {

inline constexpr uint64_t kCounterHz = 99'999'001;

class VirtualClock {
public:
    using Action = std::function<void()>;

    uint64_t now() const { return now_; }
    double seconds() const { return static_cast<double>(now_) / kCounterHz; }

    static uint64_t counts_from_seconds(double seconds);
    static uint64_t counts_from_us(double microseconds) { return counts_from_seconds(microseconds / 1e6); }
    static uint64_t counts_from_ns(double nanoseconds) { return counts_from_seconds(nanoseconds / 1e9); }
    static double seconds_from_counts(uint64_t counts) { return static_cast<double>(counts) / kCounterHz; }

    // Runs `action` once time reaches `when`; events due at the same time run in the
    // order they were scheduled. An event in the past runs at the next advance.
    void schedule_at(uint64_t when, Action action);
    void schedule_in(uint64_t delay, Action action) { schedule_at(now_ + delay, std::move(action)); }

    // Time of the earliest event still to run, if any.
    std::optional<uint64_t> next_event() const;

    // Moves time forward by `counts`, running every event that falls due on the way at
    // its own time. An event may schedule further events, and may throw to end the run.
    void advance(uint64_t counts);

private:
    // The queue orders small keys; the actions wait in slots of their own, so that keeping
    // the heap moves 24 bytes an entry rather than a whole function object.
    struct Key {
        uint64_t when;
        uint64_t seq;
        uint32_t slot;
        bool operator>(const Key &other) const
        {
            return when != other.when ? when > other.when : seq > other.seq;
        }
    };
    uint64_t now_ = 0;
    uint64_t next_seq_ = 0;
    std::vector<Key> queue_; // a min-heap on (when, seq), kept with std::push_heap/pop_heap
    std::vector<Action> slots_;
    std::vector<uint32_t> free_slots_;
};

} // namespace vboard
