// Runs that test nothing.
#include "run/verdict.h"

#include "devices/sc_agent.h"
#include "input/numbers.h"

namespace vboard {

namespace {

// Looks for an empty run from two sides: why_no_test_would_run goes by the requested masks alone,
// why_nothing_was_tested by the batches in the report. Both return a reason or nothing, and
// no_test_expected silences both. exit_status uses the second reason to turn a 0 into a 1.
uint32_t bits_without_a_test(const Scenario &scenario)
{
    uint32_t bits = 0;
    for (const uint32_t mask : scenario.batches) {
        // Shifting the bit out of the top leaves 0 and ends the loop, so bit 31 is examined too.
        for (uint32_t bit = 1; bit != 0; bit <<= 1) {
            if ((mask & bit) && !ScAgent::names_a_test(bit))
                bits |= bit;
        }
    }
    return bits;
}

// One known bit in one batch is enough, whatever unknown bits come with it.
bool requests_a_test(const Scenario &scenario)
{
    for (const uint32_t mask : scenario.batches) {
        for (const ScAgent::TestName &t : ScAgent::tests()) {
            if (mask & t.bit)
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> why_no_test_would_run(const Scenario &scenario)
{
    if (scenario.no_test_expected || requests_a_test(scenario))
        return std::nullopt;
    const std::string advice = " (tqb710-sim --list-tests shows the bits; a scenario that means it says "
                               "\"no_test_expected\": true)";
    if (scenario.batches.empty())
        return "no test would run: no batch is requested" + advice;
    // Batches whose masks are all 0 also end here, with 0 as the bits shown.
    return "no test would run: request bits " + hex(bits_without_a_test(scenario)) + " name no test" + advice;
}

std::optional<std::string> why_nothing_was_tested(const RunReport &report, const Scenario &scenario)
{
    // A stopped run carries its own reason, so it is not also reported as having tested nothing.
    if (scenario.no_test_expected || report.stopped)
        return std::nullopt;
    for (const BatchRecord &b : report.batches) {
        if (!b.tests.empty())
            return std::nullopt;
    }
    if (report.judged)
        return "nothing tested: the board run printed no test's banner";
    return "no requested test ran: the run tested nothing";
}

int exit_status(const RunReport &report, const Scenario &scenario)
{
    const int status = report.exit_status();
    if (status == 0 && why_nothing_was_tested(report, scenario))
        return 1;
    return status;
}

} // namespace vboard
