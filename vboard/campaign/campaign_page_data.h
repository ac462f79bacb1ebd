// What a campaign's page draws from: the records, their tests, the grids' axes and each
// run's place on them, the causes, and which runs the whole campaign has.
#pragma once

#include "campaign/campaign_axes.h"
#include "campaign/campaign_causes.h"
#include "campaign/campaign_verdicts.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vboard::campaign {

struct PageData {
    const std::vector<nlohmann::ordered_json> &records;
    std::vector<Column> columns;
    bool batched;
    std::vector<Axis> axes;
    std::vector<std::vector<std::optional<size_t>>> at; // per record, its index on each axis
    Causes causes;
    std::set<std::string> campaign; // the keys of every run of the campaign
    size_t campaign_runs = 0;
};

// `definition` as campaign.json holds it, `records` in run order; the data refers to them.
PageData page_data_of(const nlohmann::ordered_json &definition, const std::vector<nlohmann::ordered_json> &records);

// A run's indices on the axes as one key, by which the grids find it.
std::string key_of(const std::vector<std::optional<size_t>> &indices);

} // namespace vboard::campaign
