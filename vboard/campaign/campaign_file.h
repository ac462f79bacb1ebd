// A fault campaign: a base scenario and scenario paths each with a list of values; its runs
// are every combination. Read as strictly as scenario files: every run's scenario is read
// before any runs, and an error names the campaign file and the key or run.
#pragma once

#include "scenario.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace vboard::campaign {

struct Variation {
    std::string path;                  // as the scenario reader names keys: "ddr.faults[0].bit"
    std::vector<nlohmann::json> values;
};

struct Campaign {
    std::string description;
    nlohmann::json base;          // the base scenario, as JSON
    std::vector<Variation> vary;  // in the file's order; the last varies fastest
    std::string detect;           // a console text that ends a run as detected; empty: none
    std::string image;            // --image: every run executes this firmware image
    // What defines the campaign, as shards and merges compare it: the description, the
    // base scenario (read in), the paths and values, the detect text, the run count.
    nlohmann::ordered_json definition;

    static constexpr size_t kMaxRuns = 100'000;

    size_t run_count() const;
    // Run i's value of each variation, in `vary` order.
    std::vector<nlohmann::json> values_of(size_t run) const;
    // Run i's scenario: the base with run i's values set at their paths, and `detect`.
    Scenario scenario_of(size_t run) const;
    // "ddr.faults[0].bit=3, ddr.faults[0].value=1": how a report names run i.
    std::string label_of(size_t run) const;
};

// Throws UsageError naming the file and what is wrong.
Campaign load_campaign_file(const std::string &path);

// `scenario` with `value` set at `path` (objects made as needed, a list index at most one
// past its end); throws UsageError naming `origin` and the path.
void set_at_path(nlohmann::json &scenario, const std::string &path, const nlohmann::json &value, const std::string &origin);

} // namespace vboard::campaign
