// Virtual clock and its event queue.
#include "clock.h"

#include <cmath>

namespace vboard {

uint64_t VirtualClock::counts_from_seconds(double seconds)
{
    return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(kCounterHz)));
}

VirtualClock::EventId VirtualClock::schedule_at(uint64_t when, Action action)
{
    const EventId id = next_seq_++;
    events_.push(Event{when, id, std::move(action)});
    pending_.insert(id);
    return id;
}

void VirtualClock::cancel(EventId id)
{
    if (pending_.erase(id) != 0)
        cancelled_.insert(id);
}

void VirtualClock::drop_cancelled_front()
{
    while (!events_.empty() && cancelled_.erase(events_.top().seq) != 0)
        events_.pop();
}

std::optional<uint64_t> VirtualClock::next_event()
{
    drop_cancelled_front();
    if (events_.empty())
        return std::nullopt;
    return events_.top().when;
}

void VirtualClock::advance(uint64_t counts)
{
    const uint64_t target = now_ + counts;
    for (drop_cancelled_front(); !events_.empty() && events_.top().when <= target; drop_cancelled_front()) {
        // Taken off the queue before it runs, so an event that throws leaves it consistent.
        Event event = events_.top();
        events_.pop();
        pending_.erase(event.seq);
        if (event.when > now_)
            now_ = event.when;
        event.action();
    }
    now_ = target;
}

} // namespace vboard
