// The report files a run's options ask for (--json, --transcript, --junit, --trace-events,
// --html, --vcd): checked before the run, so that a bad path costs no run, and written
// whole once it is over. A virtual run and a judged console write the same files.
#pragma once

#include "core/run_report.h"
#include "options.h"
#include "report/provenance.h"

#include <functional>
#include <string>
#include <vector>

namespace vboard::cli {

struct ReportFile {
    const char *option;
    std::string path;
    std::function<std::string(const RunReport &)> content; // none: the run writes it
};

// The files `options` ask for, each checked writable (UsageError naming the option and
// path). `scenario` and `provenance` must outlive the files.
std::vector<ReportFile> report_files(const Options &options, const Scenario &scenario, const Provenance &provenance);

// Writes each file with content for `report`, each at its path with `suffix` before the
// extension ("run.json", suffix "-2": "run-2.json"). Returns `status`, or 2 when a file could
// not be written after a run that otherwise passed (a job must not pass without its report).
int write_report_files(const std::vector<ReportFile> &files, const RunReport &report, int status,
                       const std::string &suffix = "");

} // namespace vboard::cli
