// A campaign's matrix.csv: a row per run with its varied values, its exit status, each
// test's verdict and its cause. It depends only on the records, so a merge of shards or a
// resumed campaign writes exactly what one uninterrupted run writes.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vboard::campaign {

// `records` in run order.
std::string matrix_csv(const std::vector<nlohmann::ordered_json> &records);

} // namespace vboard::campaign
