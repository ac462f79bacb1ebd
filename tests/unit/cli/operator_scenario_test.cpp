// The "operator" key of scenario files: modes, delays and scripted actions; a bad action
// is refused naming it.
#include "cli/scenario_file.h"
#include "cli/usage_error.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using vboard::Scenario;
using vboard::cli::apply_scenario_json;
using vboard::cli::UsageError;
using Mode = Scenario::Operator::Mode;

// Loads small JSON documents through apply_scenario_json and checks either the operator settings
// that land in Scenario::op or the exact error text. Accepted input is read back field by field;
// refused input comes from a table of BadCase rows that all run through one parameterised test.
// The default settings are checked first, on a Scenario no JSON has touched.
TEST(OperatorScenario, DefaultIsAResponsiveOperatorAtHumanSpeed)
{
    const Scenario s;
    EXPECT_EQ(s.op.mode, Mode::Responsive);
    // Only a range is fixed, both ends included, so a default can be tuned between 0.1 and 1.0 s
    // without touching this test.
    for (const double delay : {s.op.react_s, s.op.hold_s, s.op.switch_s}) {
        EXPECT_GE(delay, 0.1);
        EXPECT_LE(delay, 1.0);
    }
}

TEST(OperatorScenario, ModesDelaysAndScriptReachTheScenario)
{
    // One Scenario takes all three documents in turn, so each load has to replace the mode the one
    // before it left: absent, then responsive, then script.
    Scenario s;
    apply_scenario_json(json::parse(R"({"operator": {"mode": "absent"}})"), s, "test");
    EXPECT_EQ(s.op.mode, Mode::Absent);

    // 0 is allowed for switch_s, while hold_s has to be above 0. The whole number 2 is accepted
    // for hold_s and reads back as 2.0.
    apply_scenario_json(json::parse(R"({"operator": {"mode": "responsive", "react_s": 0.1, "hold_s": 2, "switch_s": 0}})"),
                        s, "test");
    EXPECT_EQ(s.op.mode, Mode::Responsive);
    EXPECT_EQ(s.op.react_s, 0.1);
    EXPECT_EQ(s.op.hold_s, 2.0);
    EXPECT_EQ(s.op.switch_s, 0.0);

    // The times run 2, 5, 1, 0 on purpose: the checks below index the actions in written order, so
    // loading must not sort them by at_s. Both spellings of press (label or list) and of dip
    // (binary string or number) appear.
    apply_scenario_json(json::parse(R"({"operator": {"mode": "script", "script": [
        {"at_s": 2.0, "press": "SW6", "hold_s": 0.3},
        {"at_s": 5, "press": ["SW7", "SW6"]},
        {"at_s": 1.0, "dip": "0b0111"},
        {"at_s": 0, "dip": 15}]}})"),
                        s, "test");
    EXPECT_EQ(s.op.mode, Mode::Script);
    // Stops the test here on a wrong count, since the lines below index up to script[3].
    ASSERT_EQ(s.op.script.size(), 4U);
    EXPECT_EQ(s.op.script[0].at_s, 2.0);
    // A single label becomes a list of one, so users of the action need only handle lists.
    EXPECT_EQ(s.op.script[0].press, std::vector<std::string>{"SW6"});
    EXPECT_EQ(s.op.script[0].hold_s, 0.3);
    EXPECT_FALSE(s.op.script[0].dip);
    EXPECT_EQ(s.op.script[1].press, (std::vector<std::string>{"SW7", "SW6"}));
    EXPECT_FALSE(s.op.script[1].hold_s) << "the operator's own hold";
    EXPECT_TRUE(s.op.script[2].press.empty());
    // JSON has no binary literals, hence the string: "0b0111" is 4 + 2 + 1 = 7.
    EXPECT_EQ(s.op.script[2].dip, 0b0111U);
    // 15 sets all four switches and is the largest value accepted; "0b10000" is 16, needs a fifth
    // bit and is refused in the table below.
    EXPECT_EQ(s.op.script[3].dip, 0xFU);
}

struct BadCase {
    const char *json;
    // The complete text of what(), including the source name passed to the loader, so any
    // rewording of a message has to be repeated here.
    const char *message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadCase's namespace. A
// failing case is then shown by its JSON.
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.json; }

class BadOperator : public testing::TestWithParam<BadCase> {};

TEST_P(BadOperator, IsRefusedNamingTheKeyOrAction)
{
    Scenario s;
    try {
        // The last argument is the source name that starts each expected message. A row that is
        // not valid JSON fails too: json::parse throws its own exception type, which the handler
        // below does not catch.
        apply_scenario_json(json::parse(GetParam().json), s, "scenario f.json");
        FAIL() << "accepted";
    } catch (const UsageError &error) {
        // Making one side a std::string compares the characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Each row breaks one rule and keeps the rest of its document valid, so the message can only come
// from that rule. Indexes in the messages count from 0: a bad time in the second action is
// reported as script[1]. Test names may hold only letters, digits and underscores, so cases are
// named by position, and a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    OperatorScenario, BadOperator,
    testing::Values(
        BadCase{R"({"operator": "absent"})", "scenario f.json: 'operator' must be an object"},
        BadCase{R"({"operator": {"mode": "asleep"}})",
                "scenario f.json: 'operator.mode' must be \"responsive\", \"absent\" or \"script\", not \"asleep\""},
        BadCase{R"({"operator": {"patience_s": 1}})", "scenario f.json: unknown key 'operator.patience_s'"},
        BadCase{R"({"operator": {"react_s": -0.5}})", "scenario f.json: 'operator.react_s' must be a number of 0 or more"},
        BadCase{R"({"operator": {"hold_s": 0}})", "scenario f.json: 'operator.hold_s' must be a number above 0"},
        BadCase{R"({"operator": {"script": []}})", "scenario f.json: 'operator.script' needs \"mode\": \"script\""},
        BadCase{R"({"operator": {"mode": "script", "script": {"at_s": 1}}})",
                "scenario f.json: 'operator.script' must be a list of timed actions"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 1, "press": "SW5"}]}})",
                "scenario f.json: 'operator.script[0].press' names no button of the board: 'SW5' (the buttons are SW7 and SW6)"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 1, "press": ["SW7", "sw6"]}]}})",
                "scenario f.json: 'operator.script[0].press' names no button of the board: 'sw6' (the buttons are SW7 and SW6)"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 1, "press": []}]}})",
                "scenario f.json: 'operator.script[0].press' must be a button label or a list of them"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 1, "dip": "0b10000"}]}})",
                "scenario f.json: 'operator.script[0].dip' is wider than the 4 DIP switches"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 1, "dip": "on"}]}})",
                "scenario f.json: 'operator.script[0].dip' must be a whole number from 0 to 4294967295"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 1, "dip": 1}, {"at_s": -2.0, "press": "SW6"}]}})",
                "scenario f.json: 'operator.script[1].at_s' must be a number of 0 or more"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"press": "SW6"}]}})",
                "scenario f.json: 'operator.script[0]' needs 'at_s', its time in virtual seconds"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 3}]}})",
                "scenario f.json: 'operator.script[0]' must 'press' buttons or set the 'dip' switches"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 3, "dip": 0, "hold_s": 1}]}})",
                "scenario f.json: 'operator.script[0].hold_s' belongs to a 'press'"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 3, "press": "SW7", "hold": 1}]}})",
                "scenario f.json: unknown key 'operator.script[0].hold'"}),
    [](const testing::TestParamInfo<BadCase> &param) { return "case" + std::to_string(param.index); });

} // namespace
