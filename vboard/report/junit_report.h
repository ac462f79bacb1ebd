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

// `bytes` as XML character data: markup characters as entities; carriage return, line feed
// and tab as character references in attributes (where XML would fold them to spaces) and
// carriage return in text too (where XML would turn it into a line feed); bytes above 0x7F
// as the characters U+0080 to U+00FF, as the JSON report has them; the control bytes XML
// cannot hold at all as their Unicode control pictures (U+2400 to U+241F).
std::string xml_escape(const std::string &bytes, bool in_attribute);

} // namespace vboard
