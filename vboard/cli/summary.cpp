// Text summary of a run.
#include "summary.h"

#include <cstdio>

namespace vboard::cli {

std::string describe_stop(const StopRecord &stop)
{
    std::string text = "core stopped: " + stop.reason;
    if (!stop.where.empty())
        text += " (" + stop.where + ")";
    return text;
}

std::string format_results(const RunReport &report, bool with_durations)
{
    std::string out;
    char line[256];
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &b = report.batches[i];
        std::snprintf(line, sizeof line, "batch %zu: request 0x%03X\n", i + 1, b.request);
        out += line;
        for (const TestRecord &t : b.tests) {
            const char *result = t.result ? t.result->c_str() : "(unfinished)";
            if (with_durations)
                std::snprintf(line, sizeof line, "  %-14s %-10s %10.6f s virtual\n", t.name.c_str(), result, t.virtual_s);
            else
                std::snprintf(line, sizeof line, "  %-14s %s\n", t.name.c_str(), result);
            out += line;
        }
        if (b.result)
            std::snprintf(line, sizeof line, "  result register 0x%08X\n", *b.result);
        else
            std::snprintf(line, sizeof line, "  result register not written\n");
        out += line;
    }
    if (report.stopped)
        out += describe_stop(*report.stopped) + "\n";
    return out;
}

std::string format_summary(const RunReport &report, const std::string &description)
{
    std::string out = "\n---- tqb710-sim summary ----\n";
    if (!description.empty())
        out += "scenario: " + description + "\n";
    out += format_results(report, true);
    char line[128];
    std::snprintf(line, sizeof line, "virtual time %.6f s, wall time %.3f s\n", report.virtual_s, report.wall_s);
    return out + line;
}

} // namespace vboard::cli
