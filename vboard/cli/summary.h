// The summary printed after the console: the scenario's description, each test's result
// word and virtual duration, each batch's result register, why the core stopped, and
// virtual and wall time.
#pragma once

#include "report.h"

#include <string>

namespace vboard::cli {

std::string format_summary(const RunReport &report, const std::string &description);

// Each batch's request, its tests' results (with their virtual durations when asked) and
// its result register, then why the core stopped if it did: the part of the summary that
// transcripts keep too.
std::string format_results(const RunReport &report, bool with_durations);

// "core stopped: <reason> (<where>)", without a line feed.
std::string describe_stop(const StopRecord &stop);

} // namespace vboard::cli
