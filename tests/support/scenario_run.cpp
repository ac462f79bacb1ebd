// Scenario-test helpers.
#include "scenario_run.h"

#include "fresh_process.h"
#include "run_isolated.h"

vboard::RunReport run_scenario(const vboard::Scenario &scenario) { return vboard::run_isolated(scenario); }

void run_and_inspect(const vboard::Scenario &scenario,
                     const std::function<void(vboard::Board &, const vboard::RunReport &)> &inspect,
                     bool keep_bus_trace)
{
    in_fresh_process([&] {
        vboard::Board board(scenario);
        board.trace().keep(keep_bus_trace, vboard::Trace::Scope::BusOnly);
        const vboard::RunReport report = board.power_on();
        inspect(board, report);
    });
}

size_t occurrences(const std::string &haystack, const std::string &needle)
{
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}
