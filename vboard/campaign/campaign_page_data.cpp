// The records of a campaign and what its page makes of them, gathered once.
#include "campaign/campaign_page_data.h"

namespace vboard::campaign {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// The indices on the axes of every run of the campaign, as key_of gives them.
std::set<std::string> campaign_keys(const ojson &definition, const std::vector<Axis> &axes)
{
    std::vector<std::pair<std::string, json>> vary;
    // Dumping and parsing turns ordered_json into json, whose object keys are sorted, so that
    // equal values print the same text.
    for (const auto &[path, values] : definition.at("vary").items())
        vary.emplace_back(path, json::parse(values.dump()));
    const size_t runs = definition.at("runs").get<size_t>();
    std::set<std::string> keys;
    for (size_t run = 0; run < runs; ++run) {
        ojson values = ojson::object();
        size_t left = run;
        std::vector<json> chosen(vary.size());
        // The run number is read as digits with one base per path, the last path turning fastest.
        // With 2 and 3 values, run 4 gives 4 % 3 = 1 and then 4 / 3 = 1, so both paths take their
        // second value.
        for (size_t i = vary.size(); i-- > 0;) {
            chosen[i] = vary[i].second[left % vary[i].second.size()];
            left /= vary[i].second.size();
        }
        for (size_t i = 0; i < vary.size(); ++i)
            values[vary[i].first] = chosen[i];
        const ojson record = {{"values", values}};
        std::vector<std::optional<size_t>> indices;
        for (const Axis &a : axes)
            indices.push_back(a.index_in(record));
        keys.insert(key_of(indices));
    }
    return keys;
}

} // namespace

PageData page_data_of(const ojson &definition, const std::vector<ojson> &records)
{
    // batched stays false just until it is worked out from the columns below; the campaign's keys
    // need the axes built here.
    PageData d{records, columns_of(records), false, axes_of(definition), {}, {}, {}};
    d.campaign = campaign_keys(definition, d.axes);
    d.campaign_runs = definition.at("runs").get<size_t>();
    d.batched = several_batches(d.columns);
    for (const ojson &r : records) {
        std::vector<std::optional<size_t>> indices;
        for (const Axis &a : d.axes)
            indices.push_back(a.index_in(r));
        d.at.push_back(indices);
    }
    d.causes = causes_of(records, d.columns);
    return d;
}

std::string key_of(const std::vector<std::optional<size_t>> &indices)
{
    // The comma after each index keeps 1,12 apart from 11,2, and a dash holds the place of an axis
    // without an index.
    std::string key;
    for (const auto &i : indices)
        key += (i ? std::to_string(*i) : std::string("-")) + ",";
    return key;
}

} // namespace vboard::campaign
