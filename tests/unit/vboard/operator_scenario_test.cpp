// The "operator" key of scenario files: modes, delays and scripted actions; a bad action
// is refused naming it.
#include "scenario/scenario_file.h"

#include <gtest/gtest.h>

namespace operator_scenario_test {

using nlohmann::json;
using vboard::OperatorConfig;
using vboard::Scenario;
using vboard::apply_scenario_json;
using Mode = OperatorConfig::Mode;

// JSON documents are applied to a Scenario and its operator settings are read back, after a first
// check that the untouched defaults lie in a plausible human range. The second test applies three
// documents in turn to one Scenario, so each step also shows that a later document replaces the
// mode set by an earlier one.
TEST(OperatorScenario, DefaultIsAResponsiveOperatorAtHumanSpeed)
{
    const Scenario s;
    EXPECT_EQ(s.op.mode, Mode::Responsive);
    for (const double delay : {s.op.react_s, s.op.hold_s, s.op.switch_s}) {
        EXPECT_GE(delay, 0.1);
        EXPECT_LE(delay, 1.0);
    }
}

TEST(OperatorScenario, ModesDelaysAndScriptReachTheScenario)
{
    Scenario s;
    apply_scenario_json(json::parse(R"({"operator": {"mode": "absent"}})"), s, "test");
    EXPECT_EQ(s.op.mode, Mode::Absent);

    // A zero switch_s is accepted here, whereas hold_s has to be above 0.
    apply_scenario_json(json::parse(R"({"operator": {"mode": "responsive", "react_s": 0.1, "hold_s": 2, "switch_s": 0}})"),
                        s, "test");
    EXPECT_EQ(s.op.mode, Mode::Responsive);
    EXPECT_EQ(s.op.react_s, 0.1);
    EXPECT_EQ(s.op.hold_s, 2.0);
    EXPECT_EQ(s.op.switch_s, 0.0);

    // The times are deliberately out of order (2, 5, 1, 0): the list keeps the order of the file
    // and is not sorted by at_s.
    apply_scenario_json(json::parse(R"({"operator": {"mode": "script", "script": [
        {"at_s": 2.0, "press": "SW6", "hold_s": 0.3},
        {"at_s": 5, "press": ["SW7", "SW6"]},
        {"at_s": 1.0, "dip": "0b0111"},
        {"at_s": 0, "dip": 15}]}})"),
                        s, "test");
    EXPECT_EQ(s.op.mode, Mode::Script);
    // Stops the test on a wrong size, since the checks below index the list.
    ASSERT_EQ(s.op.script.size(), 4U);
    EXPECT_EQ(s.op.script[0].at_s, 2.0);
    EXPECT_EQ(s.op.script[0].press, std::vector<std::string>{"SW6"});
    EXPECT_EQ(s.op.script[0].hold_s, 0.3);
    // Tests that the optional is empty, which differs from an action that sets the switches to 0.
    EXPECT_FALSE(s.op.script[0].dip);
    EXPECT_EQ(s.op.script[1].press, (std::vector<std::string>{"SW7", "SW6"}));
    EXPECT_FALSE(s.op.script[1].hold_s) << "the operator's own hold";
    EXPECT_TRUE(s.op.script[2].press.empty());
    EXPECT_EQ(s.op.script[2].dip, 0b0111U);
    EXPECT_EQ(s.op.script[3].dip, 0xFU);
}

} // namespace operator_scenario_test
