// Text summary of a run.
#include "summary.h"

#include "test_outcomes.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vboard::cli {

namespace {

const char *result_column(TestOutcome::Kind kind)
{
    switch (kind) {
    case TestOutcome::Kind::Passed: return "PASSED";
    case TestOutcome::Kind::Completed: return "COMPLETED";
    case TestOutcome::Kind::Failed: return "FAILED";
    case TestOutcome::Kind::Unfinished: return "(unfinished)";
    case TestOutcome::Kind::NotRun: return "(not run)";
    }
    return "";
}

std::vector<TestOutcome> batch_outcomes(const RunReport &report, size_t i)
{
    return test_outcomes(report, &report.batches[i], report.batches[i].request);
}

} // namespace

std::string describe_stop(const StopRecord &stop)
{
    std::string text = "core stopped: " + stop.reason;
    if (!stop.where.empty())
        text += " (" + stop.where + ")";
    return text;
}

std::string format_totals(const RunReport &report)
{
    std::array<size_t, 5> counts{};
    for (size_t i = 0; i < report.batches.size(); ++i) {
        for (const TestOutcome &t : batch_outcomes(report, i))
            ++counts[static_cast<size_t>(t.kind)];
    }
    std::string line = "tests:";
    const char *separator = " ";
    for (const auto kind : {TestOutcome::Kind::Passed, TestOutcome::Kind::Completed, TestOutcome::Kind::Failed,
                            TestOutcome::Kind::Unfinished, TestOutcome::Kind::NotRun}) {
        const size_t n = counts[static_cast<size_t>(kind)];
        const bool always = kind == TestOutcome::Kind::Passed || kind == TestOutcome::Kind::Failed;
        if (n == 0 && !always)
            continue;
        line += separator + std::to_string(n) + " " + outcome_word(kind);
        separator = ", ";
    }
    return line;
}

std::string format_summary(const RunReport &report, const SummaryContext &context)
{
    std::string out = "\n---- tqb710-sim summary ----\n";
    if (!context.description.empty()) {
        out += "scenario: " + context.description;
        out += context.batches_replaced ? " (its batches replaced by --run)\n" : "\n";
    }
    // One width for every batch's names, so the columns line up down the summary.
    size_t name_width = 12; // "DIP Switches"
    for (size_t i = 0; i < report.batches.size(); ++i) {
        for (const TestOutcome &t : batch_outcomes(report, i))
            name_width = std::max(name_width, t.name.size());
    }
    char line[512];
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &b = report.batches[i];
        std::snprintf(line, sizeof line, "batch %zu: request 0x%03X\n", i + 1, b.request);
        out += line;
        for (const TestOutcome &t : batch_outcomes(report, i)) {
            if (t.kind == TestOutcome::Kind::NotRun)
                std::snprintf(line, sizeof line, "  %-*s %s\n", static_cast<int>(name_width), t.name.c_str(),
                              result_column(t.kind));
            else
                std::snprintf(line, sizeof line, "  %-*s %-12s %11.6f s virtual\n", static_cast<int>(name_width),
                              t.name.c_str(), result_column(t.kind), t.virtual_s);
            out += line;
            if (!t.explanation.empty())
                out += "  " + std::string(name_width, ' ') + " > " + t.explanation + "\n";
        }
        if (b.result)
            std::snprintf(line, sizeof line, "  result register 0x%08X\n", *b.result);
        else
            std::snprintf(line, sizeof line, "  result register not written\n");
        out += line;
    }
    out += format_totals(report) + "\n";
    if (!context.no_test_note.empty())
        out += context.no_test_note + "\n";
    if (report.detected)
        out += "detected: " + *report.detected + "\n";
    if (report.stopped)
        out += describe_stop(*report.stopped) + "\n";
    std::snprintf(line, sizeof line, "virtual time %.6f s, wall time %.3f s\n", report.virtual_s, report.wall_s);
    return out + line;
}

} // namespace vboard::cli
