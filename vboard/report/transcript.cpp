// Transcript of a run for the scenario catalogue.
#include "report/transcript.h"

#include "report/test_outcomes.h"

#include <cstdio>

namespace vboard::cli {

namespace {

void append_escaped(std::string &out, unsigned char byte)
{
    switch (byte) {
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\\': out += "\\\\"; return;
    default: break;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

// Each batch's request, its tests' results and its result register, then why the core
// stopped if it did; no times, so that only what the firmware prints or decides changes it.
std::string format_results(const RunReport &report)
{
    std::string out;
    char line[256];
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &b = report.batches[i];
        // Batches the SC never got to request stay out, as they always have.
        if (!b.reached())
            break;
        std::snprintf(line, sizeof line, "batch %zu: request 0x%03X\n", i + 1, b.request);
        out += line;
        for (const TestRecord &t : b.tests) {
            std::snprintf(line, sizeof line, "  %-14s %s\n", t.name.c_str(), t.result ? t.result->c_str() : "(unfinished)");
            out += line;
        }
        out += "  " + result_register_text(report, b) + "\n";
    }
    if (report.stopped)
        out += describe_stop(*report.stopped) + "\n";
    return out;
}

} // namespace

std::string transcript_header(const Provenance &provenance) { return provenance.to_lines("# "); }

std::vector<std::string> escaped_console_lines(const std::string &console)
{
    std::vector<std::string> lines;
    bool line_open = false;
    for (const char c : console) {
        if (!line_open) {
            lines.emplace_back();
            line_open = true;
        }
        append_escaped(lines.back(), static_cast<unsigned char>(c));
        line_open = c != '\n';
    }
    return lines;
}

std::string format_transcript(const RunReport &report)
{
    std::string out = "console:\n";
    for (const std::string &line : escaped_console_lines(report.console))
        out += "| " + line + "\n";
    return out + format_results(report);
}

} // namespace vboard::cli
