// What a campaign leaves in its folder: campaign.json (what it is), runs.jsonl (one record
// per run), matrix.csv (a row per run, a column per test) and report.html (one page, no
// network: totals, each test's share of failed runs, and a heat map of the runs against
// the tests). The files depend only on the definition and the records, so a merge of
// shards writes exactly what one unsharded run writes.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vboard::campaign {

// Writes the four files into `folder` (made if missing); throws std::runtime_error.
void write_campaign_folder(const std::string &folder, const nlohmann::ordered_json &definition,
                           const std::vector<nlohmann::ordered_json> &records);

// Joins the folders of a campaign's shards into `out`: the same campaign in each, every run
// exactly once. Throws UsageError naming the folder or run that does not fit.
void merge_campaign_folders(const std::vector<std::string> &shards, const std::string &out);

std::string matrix_csv(const std::vector<nlohmann::ordered_json> &records);
std::string report_html(const nlohmann::ordered_json &definition, const std::vector<nlohmann::ordered_json> &records);

} // namespace vboard::campaign
