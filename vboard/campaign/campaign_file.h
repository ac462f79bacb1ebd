// A fault campaign: a base scenario and scenario paths each with a list of values; its runs
// are every combination. Read as strictly as scenario files: every run's scenario is read
// before any runs, and an error names the campaign file and the key or run.
#pragma once

#include "board/scenario.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vboard::campaign {

struct Variation {
    std::string path;                  // as the scenario reader names keys: "ddr.faults[0].bit"
    std::vector<nlohmann::json> values;
};

// A share of a campaign's runs, for `make test` where the whole takes too long: every
// every-th run (0, every, 2 every, ...) and, for each expectation none of those runs is
// subject to, the first run that is, so that every expectation is checked.
struct Sample {
    size_t every = 1;
    std::vector<size_t> runs; // in run order
};

struct Campaign {
    std::string description;
    nlohmann::json base;          // the base scenario, as JSON
    std::vector<Variation> vary;  // in the file's order; the last varies fastest
    std::string detect;           // a console text that ends a run as detected; empty: none
    nlohmann::ordered_json expect; // the file's `expect` (campaign_expect.h), or null
    std::optional<size_t> sample_every; // the file's `"sample": {"every": N}`, which --sample takes
    std::optional<Sample> sample;       // the sample taken (take_sample); none: every run
    std::string image;            // --image: every run executes this firmware image
    // What defines the campaign, as shards, merges and resumes compare it: the description,
    // the base scenario (read in), the paths and values, the detect text, the run count, the
    // expectations, and the sample taken.
    nlohmann::ordered_json definition;

    static constexpr size_t kMaxRuns = 100'000;

    size_t run_count() const;
    // The runs the campaign is to run: the sample's, or every one.
    std::vector<size_t> selected_runs() const;
    // Run i's value of each variation, in `vary` order.
    std::vector<nlohmann::json> values_of(size_t run) const;
    // Run i's scenario as JSON: the base with run i's values set at their paths.
    nlohmann::json scenario_json_of(size_t run) const;
    // Run i's scenario: the base with run i's values set at their paths, and `detect`.
    Scenario scenario_of(size_t run) const;
    // "ddr.faults[0].bit=3, ddr.faults[0].value=1": how a report names run i.
    std::string label_of(size_t run) const;
    // Takes every every-th run, and the first run of each expectation those miss; records
    // the sample in the definition. Throws UsageError for every = 0.
    void take_sample(size_t every);
};

// Throws UsageError naming the file and what is wrong.
Campaign load_campaign_file(const std::string &path);

// `scenario` with `value` set at `path` (objects made as needed, a list index at most one
// past its end); throws UsageError naming `origin` and the path.
void set_at_path(nlohmann::json &scenario, const std::string &path, const nlohmann::json &value, const std::string &origin);

// The value at `path` in a scenario as JSON, or null when the scenario holds none there;
// throws UsageError naming `origin` for a path that is no scenario path.
const nlohmann::json *value_at_path(const nlohmann::json &scenario, const std::string &path, const std::string &origin);

// A definition's runs to run: its sample's (`"sample": {"runs": [...]}`) or every one.
std::vector<size_t> selected_runs_of(const nlohmann::ordered_json &definition);

} // namespace vboard::campaign
