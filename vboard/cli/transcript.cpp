// Transcript of a run for the scenario catalogue.
#include "transcript.h"

#include "summary.h"

#include <cstdio>

namespace vboard::cli {

namespace {

// Writes the console as printable ASCII, one "| " row per console line, and appends the text of
// format_results. A newline byte is shown as \n and then ends its row. Backslashes are doubled, so
// an escape cannot be confused with the same characters printed by the firmware.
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

} // namespace

std::string format_transcript(const RunReport &report)
{
    std::string out = "console:\n";
    // The prefix waits for a byte, so output ending in a newline leaves no empty row behind.
    bool line_open = false;
    for (const char c : report.console) {
        if (!line_open) {
            out += "| ";
            line_open = true;
        }
        append_escaped(out, static_cast<unsigned char>(c));
        if (c == '\n') {
            out += "\n";
            line_open = false;
        }
    }
    if (line_open)
        out += "\n";
    return out + format_results(report, false);
}

} // namespace vboard::cli
