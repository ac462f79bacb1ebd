// Virtual time moved by the firmware's accesses.
#include "pacer.h"

#include <algorithm>

namespace vboard {

uint64_t Pacer::ahead(uint64_t least, uint64_t wanted)
{
    if (wanted <= least)
        return least;
    if (const std::optional<uint64_t> next = clock_.next_event()) {
        // An event already due leaves no room to skip, so the result falls back to `least`, which
        // is always granted even if it passes the event.
        const uint64_t until = *next > clock_.now() ? *next - clock_.now() : 0;
        wanted = std::min(wanted, until);
    }
    return std::max(least, wanted);
}

void Pacer::start(Last kind)
{
    last_ = kind;
    poll_start_ = clock_.now();
}

void Pacer::counter_read(uint64_t site)
{
    made({Access::Kind::CounterRead, 0});
    if (fixed_step_) {
        last_ = Last::CounterRead;
        clock_.advance(*fixed_step_);
        return;
    }
    if (last_ != Last::CounterRead || site != wait_site_) {
        start(Last::CounterRead);
        wait_site_ = site;
        clock_.advance(kAdaptiveFirstStep);
        return;
    }
    // Until the wait has lasted 6,400 counts this is under 100 and the first step still applies;
    // at 64,000 it is 1,000, and from 640,000 on the cap of 10,000 holds.
    const uint64_t grown = std::min((clock_.now() - poll_start_) / kStepGrowthDivisor, kMaxCounterStep);
    clock_.advance(ahead(kAdaptiveFirstStep, grown));
}

void Pacer::device_read(uint64_t address, unsigned size, uint64_t value)
{
    made({Access::Kind::Read, address});
    // A changed value starts a new poll, as does a different address or width.
    const bool again = last_ == Last::DeviceRead && address == poll_address_ && size == poll_size_ &&
                       value == poll_value_;
    if (!again) {
        start(Last::DeviceRead);
        poll_address_ = address;
        poll_size_ = size;
        poll_value_ = value;
        poll_reads_ = 1;
    } else if (poll_reads_ < kPollReads) {
        ++poll_reads_;
    }
    if (poll_reads_ < kPollReads) {
        clock_.advance(access_cost_);
        return;
    }
    // The third equal read already skips. The bound is 10,000 counts until the poll has lasted
    // 640,000, then grows with it.
    const uint64_t wanted = std::max(kMaxPollSkip, (clock_.now() - poll_start_) / kStepGrowthDivisor);
    clock_.advance(ahead(access_cost_, wanted));
}

void Pacer::device_write(uint64_t address)
{
    made({Access::Kind::Write, address});
    last_ = Last::Other;
    clock_.advance(access_cost_);
}

} // namespace vboard
