// Virtual clock and its event queue.
#include "clock.h"

#include <algorithm>
#include <cmath>

namespace vboard {

uint64_t VirtualClock::counts_from_seconds(double seconds)
{
    return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(kCounterHz)));
}

void VirtualClock::schedule_at(uint64_t when, Action action)
{
    events_.push_back(Event{when, next_seq_++, std::move(action)});
    std::push_heap(events_.begin(), events_.end(), std::greater<>());
}

std::optional<uint64_t> VirtualClock::next_event() const
{
    if (events_.empty())
        return std::nullopt;
    return events_.front().when;
}

void VirtualClock::advance(uint64_t counts)
{
    const uint64_t target = now_ + counts;
    while (!events_.empty() && events_.front().when <= target) {
        // Taken off the queue before it runs, so an event that throws leaves it consistent.
        std::pop_heap(events_.begin(), events_.end(), std::greater<>());
        Event event = std::move(events_.back());
        events_.pop_back();
        if (event.when > now_)
            now_ = event.when;
        event.action();
    }
    now_ = target;
}

} // namespace vboard
