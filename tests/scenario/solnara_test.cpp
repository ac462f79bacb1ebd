// The device self-test on the virtual board: the interrupt controller brought up from
// reset, over a distributor that another agent runs, and with no redistributor frame for
// the core.
#include "device_scenarios.h"
#include "scenario_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solnara_test {

using vboard::RunReport;

struct GicCase {
    const char *scenario;
    const char *result;
    std::string output; // after the start line
    uint32_t ctlr;
    std::vector<unsigned> enabled_spis;
};

void PrintTo(const GicCase &c, std::ostream *os) { *os << c.scenario; }

class Solnara : public testing::TestWithParam<GicCase> {};

TEST_P(Solnara, ReportsTheInitialisationAndLeavesTheDistributor)
{
    const GicCase &c = GetParam();
    const RunReport r = run_scenario(device_scenario(c.scenario));
    EXPECT_EQ(test_output(r.console, "Solnara"), "\r\nStarting Solnara device Self Test...\r\n" + c.output);
    ASSERT_EQ(r.batches.at(0).tests.at(0).result, c.result);
    EXPECT_EQ(r.batches[0].result, std::string(c.result) == "PASSED" ? 0x80000000U : 0x80000004U);
    EXPECT_EQ(r.devices["gic"]["ctlr"], c.ctlr);
    EXPECT_EQ(r.devices["gic"]["enabled_spis"].get<std::vector<unsigned>>(), c.enabled_spis);
    EXPECT_FALSE(r.stopped);
}

// From reset: default configuration, both groups on (0x33). A distributor running only this
// core's interrupts is stopped and configured afresh; one also serving other cores keeps
// its control (0x37) and their interrupts. No frame: the initialisation fails untouched.
INSTANTIATE_TEST_SUITE_P(
    Solnara, Solnara,
    testing::Values(GicCase{"solnara", "PASSED", "", 0x33, {}},
                    GicCase{"solnara_distributor_running_here", "PASSED", "", 0x33, {}},
                    GicCase{"solnara_distributor_running_elsewhere", "PASSED", "", 0x37, {40, 41}},
                    GicCase{"solnara_no_frame", "FAILED", "Solnara Self Test Initialize failed\r\n!", 0, {}},
                    GicCase{"solnara_core_without_frame", "FAILED", "Solnara Self Test Initialize failed\r\n!", 0, {}}),
    [](const auto &param) { return std::string(param.param.scenario); });

} // namespace solnara_test
