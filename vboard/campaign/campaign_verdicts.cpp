// The tests of a campaign's records and how each fared in a run.
#include "campaign/campaign_verdicts.h"

#include <algorithm>

namespace vboard::campaign {

namespace {

using ojson = nlohmann::ordered_json;

} // namespace

// An empty letter leaves the css class as the only mark of None and Absent, which have no verdict
// to show.
Look look(Verdict v)
{
    switch (v) {
    case Verdict::Passed: return {"passed", "P", "v-passed"};
    case Verdict::Completed: return {"completed", "C", "v-completed"};
    case Verdict::Failed: return {"failed", "F", "v-failed"};
    case Verdict::Detected: return {"detected", "D", "v-detected"};
    case Verdict::Stopped: return {"stopped", "S", "v-stopped"};
    case Verdict::NotRun: return {"not run", "N", "v-notrun"};
    case Verdict::None: return {"not run yet, or left out of the sample", "", "v-none"};
    case Verdict::Absent: break;
    }
    return {"no such run", "", "v-absent"};
}

// Batch index and name together identify a column, so a test requested in batches 0 and 1 gets two
// columns, while a repeat within one batch gets one. Column order follows the order of the
// records.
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

// Indexes count from 0, so one above 0 proves a second batch; a later batch without tests adds no
// column and does not count.
bool several_batches(const std::vector<Column> &columns)
{
    return std::any_of(columns.begin(), columns.end(), [](const Column &c) { return c.batch > 0; });
}

std::string column_name(const Column &c, bool batched)
{
    return batched ? "batch " + std::to_string(c.batch + 1) + ": " + c.test : c.test;
}

// The pointer leads into `record`, so it must not outlive it. If a batch names a test twice, the
// first result is taken.
const ojson *test_of(const ojson &record, const Column &c)
{
    const ojson &batches = record.at("batches");
    // Runs can differ in batches: a column of batch 1 finds nothing in a record with one batch.
    if (c.batch >= batches.size())
        return nullptr;
    for (const ojson &t : batches[c.batch].at("tests")) {
        if (t.at("name") == c.test)
            return &t;
    }
    return nullptr;
}

// None and Absent do not come from here, as both describe runs without a record.
Verdict verdict_in(const ojson *test)
{
    if (!test)
        return Verdict::NotRun;
    const std::string verdict = test->at("verdict").get<std::string>();
    if (verdict == "passed")
        return Verdict::Passed;
    if (verdict == "completed")
        return Verdict::Completed;
    if (verdict == "failed")
        return Verdict::Failed;
    if (verdict == "detected")
        return Verdict::Detected;
    if (verdict == "unfinished")
        return Verdict::Stopped;
    return Verdict::NotRun;
}

} // namespace vboard::campaign
