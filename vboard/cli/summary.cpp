// Text summary of a run.
#include "summary.h"

#include <cstdio>

namespace vboard::cli {

std::string format_summary(const RunReport &report)
{
    std::string out = "\n---- tqb710-sim summary ----\n";
    char line[256];
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &b = report.batches[i];
        std::snprintf(line, sizeof line, "batch %zu: request 0x%03X\n", i + 1, b.request);
        out += line;
        for (const TestRecord &t : b.tests) {
            std::snprintf(line, sizeof line, "  %-14s %-10s %10.6f s virtual\n", t.name.c_str(),
                          t.result ? t.result->c_str() : "(unfinished)", t.virtual_s);
            out += line;
        }
        if (b.result)
            std::snprintf(line, sizeof line, "  result register 0x%08X\n", *b.result);
        else
            std::snprintf(line, sizeof line, "  result register not written\n");
        out += line;
    }
    std::snprintf(line, sizeof line, "virtual time %.6f s, wall time %.3f s\n", report.virtual_s, report.wall_s);
    out += line;
    if (report.stopped) {
        out += "core stopped: " + report.stopped->reason;
        if (!report.stopped->where.empty())
            out += " (" + report.stopped->where + ")";
        out += "\n";
    }
    return out;
}

} // namespace vboard::cli
