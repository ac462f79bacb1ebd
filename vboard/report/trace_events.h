// The run in the Trace Event Format (the JSON that Perfetto's UI and chrome://tracing
// open): batches, tests, pauses, the request waits and start-up, the operator's prompts
// and moves, and the long device waits (flash busy, console draining), each on a track of
// its own, all in virtual time (microseconds from power-on).
#pragma once

#include "core/run_report.h"
#include "report/provenance.h"

#include <nlohmann/json.hpp>

namespace vboard {

nlohmann::ordered_json trace_events(const RunReport &report, const Provenance &provenance);

} // namespace vboard
