// The SoC's real-time clock: a count of seconds that runs from virtual time while the
// crystal oscillates, at crystal / (calibration max-tick + 1) seconds per second, so a
// wrong calibration runs it fast or slow. A set-time write loads at the next second
// boundary; every boundary sets the seconds status bit. Faults: a stopped oscillator, a
// read-back register holding any value at power-on, a safety-check register stuck at a
// value.
#pragma once

#include "core/clock.h"
#include "core/register_block.h"
#include "input/scenario_reader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vboard {

// Scenario section "rtc"; the defaults describe a healthy RTC.
struct RtcConfig {
    // Count at power-on, seconds since 1999-12-31 00:00:00 (2024-03-15 10:00:00).
    uint32_t start = 763898400;
    bool running = true;                       // false: the oscillator is stopped
    uint32_t crystal_hz = 32768;
    std::optional<uint32_t> set_time_readback; // at power-on; none: the start count
    std::optional<uint32_t> safety_check;      // the safety-check register stuck at this value
};

RtcConfig read_rtc_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key);

class Rtc : public RegisterBlock {
public:
    static constexpr uint64_t kBase = 0xF12A0000;
    static constexpr uint64_t kSize = 0x10000;
    // Register offsets.
    static constexpr uint64_t kSetTimeWr = 0x00, kSetTimeRd = 0x04, kCalibWr = 0x08, kCalibRd = 0x0C,
                              kCurTime = 0x10, kCurTick = 0x14, kAlarm = 0x18, kIntSts = 0x20, kIntMsk = 0x24,
                              kIntEn = 0x28, kIntDis = 0x2C, kCtl = 0x40, kSafetyCheck = 0x50;
    // Interrupt bits of status, mask, enable and disable.
    static constexpr uint32_t kIntSecs = 0x1, kIntAlarm = 0x2, kIntAll = 0x3;
    static constexpr uint32_t kCalibMaxTickMask = 0xFFFF;
    static constexpr uint32_t kCalibMask = 0x1FFFFF; // max tick, fractional ticks, fractional enable
    // Calibration of a 32768 Hz crystal, as the battery-backed register keeps it.
    static constexpr uint32_t kCalibPowerOn = 0x7FFF;

    Rtc(VirtualClock &clock, const RtcConfig &config);

    // Test-side handle.
    uint32_t count() const { return count_; }
    uint32_t set_time_readback() const { return set_time_rd_; }
    uint32_t calibration() const { return calib_; }
    uint32_t interrupt_status() const { return status_; }
    uint32_t interrupt_mask() const { return mask_; }
    uint32_t control() const { return ctl_; }
    uint32_t safety_check() const { return safety_; }
    nlohmann::json report() const;

private:
    // Virtual-time counts from one second boundary to the next at the current calibration.
    uint64_t second_counts() const;
    void schedule_boundary();
    void boundary();
    uint32_t current_tick() const;

    VirtualClock &clock_;
    RtcConfig config_;
    uint32_t count_;
    uint32_t set_time_rd_;
    std::optional<uint32_t> pending_set_; // loads at the next boundary
    uint32_t calib_ = kCalibPowerOn;
    uint32_t status_ = 0;
    uint32_t mask_ = kIntAll;
    uint32_t ctl_ = 0;
    uint32_t alarm_ = 0;
    uint32_t safety_ = 0;
    uint64_t last_boundary_ = 0;
};

} // namespace vboard
