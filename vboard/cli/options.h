// Command line of tqb710-sim.
#pragma once

#include "board/scenario.h"
#include "campaign/campaign_file.h"
#include "campaign/campaign_folder.h"
#include "campaign/campaign_run.h"
#include "judge/line_stamps.h"
#include "run/run_isolated.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard::cli {

// --campaign FILE or --merge DIR..., with --out DIR; or --resume DIR.
struct CampaignOptions {
    std::optional<campaign::Campaign> campaign; // none: a merge, or the resume of a finished campaign
    std::string campaign_file;                  // the campaign's file, absolute
    std::vector<std::string> merge;
    std::string out; // the folder written: --out, or --resume's
    campaign::RunOptions run;
    std::optional<campaign::FolderState> resumed; // --resume: the folder as found
};

// --judge SOURCE: a board's console judged instead of a run.
struct JudgeOptions {
    std::string source;                // a log file or a serial device
    std::optional<unsigned long> baud; // --baud, for a device (default 115200)
    std::optional<std::string> against; // --against: the scenario whose approved console it should match
    LineStamps stamps;                  // the capture stamps taken off its lines, --line-prefix's among them
};

struct Options {
    Scenario scenario;
    RunStreams streams;
    std::optional<std::string> json_path;
    std::optional<std::string> transcript_path;
    std::optional<std::string> junit_path;
    std::optional<std::string> trace_events_path; // --trace-events
    std::optional<std::string> html_path;         // --html
    bool quiet = false;
    bool batches_replaced = false; // --run replaced the scenario file's batches
    std::optional<uint16_t> gdb_port; // --gdb: serve GDB's remote protocol on this port
    std::optional<CampaignOptions> campaign; // a campaign or a merge instead of a run
    std::optional<JudgeOptions> judge;       // a board's console judged instead of a run
    bool console_pty = false;                // --console-pty: the console on a pseudo-terminal too
};

// Parses the arguments: the scenario file (given with --scenario or as the one positional
// argument) first, then the options that override it.
// Throws UsageError for a bad option or scenario; returns nothing when --help, --version or
// a listing was asked (and has been printed).
std::optional<Options> parse_options(int argc, const char *const *argv);

} // namespace vboard::cli
