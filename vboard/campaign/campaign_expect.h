// What a campaign states must hold of its runs (its key `expect`), and the check of the
// records against it. A CI job gates on a campaign through them: a broken expectation
// names each run that broke it and what that run did instead, and the campaign exits 1.
//
//   "expect": [
//     {"finding": "a stuck bit in region 0 is never caught",
//      "where": {"ddr.faults[0].from": ["0x0"]}, "test": "DRAM", "runs": "passed"},
//     {"where": {"ospi.faults[0].after": ["program"], "ospi.faults[0].nth": {"from": 1, "to": 512}},
//      "test": "OSPI", "cause": "Flash write failed"}]
//
// `where` and `except` select runs by the values of their scenarios (any path, as `vary`
// names them, with a list of values or a range, as `vary` gives them); no `where`: every
// run. `runs`: "caught" (the test, or some test, failed or was detected), "passed" (the
// test passed or completed; the run as a whole exited 0) or "stopped" (the core stopped
// while the test was under way; the run's core stopped). `cause`: a text that the first
// line of the test's cause (or the run's) holds.
#pragma once

#include "input/scenario_reader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vboard::campaign {

// The values a path may take: a list of values, or a range of whole numbers. A value is
// equal to one in the list as JSON, or as the same whole number ("0x10" and 16).
struct ValueChoice {
    std::vector<nlohmann::json> values;
    bool is_range = false;
    uint64_t from = 0, to = 0, step = 1;

    bool holds(const nlohmann::json &value) const;
    std::string text() const; // "0x0", "6 to 19", "2, 3 or 5"
};

// Runs whose scenario has, at each path, one of its values.
struct Selection {
    std::vector<std::pair<std::string, ValueChoice>> paths;

    bool empty() const { return paths.empty(); }
    bool matches(const nlohmann::json &scenario) const;
    std::string text() const; // "ddr.faults[0].from 0x0 and ddr.faults[0].bit 0 to 7"
};

struct Expectation {
    enum class Runs { Any, Caught, Passed, Stopped };
    std::string finding; // what the campaign's reader is told it shows; may be empty
    Selection where;     // empty: every run
    Selection except;
    Runs runs = Runs::Any;
    std::string test;  // empty: the run as a whole
    std::string cause; // empty: no cause asked for

    bool selects(const nlohmann::json &scenario) const { return (where.empty() || where.matches(scenario)) && !(!except.empty() && except.matches(scenario)); }
    // What it states: "runs with ddr.faults[0].from 0x0: DRAM passed".
    std::string statement() const;
};

// The `expect` list, read strictly: every error names its key ("expect[2].runs").
std::vector<Expectation> read_expectations(const ScenarioReader &r, const nlohmann::json &spec, const std::string &key);

// A run that broke an expectation, and what it did instead ("DRAM passed", "OSPI failed:
// Flash write original data failed").
struct Breach {
    size_t run;
    std::string label; // its values, as reports name runs
    std::string instead;
};

struct ExpectationCheck {
    Expectation expectation;
    size_t checked = 0; // the runs it was held against
    std::vector<Breach> breaches;

    bool holds() const { return breaches.empty(); }
    // "expect[2] (a stuck bit in region 0 is never caught)", or its statement without a finding.
    std::string name(size_t index) const;
};

// Each expectation of a campaign's definition against its records (every run, or those an
// interrupted or sampled campaign holds). Throws UsageError for a definition whose
// `expect` cannot be read (a folder's campaign.json edited by hand).
std::vector<ExpectationCheck> check_expectations(const nlohmann::ordered_json &definition,
                                                 const std::vector<nlohmann::ordered_json> &records);

// A record's scenario as JSON: the definition's base with the record's values set.
nlohmann::json scenario_of_record(const nlohmann::ordered_json &definition, const nlohmann::ordered_json &record);

// How a report names a record's run: "ddr.faults[0].bit=3, ddr.faults[0].value=1".
std::string record_label(const nlohmann::ordered_json &record);

// The first line of a cause as records hold it ("line; line; +N more").
std::string first_cause_line(const std::string &cause);

// A value as reports show it: a string without its quotes, anything else as JSON.
std::string value_text(const nlohmann::json &value);

} // namespace vboard::campaign
