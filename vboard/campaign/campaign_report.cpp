// The campaign folder's files, and merging shards.
#include "campaign/campaign_report.h"

#include "junit_report.h"
#include "usage_error.h"
#include "whole_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace vboard::campaign {

namespace {

using ojson = nlohmann::ordered_json;

// How one test fared in one run, for the matrix and the heat map.
enum class Cell { Passed, Failed, Detected, Stopped, NotRun };

struct Column {
    size_t batch;
    std::string test;
};

std::vector<Column> columns_of(const std::vector<ojson> &records)
{
    std::vector<Column> columns;
    for (const ojson &r : records) {
        const ojson &batches = r.at("batches");
        for (size_t b = 0; b < batches.size(); ++b) {
            for (const ojson &t : batches[b].at("tests")) {
                const std::string name = t.at("name").get<std::string>();
                if (std::none_of(columns.begin(), columns.end(), [&](const Column &c) { return c.batch == b && c.test == name; }))
                    columns.push_back(Column{b, name});
            }
        }
    }
    return columns;
}

bool several_batches(const std::vector<Column> &columns)
{
    return std::any_of(columns.begin(), columns.end(), [](const Column &c) { return c.batch > 0; });
}

std::string column_name(const Column &c, bool batched)
{
    return batched ? "batch " + std::to_string(c.batch + 1) + ": " + c.test : c.test;
}

const ojson *test_of(const ojson &record, const Column &c)
{
    const ojson &batches = record.at("batches");
    if (c.batch >= batches.size())
        return nullptr;
    for (const ojson &t : batches[c.batch].at("tests")) {
        if (t.at("name") == c.test)
            return &t;
    }
    return nullptr;
}

Cell cell_of(const ojson *test)
{
    if (!test)
        return Cell::NotRun;
    const std::string verdict = test->at("verdict").get<std::string>();
    if (verdict == "passed" || verdict == "completed")
        return Cell::Passed;
    if (verdict == "failed")
        return Cell::Failed;
    if (verdict == "detected")
        return Cell::Detected;
    if (verdict == "unfinished")
        return Cell::Stopped;
    return Cell::NotRun;
}

std::string csv_field(const std::string &text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string value_text(const ojson &value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

std::string label_of(const ojson &record)
{
    std::string label;
    for (const auto &[path, value] : record.at("values").items())
        label += (label.empty() ? "" : ", ") + path + "=" + value_text(value);
    return label.empty() ? "run " + std::to_string(record.at("run").get<size_t>()) : label;
}

std::string html(const std::string &text) { return xml_escape(text, true); }

std::string percent(size_t part, size_t whole)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.0f %%", whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

struct CellLook {
    const char *word;
    const char *colour;
};

CellLook look(Cell cell)
{
    switch (cell) {
    case Cell::Passed: return {"passed", "#3a9a4a"};
    case Cell::Failed: return {"FAILED", "#d0342c"};
    case Cell::Detected: return {"detected", "#e8841a"};
    case Cell::Stopped: return {"stopped", "#7b3fa0"};
    case Cell::NotRun: return {"not run", "#c8c8c8"};
    }
    return {"", "#ffffff"};
}

// The first provenance field in which two shards differ, as "build: pc against image".
std::string provenance_difference(const ojson &a, const ojson &b)
{
    const ojson flat_a = a.is_null() ? ojson::object() : a.flatten();
    const ojson flat_b = b.is_null() ? ojson::object() : b.flatten();
    for (const auto *keys : {&flat_a, &flat_b}) {
        for (const auto &[key, value] : keys->items()) {
            const ojson left = flat_a.value(key, ojson(nullptr)), right = flat_b.value(key, ojson(nullptr));
            if (left != right)
                return key.substr(1) + ": " + (left.is_null() ? "none" : value_text(left)) + " against " +
                       (right.is_null() ? "none" : value_text(right));
        }
    }
    return "no provenance in one of them";
}

} // namespace

std::string matrix_csv(const std::vector<ojson> &records)
{
    const std::vector<Column> columns = columns_of(records);
    const bool batched = several_batches(columns);
    std::string out = "run";
    std::vector<std::string> paths;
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
            out += "," + csv_field(value_text(r.at("values").at(p)));
        out += "," + std::to_string(r.at("exit_status").get<int>());
        for (const Column &c : columns) {
            const ojson *t = test_of(r, c);
            out += "," + std::string(t ? t->at("verdict").get<std::string>() : "");
        }
        out += "," + csv_field(r.at("cause").get<std::string>()) + "\n";
    }
    return out;
}

std::string report_html(const ojson &definition, const std::vector<ojson> &records)
{
    const std::vector<Column> columns = columns_of(records);
    const bool batched = several_batches(columns);
    size_t failed_runs = 0, detected_runs = 0, stopped_runs = 0;
    for (const ojson &r : records) {
        failed_runs += r.at("exit_status").get<int>() != 0 ? 1 : 0;
        detected_runs += r.at("detected").is_null() ? 0 : 1;
        stopped_runs += r.at("stop").is_null() ? 0 : 1;
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta charset=\"UTF-8\"/>\n"
                      "<title>tqb710-sim campaign</title>\n<style>\n"
                      "body{font-family:sans-serif;margin:2em;color:#222}table{border-collapse:collapse}"
                      "td,th{border:1px solid #bbb;padding:2px 8px;text-align:left}td.n{text-align:right}"
                      ".key span{display:inline-block;width:1em;height:1em;margin:0 .3em 0 1em;vertical-align:middle}"
                      "svg text{font-size:11px;font-family:sans-serif}\n</style>\n</head>\n<body>\n";
    out += "<h1>Fault campaign</h1>\n<p id=\"description\">" + html(definition.at("description").get<std::string>()) + "</p>\n";
    out += "<table id=\"totals\">\n<tr><th>runs</th><td class=\"n\">" + std::to_string(records.size()) +
           "</td></tr>\n<tr><th>runs with a failure</th><td class=\"n\">" + std::to_string(failed_runs) +
           "</td></tr>\n<tr><th>runs ended on the detect text</th><td class=\"n\">" + std::to_string(detected_runs) +
           "</td></tr>\n<tr><th>runs whose core stopped</th><td class=\"n\">" + std::to_string(stopped_runs) +
           "</td></tr>\n</table>\n";
    if (!definition.at("detect").get<std::string>().empty())
        out += "<p>A run ends as detected at the first console line holding \"" +
               html(definition.at("detect").get<std::string>()) + "\".</p>\n";

    out += "<h2>Each test</h2>\n<table id=\"tests\">\n<tr><th>test</th><th>runs it was requested in</th>"
           "<th>failed or detected</th><th>share</th></tr>\n";
    for (const Column &c : columns) {
        size_t requested = 0, caught = 0;
        for (const ojson &r : records) {
            const Cell cell = cell_of(test_of(r, c));
            requested += test_of(r, c) ? 1 : 0;
            caught += cell == Cell::Failed || cell == Cell::Detected ? 1 : 0;
        }
        out += "<tr><td>" + html(column_name(c, batched)) + "</td><td class=\"n\">" + std::to_string(requested) +
               "</td><td class=\"n\">" + std::to_string(caught) + "</td><td class=\"n\">" + percent(caught, requested) +
               "</td></tr>\n";
    }
    out += "</table>\n";

    // The heat map: a row per run, a column per test; hovering a cell shows its line.
    constexpr int kCellW = 90, kCellH = 16, kLabelW = 420, kHeadH = 24;
    const size_t width = kLabelW + kCellW * columns.size() + 10;
    const size_t height = kHeadH + kCellH * records.size() + 10;
    out += "<h2>Runs against tests</h2>\n<p class=\"key\">";
    for (const Cell cell : {Cell::Passed, Cell::Failed, Cell::Detected, Cell::Stopped, Cell::NotRun})
        out += std::string("<span style=\"background:") + look(cell).colour + "\"></span>" + look(cell).word;
    out += "</p>\n<svg id=\"heatmap\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\">\n";
    for (size_t i = 0; i < columns.size(); ++i)
        out += "<text x=\"" + std::to_string(kLabelW + kCellW * i + 4) + "\" y=\"" + std::to_string(kHeadH - 8) + "\">" +
               html(column_name(columns[i], batched)) + "</text>\n";
    for (size_t row = 0; row < records.size(); ++row) {
        const ojson &r = records[row];
        const size_t y = kHeadH + kCellH * row;
        out += "<text x=\"0\" y=\"" + std::to_string(y + kCellH - 4) + "\">" + html(label_of(r)) + "</text>\n";
        for (size_t i = 0; i < columns.size(); ++i) {
            const ojson *t = test_of(r, columns[i]);
            const Cell cell = cell_of(t);
            std::string tip = label_of(r) + " | " + columns[i].test + ": " + look(cell).word;
            const std::string why = t ? t->at("cause").get<std::string>() : "";
            if (cell == Cell::Detected && !r.at("detected").is_null())
                tip += " | " + r.at("detected").get<std::string>();
            else if (!why.empty())
                tip += " | " + why;
            out += "<rect class=\"cell\" x=\"" + std::to_string(kLabelW + kCellW * i) + "\" y=\"" + std::to_string(y) +
                   "\" width=\"" + std::to_string(kCellW - 2) + "\" height=\"" + std::to_string(kCellH - 2) +
                   "\" fill=\"" + look(cell).colour + "\" data-verdict=\"" + look(cell).word + "\"><title>" + html(tip) +
                   "</title></rect>\n";
        }
    }
    out += "</svg>\n</body>\n</html>\n";
    return out;
}

void write_campaign_folder(const std::string &folder, const ojson &definition, const std::vector<ojson> &records)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::runtime_error("cannot make the folder " + folder + " (" + error.message() + ")");
    std::string lines;
    for (const ojson &r : records)
        lines += r.dump() + "\n";
    write_whole_file(folder + "/campaign.json", definition.dump(2) + "\n");
    write_whole_file(folder + "/runs.jsonl", lines);
    write_whole_file(folder + "/matrix.csv", matrix_csv(records));
    write_whole_file(folder + "/report.html", report_html(definition, records));
}

void merge_campaign_folders(const std::vector<std::string> &shards, const std::string &out)
{
    std::optional<ojson> definition;
    std::map<size_t, ojson> records;
    for (const std::string &folder : shards) {
        std::ifstream file(folder + "/campaign.json");
        if (!file)
            throw UsageError("--merge " + folder + ": holds no campaign.json (is it a campaign's --out folder?)");
        ojson shard_definition;
        try {
            shard_definition = ojson::parse(file);
        } catch (const std::exception &e) {
            throw UsageError("--merge " + folder + "/campaign.json: not valid JSON (" + e.what() + ")");
        }
        if (definition) {
            const ojson made_by = definition->value("provenance", ojson(nullptr));
            const ojson shard_made_by = shard_definition.value("provenance", ojson(nullptr));
            ojson campaign = *definition, shard_campaign = shard_definition;
            campaign.erase("provenance");
            shard_campaign.erase("provenance");
            if (campaign != shard_campaign)
                throw UsageError("--merge " + folder + ": holds another campaign than " + shards.front());
            if (made_by != shard_made_by)
                throw UsageError("--merge " + folder + ": made by another simulator or firmware than " + shards.front() +
                                 " (" + provenance_difference(made_by, shard_made_by) + ")");
        }
        definition = shard_definition;
        std::ifstream runs(folder + "/runs.jsonl");
        if (!runs)
            throw UsageError("--merge " + folder + ": holds no runs.jsonl");
        size_t line_number = 0;
        for (std::string line; std::getline(runs, line);) {
            ++line_number;
            ojson record;
            try {
                record = ojson::parse(line);
                const size_t run = record.at("run").get<size_t>();
                if (!records.emplace(run, std::move(record)).second)
                    throw UsageError("--merge " + folder + ": run " + std::to_string(run) + " is also in another folder");
            } catch (const nlohmann::json::exception &e) {
                throw UsageError("--merge " + folder + "/runs.jsonl line " + std::to_string(line_number) +
                                 ": not a run record (" + e.what() + ")");
            }
        }
    }
    const size_t total = definition->at("runs").get<size_t>();
    std::vector<size_t> missing;
    for (size_t run = 0; run < total; ++run) {
        if (!records.count(run))
            missing.push_back(run);
    }
    if (!missing.empty())
        throw UsageError("--merge: " + std::to_string(missing.size()) + " of the campaign's " + std::to_string(total) +
                         " runs are in none of the folders (the first: run " + std::to_string(missing.front()) +
                         "); is a shard missing?");
    std::vector<ojson> ordered;
    for (auto &[run, record] : records)
        ordered.push_back(std::move(record));
    write_campaign_folder(out, *definition, ordered);
}

} // namespace vboard::campaign
