// The report files of a run.
#include "report_files.h"

#include "input/usage_error.h"
#include "report/junit_report.h"
#include "report/run_json.h"
#include "report/run_page.h"
#include "report/trace_events.h"
#include "report/transcript.h"
#include "report/whole_file.h"

#include <iostream>
#include <stdexcept>

namespace vboard::cli {

namespace {

// Finds the extension as the last dot, but only when it belongs to the file name. A dot before the
// last slash is part of a folder, so "out.d/run" with "-2" gives "out.d/run-2". A name that starts
// with its only dot has no extension: ".json" gives ".json-2". Without a slash, slash + 1 wraps
// from npos to 0, so the same test catches a leading dot there.
std::string with_suffix(const std::string &path, const std::string &suffix)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

} // namespace

std::vector<ReportFile> report_files(const Options &options, const Scenario &scenario, const Provenance &provenance)
{
    const Provenance &p = provenance;
    std::vector<ReportFile> files;
    if (options.json_path)
        files.push_back({"--json", *options.json_path, [&p](const RunReport &r) { return run_json(r, p).dump(2) + "\n"; }});
    if (options.transcript_path)
        files.push_back({"--transcript", *options.transcript_path,
                         [&p](const RunReport &r) { return transcript_header(p) + format_transcript(r); }});
    if (options.junit_path)
        files.push_back({"--junit", *options.junit_path,
                         [&scenario, &p](const RunReport &r) { return format_junit(r, scenario, p); }});
    if (options.trace_events_path)
        files.push_back({"--trace-events", *options.trace_events_path,
                         [&p](const RunReport &r) { return trace_events(r, p).dump() + "\n"; }});
    if (options.html_path)
        files.push_back({"--html", *options.html_path,
                         [&scenario, &p](const RunReport &r) { return run_page(r, scenario.description, p); }});
    // The empty function marks a file that write_report_files must skip, yet its path still goes
    // through the check below.
    if (!options.streams.vcd_path.empty())
        files.push_back({"--vcd", options.streams.vcd_path, nullptr});
    for (const ReportFile &file : files) {
        if (const auto why = why_unwritable(file.path))
            throw UsageError(std::string(file.option) + " " + file.path + ": " + *why);
    }
    return files;
}

int write_report_files(const std::vector<ReportFile> &files, const RunReport &report, int status, const std::string &suffix)
{
    // One failed file does not stop the others. Building the text sits inside the try as well, so
    // a runtime_error from a formatter is reported like a failed write.
    for (const ReportFile &file : files) {
        if (!file.content)
            continue;
        const std::string path = with_suffix(file.path, suffix);
        try {
            write_whole_file(path, file.content(report));
        } catch (const std::runtime_error &error) {
            std::cerr << "tqb710-sim: " << file.option << " " << path << ": " << error.what() << "\n";
            // A status that is already nonzero is kept, so a run's own failure is not hidden
            // behind 2.
            if (status == 0)
                status = 2;
        }
    }
    return status;
}

} // namespace vboard::cli
