// The transcript of a run that the scenario catalogue approves: the console byte for byte,
// each test's result, each batch's result register and why the core stopped. It holds no
// durations, virtual or wall: they follow the time model, not what the firmware says and
// decides, and a transcript should change only when the firmware's behaviour does.
#pragma once

#include "core/run_report.h"
#include "report/provenance.h"

#include <string>
#include <vector>

namespace vboard::cli {

// The console is written one line per line feed, each line after "| ", with its control
// and non-ASCII bytes escaped ("\r", "\n", "\t", "\\", "\xHH"), so that a diff of two
// transcripts shows each changed console line and every byte of it stays visible.
std::string format_transcript(const RunReport &report);

// The console's lines as the transcript writes them, escaped, without the "| ".
std::vector<std::string> escaped_console_lines(const std::string &console);

// What produced the transcript, as lines starting "# " that go before it; the catalogue
// leaves them out when it compares, since they change with every commit.
std::string transcript_header(const Provenance &provenance);

} // namespace vboard::cli
