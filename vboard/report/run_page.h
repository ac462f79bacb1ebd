// One self-contained page of a run (tqb710-sim --html), for a person or a CI artefact:
// the summary with each failure's cause, an SVG timeline of the batches, tests, pauses,
// operator prompts and long device waits, the console with each line's virtual time and
// the cause lines marked, and what produced the report. Nothing is fetched from elsewhere.
#pragma once

#include "core/run_report.h"
#include "report/provenance.h"

#include <string>

namespace vboard {

std::string run_page(const RunReport &report, const std::string &description, const Provenance &provenance);

} // namespace vboard
