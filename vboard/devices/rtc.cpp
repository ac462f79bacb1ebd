// Real-time clock model.
#include "rtc.h"

#include <algorithm>

namespace vboard {

Rtc::Rtc(VirtualClock &clock, const RtcConfig &config)
    : RegisterBlock("rtc"), clock_(clock), config_(config), count_(config.start),
      set_time_rd_(config.set_time_readback.value_or(config.start))
{
    define(kSetTimeWr, "SET_TIME_WRITE", nullptr, [this](uint32_t v) {
        set_time_rd_ = v;
        // The read-back follows at once, while count_ waits for boundary() to take the value. A
        // second write before then replaces the first.
        pending_set_ = v;
    });
    define(kSetTimeRd, "SET_TIME_READ", [this] { return set_time_rd_; }, nullptr);
    define(kCalibWr, "CALIB_WRITE", nullptr, [this](uint32_t v) { calib_ = v & kCalibMask; });
    define(kCalibRd, "CALIB_READ", [this] { return calib_; }, nullptr);
    define(kCurTime, "CURRENT_TIME", [this] { return count_; }, nullptr);
    define(kCurTick, "CURRENT_TICK", [this] { return current_tick(); }, nullptr);
    define_storage(kAlarm, "ALARM", alarm_);
    define(kIntSts, "INT_STATUS", [this] { return status_; }, [this](uint32_t v) { status_ &= ~(v & kIntAll); });
    define(kIntMsk, "INT_MASK", [this] { return mask_; }, nullptr);
    // A set mask bit means masked, so enabling clears bits and disabling sets them. The mask does
    // not hold back status bits: boundary() sets those regardless.
    define(kIntEn, "INT_EN", nullptr, [this](uint32_t v) { mask_ &= ~(v & kIntAll); });
    define(kIntDis, "INT_DIS", nullptr, [this](uint32_t v) { mask_ |= v & kIntAll; });
    define_storage(kCtl, "CONTROL", ctl_);
    // A configured value hides what was written, although safety_ still keeps it.
    define(kSafetyCheck, "SAFETY_CHK", [this] { return config_.safety_check.value_or(safety_); },
           [this](uint32_t v) { safety_ = v; });
    if (config_.running)
        schedule_boundary();
}

uint64_t Rtc::second_counts() const
{
    // One second of the RTC is max-tick + 1 crystal periods; fractional ticks are not
    // modelled.
    const uint64_t ticks = uint64_t{calib_ & kCalibMaxTickMask} + 1;
    // Adding half the divisor rounds to the nearest count. At power-on, 0x7FFF + 1 ticks of a
    // 32768 Hz crystal give exactly kCounterHz; a max-tick of 0x3FFF would halve the second.
    return (ticks * kCounterHz + config_.crystal_hz / 2) / config_.crystal_hz;
}

void Rtc::schedule_boundary()
{
    // The length of the second is fixed here, so a calibration written in mid-second takes effect
    // from the next boundary.
    clock_.schedule_at(last_boundary_ + second_counts(), [this] { boundary(); });
}

void Rtc::boundary()
{
    last_boundary_ = clock_.now();
    // A pending set replaces the increment: after writing 100, the next boundary shows 100, not
    // 101.
    if (pending_set_) {
        count_ = *pending_set_;
        pending_set_.reset();
    } else {
        ++count_;
    }
    status_ |= kIntSecs;
    // The alarm is compared at boundaries alone and for equality, so setting the time past the
    // alarm value does not raise it.
    if (count_ == alarm_)
        status_ |= kIntAlarm;
    schedule_boundary();
}

uint32_t Rtc::current_tick() const
{
    if (!config_.running)
        return 0;
    const uint64_t ticks = (clock_.now() - last_boundary_) * config_.crystal_hz / kCounterHz;
    // The cap matters when the max-tick is lowered in mid-second: the boundary already scheduled
    // still follows the longer second.
    return static_cast<uint32_t>(std::min<uint64_t>(ticks, calib_ & kCalibMaxTickMask));
}

nlohmann::json Rtc::report() const { return {{"count", count_}, {"set_time_readback", set_time_rd_}}; }

} // namespace vboard
