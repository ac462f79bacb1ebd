// tqb710-sim --judge.
#include "judge_command.h"

#include "judge/console_against.h"
#include "judge/console_judge.h"
#include "judge/judge_source.h"
#include "report_files.h"
#include "run/verdict.h"
#include "summary.h"

#include <algorithm>
#include <iostream>

namespace vboard::cli {

int judge_console_command(const Options &options)
{
    const JudgeOptions &judge = *options.judge;
    const bool device = is_serial_device(judge.source);
    // The rate stays optional up to here, so that a --baud given for a file can be told from the
    // default and refused.
    if (!device && judge.baud)
        throw UsageError("--baud: sets a serial device's rate; " + judge.source + " is a file");
    std::optional<ApprovedConsole> approved;
    // Loaded before the console is read, so that an unusable --against is refused before a live
    // capture starts rather than after it.
    if (judge.against)
        approved = approved_console_of(*judge.against);
    Scenario described;
    described.description = "the console of " + judge.source + ", judged";
    described.batches.clear(); // a console's batches are those it shows: none is made up for a report
    const Provenance provenance = provenance_of(std::nullopt);
    const std::vector<ReportFile> files = report_files(options, described, provenance);

    // With --quiet the device reader gets no stream to echo to; the console is still captured and
    // judged.
    const CapturedConsole console = device ? read_serial_device(judge.source, judge.baud.value_or(115200),
                                                                options.quiet ? nullptr : stdout, stderr)
                                           : read_log_file(judge.source);
    const std::vector<RunReport> runs = judge_console(console, judge.stamps);
    // Returns before the loop, so a source without a board run leaves no report file written.
    if (runs.empty()) {
        std::cout << "tqb710-sim: no board run in " << judge.source
                  << ": no \"Board Test\" banner, so nothing was tested\n";
        return 1;
    }
    int status = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunReport &run = runs[i];
        std::string context = described.description;
        if (runs.size() > 1)
            context += ", board run " + std::to_string(i + 1) + " of " + std::to_string(runs.size());
        const auto nothing_tested = why_nothing_was_tested(run, described);
        std::cout << format_summary(run, SummaryContext{context, false, nothing_tested.value_or("")});
        int run_status = exit_status(run, described);
        if (approved) {
            if (const auto difference = first_console_difference(run.console, *approved)) {
                std::cout << "--against " << *judge.against << ": " << *difference;
                // Raises a 0 to 1 but keeps a worse status: a run that ended with 3 stays 3
                // although its console differs too.
                run_status = std::max(run_status, 1);
            } else {
                std::cout << "--against " << *judge.against << ": the console matches " << approved->transcript_path
                          << "\n";
            }
        }
        // The first run keeps the file names as given and later ones get a suffix, "-2" for the
        // second. The highest status over all runs is kept, so a good last run cannot hide an
        // earlier failure.
        status = std::max(status, write_report_files(files, run, run_status, i == 0 ? "" : "-" + std::to_string(i + 1)));
    }
    std::cout << std::flush;
    return status;
}

} // namespace vboard::cli
