// Text summary of a run.
#include "summary.h"

#include "input/numbers.h"
#include "report/test_outcomes.h"
#include "report/timeline.h"

#include <algorithm>
#include <cstdio>

namespace vboard::cli {

namespace {

// Turns a finished run's report into the text printed after the console. Each batch's tests are
// first resolved into outcomes, and those of all batches are measured together before any row is
// written, because the column widths are shared. The rows then follow batch by batch, and the
// totals and the reasons for stopping come last. The helpers only return strings; format_summary
// joins them into one.
const char *result_column(TestOutcome::Kind kind)
{
    switch (kind) {
    case TestOutcome::Kind::Passed: return "PASSED";
    case TestOutcome::Kind::Completed: return "COMPLETED";
    case TestOutcome::Kind::Failed: return "FAILED";
    case TestOutcome::Kind::Detected: return "(detected)";
    case TestOutcome::Kind::Unfinished: return "(unfinished)";
    case TestOutcome::Kind::NotRun: return "(not run)";
    }
    return "";
}

// Text already as wide as the column comes back whole, never cut.
std::string pad_right(std::string text, size_t width) { return text.size() < width ? text.append(width - text.size(), ' ') : text; }
std::string pad_left(const std::string &text, size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// One width per column for every batch, so the columns line up down the summary whatever
// the names and however long the times.
struct Widths {
    size_t name = 12; // "DIP Switches"
    size_t result = 12; // "(unfinished)"
    size_t duration = 0;
    size_t start = 0;
};

Widths widths_of(const std::vector<std::vector<TestOutcome>> &batches)
{
    Widths w;
    for (const auto &outcomes : batches) {
        for (const TestOutcome &t : outcomes) {
            w.name = std::max(w.name, t.name.size());
            w.duration = std::max(w.duration, fixed(t.virtual_s).size());
            // A test without a start leaves this width alone, so it stays 0 when no test has one.
            if (t.start_s)
                w.start = std::max(w.start, fixed(*t.start_s).size());
        }
    }
    return w;
}

// `time_word`: "virtual", "arrival" for a console judged as it arrived, "stamped" for a log
// whose lines a capture stamped, none for a log without times.
std::string test_line(const TestOutcome &t, const Widths &w, const char *time_word)
{
    std::string line = "  " + pad_right(t.name, w.name) + " ";
    // Nothing follows the result in this row, so it needs no padding, and no duration, start or
    // cause is looked at.
    if (t.kind == TestOutcome::Kind::NotRun)
        return line + result_column(t.kind) + "\n";
    if (!time_word)
        line += result_column(t.kind);
    else
        line += pad_right(result_column(t.kind), w.result) + " " + pad_left(fixed(t.virtual_s), w.duration) + " s " + time_word;
    if (time_word && t.start_s)
        line += ", from " + pad_left(fixed(*t.start_s), w.start) + " s";
    line += "\n";
    const std::string cause = t.cause_text();
    // The cause goes on its own row with its ">" under the first letter of the result. With the
    // minimum name width of 12, both stand after 15 characters: two of indent, twelve of name and
    // one space.
    if (!cause.empty())
        line += "  " + std::string(w.name, ' ') + " > " + cause + "\n";
    return line;
}

} // namespace

std::string format_summary(const RunReport &report, const SummaryContext &context)
{
    std::string out = "\n---- tqb710-sim summary ----\n";
    if (!context.description.empty()) {
        out += "scenario: " + context.description;
        out += context.batches_replaced ? " (its batches replaced by --run)\n" : "\n";
    }
    std::vector<std::vector<TestOutcome>> outcomes;
    // Filled in the order of report.batches, so the loop below can use one index for both.
    for (const BatchRecord &b : report.batches)
        outcomes.push_back(test_outcomes(report, b));
    const Widths widths = widths_of(outcomes);
    const std::vector<TimelineSpan> timeline = run_timeline(report);
    // A null word means the run has no times to show: test_line then leaves out durations and
    // starts, and the pauses line is skipped as well.
    const char *time_word = !report.judged                                             ? "virtual"
                            : report.judged->times == JudgedFrom::Times::Arrival       ? "arrival"
                            : report.judged->times == JudgedFrom::Times::CaptureStamps ? "stamped"
                                                                                       : nullptr;
    // Holds only the lines made of numbers and fixed words; names, causes and other texts of open
    // length are appended to the string directly.
    char line[512];
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &b = report.batches[i];
        // Batches are numbered from 1 in the text, and the request is padded to three hex digits,
        // so 0x5 prints as 0x005.
        std::snprintf(line, sizeof line, "batch %zu: request 0x%03X%s\n", i + 1, b.request,
                      b.reached() ? "" : " (never requested: the run ended first)");
        out += line;
        for (const TestOutcome &t : outcomes[i])
            out += test_line(t, widths, time_word);
        if (time_word && b.start_s && !b.tests.empty()) {
            const BatchGaps gaps = batch_gaps(timeline, i + 1);
            std::snprintf(line, sizeof line, "  pauses: %.6f s after %zu test%s, %.6f s waiting for the request\n",
                          gaps.pauses_s, gaps.pauses, gaps.pauses == 1 ? "" : "s", gaps.request_wait_s);
            out += line;
        }
        out += "  " + result_register_text(report, b) + "\n";
    }
    out += outcome_totals(report) + "\n";
    if (!context.no_test_note.empty())
        out += context.no_test_note + "\n";
    if (report.detected)
        out += "detected: " + *report.detected + "\n";
    if (report.stopped)
        out += describe_stop(*report.stopped) + "\n";
    // A judged report ends with its own closing text, so the virtual and wall time line below is
    // left to reports that were not judged.
    if (report.judged)
        return out + judged_text(*report.judged) + "\n";
    std::snprintf(line, sizeof line, "virtual time %.6f s, wall time %.3f s\n", report.virtual_s, report.wall_s);
    return out + line;
}

} // namespace vboard::cli
