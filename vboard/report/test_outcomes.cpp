// Outcomes of the requested tests, from the SC's record of a run.
#include "report/test_outcomes.h"

#include "devices/sc_agent.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vboard {

namespace {

// Turns the record of a batch into one outcome per test, which the reports then word and count
// through the helpers here. test_outcomes walks the request bits, finds each test's record, lets
// kind_of classify it, cuts out its console part and only then asks cause_of for the reason. That
// order matters, since cause_of reads the kind and the console already stored in the outcome. The
// totals are counted from the same outcomes, so they agree with the rows of a report.
std::string console_slice(const std::string &console, size_t begin, size_t end)
{
    begin = std::min(begin, console.size());
    return console.substr(begin, std::min(end, console.size()) - begin);
}

// A missing result means that the run ended during the test, so the run's own ending decides
// between Detected and Unfinished. A result other than FAILED and COMPLETED counts as Passed.
TestOutcome::Kind kind_of(const RunReport &report, const TestRecord &record)
{
    if (!record.result)
        return report.detected ? TestOutcome::Kind::Detected : TestOutcome::Kind::Unfinished;
    if (*record.result == "FAILED")
        return TestOutcome::Kind::Failed;
    if (*record.result == "COMPLETED")
        return TestOutcome::Kind::Completed;
    return TestOutcome::Kind::Passed;
}

FailureCause cause_of(const RunReport &report, const TestOutcome &outcome)
{
    switch (outcome.kind) {
    case TestOutcome::Kind::Failed: return failure_cause(outcome.console, outcome.name);
    // Reading report.detected is valid here because kind_of gives this kind only when it is set.
    case TestOutcome::Kind::Detected: return FailureCause{{tidy_line(*report.detected)}, 0};
    case TestOutcome::Kind::Unfinished:
        return FailureCause{{report.stopped ? describe_stop(*report.stopped) : "the run ended first"}, 0};
    default: return {};
    }
}

} // namespace

// An empty cause is worth a remark only for a failed test; for the other kinds the text is passed
// on as it is, possibly empty.
std::string TestOutcome::cause_text() const
{
    if (kind == Kind::Failed && cause.empty())
        return "no failure line: the test printed none";
    return cause.text();
}

std::vector<TestOutcome> test_outcomes(const RunReport &report, const BatchRecord &batch)
{
    std::vector<TestOutcome> outcomes;
    // Visits all 32 bits from the lowest up; shifting the top bit out leaves 0, which ends the
    // loop. The bit order, not the order of the records, sets the order of the outcomes.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        const std::string name = ScAgent::test_name(bit);
        const TestRecord *record = nullptr;
        for (const TestRecord &t : batch.tests) {
            if (t.name == name)
                record = &t;
        }
        // A recorded test is listed even if its bit was not requested. Without a record, the bit
        // must be both requested and the name of a test, which keeps other request bits from
        // appearing as tests not run.
        if (!record && !((batch.request & bit) && ScAgent::names_a_test(bit)))
            continue;
        TestOutcome outcome{name, TestOutcome::Kind::NotRun, 0, std::nullopt, {}, {}};
        if (record) {
            outcome.kind = kind_of(report, *record);
            outcome.virtual_s = record->virtual_s;
            outcome.start_s = record->start_s;
            // Without a result the record's end offset is not used; the test's part then reaches
            // to the end of the console.
            outcome.console = console_slice(report.console, record->console_begin,
                                            record->result ? record->console_end : report.console.size());
            outcome.cause = cause_of(report, outcome);
        }
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

const char *outcome_word(TestOutcome::Kind kind)
{
    switch (kind) {
    case TestOutcome::Kind::Passed: return "passed";
    case TestOutcome::Kind::Completed: return "completed";
    case TestOutcome::Kind::Failed: return "failed";
    case TestOutcome::Kind::Detected: return "detected";
    case TestOutcome::Kind::Unfinished: return "unfinished";
    case TestOutcome::Kind::NotRun: return "not run";
    }
    return "";
}

std::string outcome_totals(const RunReport &report)
{
    // Indexed by the numeric value of the kind, so the size must grow with the enum, and a new
    // kind must also join the list below to be printed.
    std::array<size_t, 6> counts{};
    for (const BatchRecord &b : report.batches) {
        for (const TestOutcome &t : test_outcomes(report, b))
            ++counts[static_cast<size_t>(t.kind)];
    }
    std::string line = "tests:";
    const char *separator = " ";
    for (const auto kind : {TestOutcome::Kind::Passed, TestOutcome::Kind::Completed, TestOutcome::Kind::Failed,
                            TestOutcome::Kind::Detected, TestOutcome::Kind::Unfinished, TestOutcome::Kind::NotRun}) {
        const size_t n = counts[static_cast<size_t>(kind)];
        // Passed and failed appear even at zero: seven passes and one test not run give "tests: 7
        // passed, 0 failed, 1 not run".
        const bool always = kind == TestOutcome::Kind::Passed || kind == TestOutcome::Kind::Failed;
        if (n == 0 && !always)
            continue;
        line += separator + std::to_string(n) + " " + outcome_word(kind);
        separator = ", ";
    }
    return line;
}

std::string result_register_text(const RunReport &report, const BatchRecord &batch)
{
    if (!batch.result)
        return "result register not written";
    // The longest text takes 54 characters and the terminator, so 80 leaves room.
    char text[80];
    std::snprintf(text, sizeof text, "result register 0x%08X%s", *batch.result,
                  report.judged ? " (derived from the verdicts)" : "");
    return text;
}

std::string describe_stop(const StopRecord &stop)
{
    // This reason is worded as an ending of its own, without the "core stopped" prefix.
    if (stop.reason == StopRecord::kConsoleEnded)
        return std::string(StopRecord::kConsoleEnded) + ": " + stop.where;
    std::string text = "core stopped: " + stop.reason;
    if (!stop.where.empty())
        text += " (" + stop.where + ")";
    return text;
}

} // namespace vboard
