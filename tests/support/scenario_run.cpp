// Scenario-test helpers.
#include "scenario_run.h"

#include "fresh_process.h"
#include "run/run_isolated.h"

// Runs scenarios in processes of their own, handing back the report or letting a test's callback
// look at the board after the run, and picks text out of the console such runs leave.
vboard::RunReport run_scenario(const vboard::Scenario &scenario) { return vboard::run_isolated(scenario); }

void run_and_inspect(const vboard::Scenario &scenario,
                     const std::function<void(vboard::Board &, const vboard::RunReport &)> &inspect,
                     bool keep_bus_trace)
{
    in_fresh_process([&] {
        vboard::Board board(scenario);
        // Set before power_on, so the choice holds from the run's first bus access.
        board.trace().keep(keep_bus_trace, vboard::Trace::Scope::BusOnly);
        const vboard::RunReport report = board.power_on();
        inspect(board, report);
    });
}

size_t occurrences(const std::string &haystack, const std::string &needle)
{
    size_t count = 0;
    // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

std::string test_output(const std::string &console, const std::string &test_name, size_t nth)
{
    const std::string banner = "TQB710 - " + test_name + " Test";
    const std::string rule = std::string(56, '.') + "\n\r\n\r";
    size_t at = console.find(banner);
    for (size_t n = 0; n < nth && at != std::string::npos; ++n)
        at = console.find(banner, at + 1);
    if (at == std::string::npos)
        return "<no banner of " + test_name + ">";
    const size_t start = console.find(rule, at);
    // With no rule found, start is npos and this search gives npos too, so one check covers both.
    const size_t end = console.find("\n\r" + test_name + " Test ", start);
    if (start == std::string::npos || end == std::string::npos)
        return "<no result line of " + test_name + ">";
    return console.substr(start + rule.size(), end - start - rule.size());
}
