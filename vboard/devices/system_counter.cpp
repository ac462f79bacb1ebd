// System counter control frame model.
#include "system_counter.h"

namespace vboard {

SystemCounter::SystemCounter(VirtualClock &clock) : RegisterBlock("syscnt"), clock_(clock)
{
    define(0x000, "CNTCR", [this] { return cntcr_; }, [this](uint32_t v) { write_cntcr(v); });
    define(0x004, "CNTSR", [this] { return enabled() ? 0U : 1U; /* HALTED while stopped */ }, nullptr);
    define_storage(0x020, "CNTFID0", cntfid0_);
}

uint64_t SystemCounter::count() const
{
    // Started at 200 and stopped at 500, the counter holds 300; restarted at 900, it reads 350 at
    // time 950.
    return enabled() ? counted_ + (clock_.now() - enabled_since_) : counted_;
}

void SystemCounter::write_cntcr(uint32_t value)
{
    // The old state must be read before cntcr_ is overwritten. Rewriting the register without
    // changing EN leaves the running stretch alone.
    const bool was_on = enabled();
    const bool on = (value & kCntcrEn) != 0;
    if (was_on && !on)
        counted_ += clock_.now() - enabled_since_;
    if (!was_on && on)
        enabled_since_ = clock_.now();
    cntcr_ = value;
}

// Going through write_cntcr() keeps the accumulated count right and the other CNTCR bits
// unchanged.
void SystemCounter::set_enabled(bool on) { write_cntcr(on ? (cntcr_ | kCntcrEn) : (cntcr_ & ~kCntcrEn)); }

} // namespace vboard
