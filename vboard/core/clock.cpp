// Virtual clock and its event queue.
#include "clock.h"

#include <algorithm>
#include <cmath>

namespace vboard {

// Converts seconds to counts and runs scheduled actions in time order. schedule_at puts the action
// in a slot and a small key on the heap; advance takes due keys off, frees their slots and runs
// the actions.
uint64_t VirtualClock::counts_from_seconds(double seconds)
{
    return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(kCounterHz)));
}

void VirtualClock::schedule_at(uint64_t when, Action action)
{
    uint32_t slot;
    if (free_slots_.empty()) {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back(std::move(action));
    } else {
        slot = free_slots_.back();
        free_slots_.pop_back();
        slots_[slot] = std::move(action);
    }
    queue_.push_back(Key{when, next_seq_++, slot});
    std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
}

std::optional<uint64_t> VirtualClock::next_event() const
{
    if (queue_.empty())
        return std::nullopt;
    return queue_.front().when;
}

void VirtualClock::advance(uint64_t counts)
{
    const uint64_t target = now_ + counts;
    // The queue is looked at afresh each time round, so an event scheduled by an action runs in
    // this same call if it is due by the target.
    while (!queue_.empty() && queue_.front().when <= target) {
        // Taken off the queue before it runs, so an event that throws leaves it consistent.
        std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
        const Key key = queue_.back();
        queue_.pop_back();
        // Moved out first, because the action may schedule events that reuse this slot or
        // reallocate the slots.
        Action action = std::move(slots_[key.slot]);
        slots_[key.slot] = nullptr;
        free_slots_.push_back(key.slot);
        if (key.when > now_)
            now_ = key.when;
        action();
    }
    now_ = target;
}

} // namespace vboard
