// The --json report: the run as its reader sees it. The run report's own fields (see
// report_json.h), with every requested test of every batch in its place (one never
// reached as "not run"), each test's outcome and cause, the timeline of batches, tests,
// pauses and waits in virtual seconds from power-on, and what produced the report.
#pragma once

#include "core/run_report.h"
#include "report/provenance.h"

#include <nlohmann/json.hpp>

namespace vboard {

nlohmann::ordered_json run_json(const RunReport &report, const Provenance &provenance);

} // namespace vboard
