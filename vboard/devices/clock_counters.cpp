// The design's frequency counters and the scenario section "clock_counts".
#include "clock_counters.h"

namespace vboard {

namespace {

using json = nlohmann::json;

// Count of a clock of `mhz` in a counter standing for count x 100 / 2^20 MHz.
constexpr uint32_t count_for_mhz(double mhz) { return static_cast<uint32_t>(mhz * 1048576.0 / 100.0 + 0.5); }

// The board's fixed tables are made as the program loads, not at their first use, so that
// they count among no test's allocations (a test's leak check runs only if it holds some).
const std::vector<ClockCounter> kClockCounters = {
    {"CLK95211_OUT0_SYSCLK2", 0xB0000000, count_for_mhz(320)},
    {"CLK95211_OUT1_SYSCLK1", 0xB0010000, count_for_mhz(320)},
    {"CLK95211_OUT2_SYSCLK0", 0xB0020000, count_for_mhz(320)},
    {"CLK95211_OUT9_B206_REFCLK0", 0xB0030000, count_for_mhz(322)},
    {"CLK95314_OUT2_B206_REFCLK1", 0xB0040000, count_for_mhz(400)},
    {"FMCP1_CLK0_M2C", 0xB0050000, 0},
    {"FMCP1_CLK1_M2C", 0xB0060000, 0},
    {"FMCP1_GBTCLK1_M2C", 0xB0070000, 0},
    {"FMCP1_REFCLK_M2C", 0xB0080000, 0},
    {"HDMI_8T49N241_OUT_C", 0xB0090000, 0},
    {"HDMI_RCLK_OUT_C", 0xB00A0000, 0},
    {"HDMI_RX_REFCLK_OUT", 0xB00B0000, 0},
    {"PL_ETH_REFCLK_DUT", 0xB00C0000, 0},
};

// One reading or a list of them, each as wide as the counter.
std::vector<uint32_t> clock_readings(const ScenarioReader &r, const json &value, const std::string &key)
{
    const uint64_t max = (uint64_t{1} << kClockCounterWidth) - 1;
    std::vector<uint32_t> counts;
    if (value.is_array()) {
        if (value.empty())
            r.fail(key, "must hold at least one count");
        for (size_t i = 0; i < value.size(); ++i)
            counts.push_back(static_cast<uint32_t>(r.number(value[i], key + "[" + std::to_string(i) + "]", max)));
    } else {
        counts.push_back(static_cast<uint32_t>(r.number(value, key, max)));
    }
    return counts;
}

} // namespace

const std::vector<ClockCounter> &clock_counters() { return kClockCounters; }

ClockCounts read_clock_counts_section(const ScenarioReader &r, const json &value, const std::string &key)
{
    if (!value.is_object())
        r.fail(key, "must map clock names to counts");
    ClockCounts counts;
    for (const auto &[name, readings] : value.items()) {
        const std::string path = key + "." + name;
        bool known = false;
        std::string names;
        for (const ClockCounter &c : kClockCounters) {
            known = known || name == c.name;
            names += (names.empty() ? "" : ", ") + std::string(c.name);
        }
        if (!known)
            r.fail(path, "names no clock of the design (the clocks are " + names + ")");
        counts[name] = clock_readings(r, readings, path);
    }
    return counts;
}

} // namespace vboard
