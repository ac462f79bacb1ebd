// The campaign's matrix.csv, a row per run and a column per test.
#include "campaign/campaign_matrix.h"

#include "campaign/campaign_expect.h"
#include "campaign/campaign_verdicts.h"

namespace vboard::campaign {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Turns a campaign's records into CSV text, keeping their order. matrix_csv settles the columns
// first, the varied paths from the first record and the tests from the whole list, then writes one
// line per record against them. csv_field quotes a text that holds a comma, a quote or a line
// break and doubles its quotes, so a"b becomes "a""b".
std::string csv_field(const std::string &text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

} // namespace

std::string matrix_csv(const std::vector<ojson> &records)
{
    const std::vector<Column> columns = columns_of(records);
    const bool batched = several_batches(columns);
    std::string out = "run";
    std::vector<std::string> paths;
    // Without records there are no paths and no tests, and the result is the bare header
    // run,exit_status,cause.
    if (!records.empty()) {
        for (const auto &[path, value] : records.front().at("values").items())
            paths.push_back(path);
    }
    for (const std::string &p : paths)
        out += "," + csv_field(p);
    out += ",exit_status";
    for (const Column &c : columns)
        out += "," + csv_field(column_name(c, batched));
    out += ",cause\n";
    for (const ojson &r : records) {
        out += std::to_string(r.at("run").get<size_t>());
        for (const std::string &p : paths)
            out += "," + csv_field(value_text(json::parse(r.at("values").at(p).dump())));
        out += "," + std::to_string(r.at("exit_status").get<int>());
        for (const Column &c : columns) {
            const ojson *t = test_of(r, c);
            // A record without this test leaves the field empty, so the later fields stay in their
            // columns.
            out += "," + std::string(t ? t->at("verdict").get<std::string>() : "");
        }
        out += "," + csv_field(r.at("cause").get<std::string>()) + "\n";
    }
    return out;
}

} // namespace vboard::campaign
