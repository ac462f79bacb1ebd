// What became of each test a batch requested, as every report tells it (the summary, the
// JSON, the JUnit report, the HTML page, campaigns): its outcome, its place in virtual
// time, its part of the console and the cause of a failure.
#pragma once

#include "core/run_report.h"
#include "report/failure_cause.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct TestOutcome {
    // Detected: the run ended at a console line holding the scenario's `detect` text while
    // the test was under way. Unfinished: the core stopped (or the run was interrupted)
    // while it was under way. NotRun: requested, but the run never started it.
    enum class Kind { Passed, Completed, Failed, Detected, Unfinished, NotRun };
    std::string name;
    Kind kind = Kind::NotRun;
    double virtual_s = 0;              // from its start to its result line, or to the run's end
    std::optional<double> start_s;     // virtual seconds from power-on; none if not run
    std::string console;               // its part of the console, from its banner (to the run's end if unfinished)
    // Failed: the lines reporting the step that failed (none when the firmware printed
    // none); Detected: the detected line; Unfinished: why the core stopped.
    FailureCause cause;

    std::optional<double> end_s() const { return start_s ? std::optional<double>(*start_s + virtual_s) : std::nullopt; }
    // The cause as one line of a table: for a failed test without a failure line, says so.
    std::string cause_text() const;
};

// The tests that `batch` requested or ran, in the order the executive runs them.
std::vector<TestOutcome> test_outcomes(const RunReport &report, const BatchRecord &batch);

// "passed", "completed", "failed", "detected", "unfinished", "not run".
const char *outcome_word(TestOutcome::Kind kind);

// "tests: 7 passed, 1 failed, 1 not run": each outcome's count over every requested test of
// every batch; passed and failed always, the others when some test had them.
std::string outcome_totals(const RunReport &report);

// "result register 0x80000180", "result register not written"; for a judged console
// "result register 0x80000180 (derived from the verdicts)", since a console shows none.
std::string result_register_text(const RunReport &report, const BatchRecord &batch);

// "core stopped: REASON (WHERE)"; for a judged console that ended inside a test,
// "console ended: WHERE".
std::string describe_stop(const StopRecord &stop);

} // namespace vboard
