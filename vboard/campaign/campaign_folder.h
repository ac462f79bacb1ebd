// A campaign's folder (`--out DIR`), from its first run to its last: campaign.json (what it
// is, and while it is not finished, which runs it lacks), runs.jsonl (a whole line per run,
// appended as each run ends, so a process or machine that dies loses only the runs under
// way), and once it ends or is interrupted, matrix.csv and report.html. A finished folder
// depends only on the definition and the records: an uninterrupted campaign, its shards
// merged and a resumed one write the same bytes.
#pragma once

#include "campaign/campaign_run.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vboard::campaign {

// What campaign.json's "incomplete" says of a folder whose campaign has not ended: how far
// it came, and what `--resume` needs to go on (the campaign file, the shard).
struct Incomplete {
    std::string state;         // "under way" (or the process died), "interrupted by SIGINT"
    std::string campaign_file; // absolute
    Shard shard;
    std::vector<size_t> done, missing; // run numbers; written when interrupted
};

// Writes the folder's files whole, runs.jsonl in run order; `incomplete` marks
// campaign.json and the report (nothing: a finished campaign). Throws std::runtime_error.
void write_campaign_folder(const std::string &folder, const nlohmann::ordered_json &definition,
                           const std::vector<nlohmann::ordered_json> &records, const Incomplete *incomplete = nullptr);

// The folder of a campaign under way: made at its start, before any run, with campaign.json
// marked "under way", runs.jsonl holding `records` (a resumed campaign's trusted runs) and no
// matrix.csv or report.html of an earlier campaign; each record appended as one whole line.
class LiveFolder {
public:
    // Throws std::runtime_error naming what could not be made or written.
    LiveFolder(const std::string &folder, const nlohmann::ordered_json &definition, const Incomplete &under_way,
               const std::vector<nlohmann::ordered_json> &records);
    ~LiveFolder();
    LiveFolder(const LiveFolder &) = delete;
    LiveFolder &operator=(const LiveFolder &) = delete;

    // Appends the record's line with one write, and has the system put it on the disk at
    // most a second later.
    void append(const nlohmann::ordered_json &record);

private:
    std::string path_;
    int fd_ = -1;
    double last_sync_s_ = 0;
};

// A folder as `--resume` finds it: its definition (campaign.json without "incomplete"),
// what "incomplete" says (nothing: the campaign ended), and the records of runs.jsonl it
// can trust: whole lines (a line cut short by a machine that died is not), each the record
// of one of the runs the folder's campaign is to run, with its values and provenance, once.
struct FolderState {
    nlohmann::ordered_json definition;
    std::optional<nlohmann::ordered_json> incomplete;
    std::vector<nlohmann::ordered_json> records; // in run order
    size_t lines_left_out = 0;                   // lines of runs.jsonl not trusted
};

// Throws UsageError naming `option` and the folder when it holds no campaign.
FolderState read_campaign_folder(const std::string &folder, const std::string &option);

// The first difference between two campaigns' definitions, leaving out what produced them:
// "'vary' differs", or nothing.
std::optional<std::string> definition_difference(const nlohmann::ordered_json &a, const nlohmann::ordered_json &b);

// The first provenance field in which two folders differ: "build: pc against image".
std::string provenance_difference(const nlohmann::ordered_json &a, const nlohmann::ordered_json &b);

// "0-5", "7", "9-34": run numbers as ranges.
std::vector<std::string> run_ranges(const std::vector<size_t> &runs);

// Joins the folders of a campaign's shards into `out`: the same campaign in each, every run
// exactly once. Throws UsageError naming the folder or run that does not fit. Returns the
// definition and records written.
std::pair<nlohmann::ordered_json, std::vector<nlohmann::ordered_json>>
merge_campaign_folders(const std::vector<std::string> &shards, const std::string &out);

} // namespace vboard::campaign
