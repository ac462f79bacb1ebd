// Running a campaign: its runs (or a share of them), each as isolated as any run, several
// at once, each summed up as one record as it ends; stopped on SIGINT or SIGTERM with the
// records of the runs done.
#pragma once

#include "campaign/campaign_file.h"
#include "core/run_report.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace vboard::campaign {

struct Shard {
    size_t index = 1; // 1 to count
    size_t count = 1;
    // The k-th of a campaign's runs to run (every run, or its sample's) belongs to share
    // k mod count + 1.
    bool holds(size_t k) const { return k % count == index - 1; }
    std::string text() const { return std::to_string(index) + "/" + std::to_string(count); }
};

// The shard's share of `runs`.
std::vector<size_t> share_of(const std::vector<size_t> &runs, const Shard &shard);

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

// The runs carried out, and the signal that stopped the campaign (0: none did).
struct RunsDone {
    std::vector<nlohmann::ordered_json> records; // in the order the runs ended
    int signal = 0;
};

// How long the runs under way at an interrupt have to end before they are killed.
constexpr double kCampaignGraceS = 3;

// Runs `runs` (the campaign's run numbers), options.jobs at a time, and hands each record
// to `on_record` as its run ends. The progress line counts `done_before` runs as done of
// `total` (a resumed campaign's). On SIGINT or SIGTERM it starts no more runs; the runs
// under way have kCampaignGraceS to end (a second signal ends them at once), then they are
// killed and left out: a run is recorded whole or not at all.
RunsDone run_campaign(const Campaign &campaign, const std::vector<size_t> &runs, const RunOptions &options,
                      const std::function<void(const nlohmann::ordered_json &)> &on_record, size_t done_before = 0,
                      size_t total = 0);

} // namespace vboard::campaign
