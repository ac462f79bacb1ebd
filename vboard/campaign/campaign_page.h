// A campaign's report.html: one page, no network, written through pugixml: whether its
// expectations hold, the totals, each test as a grid over the varied values with the
// verdict's letter and the cause's number in each cell, and the distinct cause lines with
// their runs and values. It depends only on the definition and the records, so a merge of
// shards or a resumed campaign writes exactly what one uninterrupted run writes.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vboard::campaign {

// `definition` as campaign.json holds it: with "incomplete" when the campaign was
// interrupted, which the page says first. `records` in run order.
std::string report_html(const nlohmann::ordered_json &definition, const std::vector<nlohmann::ordered_json> &records);

} // namespace vboard::campaign
