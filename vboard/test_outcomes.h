// What became of each test a batch requested, as the summary, the JUnit report and the
// campaigns tell it: its outcome, its virtual time, its part of the console and the line
// that explains a failure.
#pragma once

#include "report.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vboard {

struct TestOutcome {
    enum class Kind { Passed, Completed, Failed, Unfinished, NotRun };
    std::string name;
    Kind kind = Kind::NotRun;
    double virtual_s = 0;
    std::string console;     // its part of the console, from its banner (to the run's end if unfinished)
    std::string explanation; // failed or unfinished: the last line it printed before its result line
};

// The tests that `request` names or that ran in `batch` (none if the run never reached the
// batch), in the order the executive runs them.
std::vector<TestOutcome> test_outcomes(const RunReport &report, const BatchRecord *batch, uint32_t request);

// The last line of a test's console part that says something: carriage returns, tabs and
// blank lines aside, and its result line left out.
std::string explaining_line(const std::string &console, const std::string &test_name);

// The first line of a test's console part that says what went wrong (it holds "fail",
// "error" or "timeout", its result line aside), else its explaining_line: a campaign's
// table shows where each fault first showed.
std::string first_failure_line(const std::string &console, const std::string &test_name);

// "passed", "completed", "failed", "unfinished", "not run".
const char *outcome_word(TestOutcome::Kind kind);

} // namespace vboard
