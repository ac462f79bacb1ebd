// A board's console judged as a run of the virtual board is: the board runs it holds (each
// from the firmware's start-up banner), their batches and tests, as RunReports that every
// report writer takes, so a real board's log gets the summary, JUnit, JSON, timeline and
// transcript of a virtual run, and the same cause rule. A console does not show the result
// register: each batch's is derived from its tests' verdicts, and the report says so.
#pragma once

#include "core/run_report.h"

#include <string>
#include <vector>

namespace vboard {

// The console as it came: its bytes, and (from a serial device) each byte's arrival in
// seconds from the first; empty when the times are unknown (a log file).
struct CapturedConsole {
    std::string source; // the file or device it came from
    std::string bytes;
    std::vector<double> arrival_s;
};

// Each board run in `console`, in order. Tolerates what real logs hold: boot ROM or boot
// loader lines before the banner, carriage returns added by a capture (CRLF), a last line
// cut short, and noise bytes (anything the firmware never prints: NUL, 0xFF, other control
// bytes), which are left out and counted, and capture stamps at the lines' starts (`stamps`),
// taken off, whose times become the lines' times when the console came without any.
class LineStamps;
std::vector<RunReport> judge_console(const CapturedConsole &console, const LineStamps &stamps);

} // namespace vboard
