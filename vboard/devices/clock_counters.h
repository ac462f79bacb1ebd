// The frequency counters of the programmable logic: one AXI GPIO block per clock, whose
// data register counts the clock as count x 100 / 2^20 MHz. What each reads is the
// scenario's "clock_counts": readings by clock name, one per read, the last repeating;
// clocks not named read their nominal frequency.
#pragma once

#include "input/scenario_reader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vboard {

struct ClockCounter {
    const char *name;
    uint64_t base;          // of its AXI GPIO block
    uint32_t nominal_count; // what a healthy clock reads
};

constexpr unsigned kClockCounterWidth = 24;

// Every counter of the design, in address order.
const std::vector<ClockCounter> &clock_counters();

using ClockCounts = std::map<std::string, std::vector<uint32_t>>;

// The "clock_counts" section; an unknown clock name is refused with the list of known ones.
ClockCounts read_clock_counts_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key);

} // namespace vboard
