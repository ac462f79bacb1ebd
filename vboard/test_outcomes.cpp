// Outcomes of the requested tests, from the SC's record of a run.
#include "test_outcomes.h"

#include "devices/sc_agent.h"

#include <algorithm>
#include <cctype>

namespace vboard {

namespace {

std::string console_slice(const std::string &console, size_t begin, size_t end)
{
    // substr throws when its start lies past the end, so begin is clamped first. With a console of
    // 10 characters, 4 to 20 gives the last 6, and 12 to 20 gives an empty string.
    begin = std::min(begin, console.size());
    return console.substr(begin, std::min(end, console.size()) - begin);
}

// A console line as one line of a table: carriage returns gone, tabs and runs of spaces
// one space, no space at either end.
std::string tidy(const std::string &line)
{
    std::string out;
    for (const char c : line) {
        if (c == '\r')
            continue;
        if (c == ' ' || c == '\t') {
            // A space is stored only after some other character, which drops leading blanks and
            // shortens runs: "\r  a\t b \r" becomes "a b" plus one space, which the last step
            // removes.
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
            continue;
        }
        out.push_back(c);
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

namespace {

// Each line of a test's console part that says something, tidied, in order.
std::vector<std::string> telling_lines(const std::string &console, const std::string &test_name)
{
    // The trailing space is part of the match, so a line that merely starts with the name and
    // "Tests" is kept.
    const std::string result_line = test_name + " Test ";
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < console.size()) {
        size_t end = console.find('\n', start);
        // Text cut off without a final newline still counts as a line. The next start then lies
        // past the end and stops the loop.
        if (end == std::string::npos)
            end = console.size();
        std::string line = tidy(console.substr(start, end - start));
        start = end + 1;
        // rfind from position 0 can match only at the start, so a line that mentions the result
        // text further on is kept. The comparison needs the tidied line, as leading blanks would
        // hide the prefix.
        if (line.empty() || line.rfind(result_line, 0) == 0)
            continue;
        // Separator lines of dots or stars say nothing.
        if (line.find_first_not_of(".*") == std::string::npos)
            continue;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

std::string explaining_line(const std::string &console, const std::string &test_name)
{
    const std::vector<std::string> lines = telling_lines(console, test_name);
    return lines.empty() ? std::string() : lines.back();
}

// Matches on a lower-case copy but returns the line in its own spelling, so "DDR FAIL" is found by
// "fail" and shown as printed.
std::string first_failure_line(const std::string &console, const std::string &test_name)
{
    const std::vector<std::string> lines = telling_lines(console, test_name);
    for (const std::string &line : lines) {
        std::string lower = line;
        // The unsigned char parameter matters: tolower is undefined for the negative values a
        // plain char may hold.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("fail") != std::string::npos || lower.find("error") != std::string::npos ||
            lower.find("timeout") != std::string::npos)
            return line;
    }
    // Gives the same answer as explaining_line without splitting the console a second time.
    return lines.empty() ? std::string() : lines.back();
}

// Tries the bits from lowest to highest, which fixes the order of the result, and joins each bit
// to its record by test name. A null batch is allowed: the requested tests then all come out as
// NotRun.
std::vector<TestOutcome> test_outcomes(const RunReport &report, const BatchRecord *batch, uint32_t request)
{
    std::vector<TestOutcome> outcomes;
    // Shifting bit 31 out of the unsigned value gives 0, which ends the loop after 32 rounds.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        const std::string name = ScAgent::test_name(bit);
        const TestRecord *record = nullptr;
        // The search does not stop at a match, so if a name occurs twice the later record wins.
        for (size_t i = 0; batch && i < batch->tests.size(); ++i) {
            if (batch->tests[i].name == name)
                record = &batch->tests[i];
        }
        // A test that ran is listed even if request lacks its bit. Without a record, the bit must
        // be both requested and the bit of a test; other set bits are passed over.
        if (!record && !((request & bit) && ScAgent::names_a_test(bit)))
            continue;
        TestOutcome outcome{name, TestOutcome::Kind::NotRun, 0, {}, {}};
        if (record) {
            outcome.virtual_s = record->virtual_s;
            const bool finished = record->result.has_value();
            // console_end is used only once there is a result; until then the slice runs to the
            // end of the whole console.
            outcome.console = console_slice(report.console, record->console_begin,
                                            finished ? record->console_end : report.console.size());
            // This case must come first, because the next ones dereference result, which is empty
            // for an unfinished test. Any result other than FAILED or COMPLETED counts as passed.
            if (!finished)
                outcome.kind = TestOutcome::Kind::Unfinished;
            else if (*record->result == "FAILED")
                outcome.kind = TestOutcome::Kind::Failed;
            else if (*record->result == "COMPLETED")
                outcome.kind = TestOutcome::Kind::Completed;
            else
                outcome.kind = TestOutcome::Kind::Passed;
            // Searches the test's own slice, not the whole console, so lines printed before its
            // banner cannot be taken as the explanation.
            if (outcome.kind == TestOutcome::Kind::Failed || outcome.kind == TestOutcome::Kind::Unfinished)
                outcome.explanation = explaining_line(outcome.console, name);
        }
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

// Returns string literals, which live as long as the program and must not be freed. A value
// outside the enumerators gives an empty string, not null.
const char *outcome_word(TestOutcome::Kind kind)
{
    switch (kind) {
    case TestOutcome::Kind::Passed: return "passed";
    case TestOutcome::Kind::Completed: return "completed";
    case TestOutcome::Kind::Failed: return "failed";
    case TestOutcome::Kind::Unfinished: return "unfinished";
    case TestOutcome::Kind::NotRun: return "not run";
    }
    return "";
}

} // namespace vboard
