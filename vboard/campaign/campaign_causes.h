// The causes of a campaign's failures: the distinct lines the runs end in, a line's numbers
// left out so that the lines of one failed step group together (failure_step).
#pragma once

#include "campaign/campaign_axes.h"
#include "campaign/campaign_verdicts.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vboard::campaign {

struct CauseGroup {
    std::string test;
    std::string step;
    std::string example; // the first run's own line
    std::vector<size_t> records; // indices into the records
};

struct Causes {
    std::vector<CauseGroup> groups;
    std::map<std::pair<size_t, size_t>, size_t> number; // (record, column) -> 1-based group
};

// The groups of the failed, detected and stopped tests of `records`, in the order they
// first appear.
Causes causes_of(const std::vector<nlohmann::ordered_json> &records, const std::vector<Column> &columns);

// Which values end in a cause: per axis the values its runs have, and how many of the runs
// with all those values end in it when not all do. `at`: per record, its index on each axis.
std::string group_values_text(const CauseGroup &g, const std::vector<Axis> &axes, const std::vector<std::vector<std::optional<size_t>>> &at);

} // namespace vboard::campaign
