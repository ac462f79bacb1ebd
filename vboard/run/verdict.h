// What a run means to the one who asked for it: a run that tests nothing is not a pass.
// A typo in a CI job's request mask must not give a green job.
#pragma once

#include "board/scenario.h"
#include "core/run_report.h"

#include <optional>
#include <string>

namespace vboard {

// Why the scenario's batches would run no test (no batch, or only request bits that no
// test answers), unless the scenario says no test is expected; none when a test would run.
std::optional<std::string> why_no_test_would_run(const Scenario &scenario);

// Why the finished run counts as having tested nothing, or none: no requested test ran,
// though the scenario expected one (for a judged console: no test's banner came).
std::optional<std::string> why_nothing_was_tested(const RunReport &report, const Scenario &scenario);

// The process's exit status: the report's (0, 1, 3, 128 + a signal), or 1 for a run that
// tested nothing.
int exit_status(const RunReport &report, const Scenario &scenario);

} // namespace vboard
