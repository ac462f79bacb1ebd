// The run as JUnit XML, the format CI systems display: one testsuite per batch, one
// testcase per requested test with its virtual duration, FAILED as a failure carrying the
// test's slice of the console, COMPLETED as a pass with a property saying so, and a
// stopped core as an error.
#pragma once

#include "board/scenario.h"
#include "core/run_report.h"
#include "report/provenance.h"

#include <string>

namespace vboard {

// `scenario` gives the board name, the description and the batches the SC was to request
// (a batch the run never reached still lists its tests, as not run); each suite's
// properties also say what produced the report.
std::string format_junit(const RunReport &report, const Scenario &scenario, const Provenance &provenance);

} // namespace vboard
