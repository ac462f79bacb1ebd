// Running a campaign: its runs (or one shard's share of them), each as isolated as any run,
// several at once, each summed up as one record.
#pragma once

#include "campaign/campaign_file.h"
#include "report.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace vboard::campaign {

struct Shard {
    size_t index = 1; // 1 to count
    size_t count = 1;
    bool holds(size_t run) const { return run % count == index - 1; }
};

struct RunOptions {
    unsigned jobs = 1;
    Shard shard;
    bool progress = false; // a line on standard error: runs done of total, failures, time left
};

// What runs.jsonl keeps of a run: its varied values, exit status, each batch's result
// register and each test's verdict, virtual time and first failure line (test_outcomes.h),
// the line that explains the run's failure (a failed test's, or the detected line), why
// the run stopped. Nothing of wall time, so a run records the same
// wherever it ran.
nlohmann::ordered_json run_record(const Campaign &campaign, size_t run, const RunReport &report, int exit_status);

// The records of the shard's runs, in run order.
std::vector<nlohmann::ordered_json> run_campaign(const Campaign &campaign, const RunOptions &options);

} // namespace vboard::campaign
