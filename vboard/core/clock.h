// Virtual time of the board: the system counter's ticks at 99,999,001 Hz, moved only when
// the firmware reads the count, and an event queue on which devices schedule their doings.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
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
    static double seconds_from_counts(uint64_t counts) { return static_cast<double>(counts) / kCounterHz; }

    // Runs `action` once time reaches `when`; events due at the same time run in the
    // order they were scheduled. An event in the past runs at the next advance.
    void schedule_at(uint64_t when, Action action);
    void schedule_in(uint64_t delay, Action action) { schedule_at(now_ + delay, std::move(action)); }

    // Moves time forward by `counts`, running every event that falls due on the way at
    // its own time. An event may schedule further events, and may throw to end the run.
    void advance(uint64_t counts);

private:
    struct Event {
        uint64_t when;
        uint64_t seq;
        Action action;
        bool operator>(const Event &other) const
        {
            return when != other.when ? when > other.when : seq > other.seq;
        }
    };
    uint64_t now_ = 0;
    uint64_t next_seq_ = 0;
    std::priority_queue<Event, std::vector<Event>, std::greater<>> events_;
};

} // namespace vboard
