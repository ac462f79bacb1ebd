// Scenario files: every key reaches the scenario; a bad key or value is refused by name.
#include "input/usage_error.h"
#include "scenario/scenario_file.h"

#include <gtest/gtest.h>

namespace scenario_file_test {

using nlohmann::json;
using vboard::Scenario;
using vboard::apply_scenario_json;
using vboard::UsageError;

// Scenario documents are applied to a Scenario, with one large valid document checked field by
// field and a table of bad ones checked against the exact message of the UsageError. The source
// name passed to apply_scenario_json starts each message, followed by the path of the offending
// key, with dots for nesting and an index for list elements. A message is therefore part of the
// tested behaviour, and rewording one in the reader means changing its row here.
TEST(ScenarioFile, EveryKeySetsItsField)
{
    Scenario s;
    // The values mix the accepted notations: plain numbers, "0x" and "0b" strings, and a decimal
    // string for watchdog_s. "0b10" is read as 2, and 4407873 equals 0x434241, the characters of
    // "ABC" packed low byte first.
    apply_scenario_json(json::parse(R"({
        "description": "a board named ABC", "board_name": "ABC", "batches": [1, "0x101", "0b10"],
        "sc": {"silent": true, "words": [4407873, "0x0"]},
        "clock_counts": {"CLK95211_OUT0_SYSCLK2": 3355444, "CLK95314_OUT2_B206_REFCLK1": [0, "0x400000"]},
        "dcc_host": {"present": false, "drain_us": 2.5, "detach_s": 3},
        "cpu": {"cluster": 1, "core": 2, "el": 1},
        "console_uart": {"baud": 9600},
        "ddr": {"faults": [{"kind": "dead", "from": "0x800000000"}]},
        "step_counts": 7, "bus_access_ns": 0, "watchdog_s": "12.5", "stall_s": 0.5, "no_test_expected": true})"),
                        s, "test");
    EXPECT_EQ(s.description, "a board named ABC");
    EXPECT_EQ(s.board_name, "ABC");
    EXPECT_EQ(s.batches, (std::vector<uint32_t>{1, 0x101, 2}));
    EXPECT_TRUE(s.sc.silent);
    EXPECT_EQ(s.sc.words, (std::vector<uint32_t>{0x434241, 0}));
    // A single count is stored as a list of one, so readers of clock_counts meet the same type
    // whether the file gave a number or a list.
    EXPECT_EQ(s.clock_counts.at("CLK95211_OUT0_SYSCLK2"), std::vector<uint32_t>{3355444});
    EXPECT_EQ(s.clock_counts.at("CLK95314_OUT2_B206_REFCLK1"), (std::vector<uint32_t>{0, 0x400000}));
    EXPECT_FALSE(s.dcc_host.present);
    EXPECT_EQ(s.dcc_host.drain_us, 2.5);
    EXPECT_EQ(s.dcc_host.detach_s, 3.0);
    EXPECT_EQ(s.cpu.cluster, 1U);
    EXPECT_EQ(s.cpu.core, 2U);
    EXPECT_EQ(s.cpu.el, 1U);
    EXPECT_EQ(s.console_uart.baud, 9600U);
    // Ends the test if the fault is missing, since the next lines index it.
    ASSERT_EQ(s.ddr.faults.size(), 1U);
    EXPECT_EQ(s.ddr.faults[0].kind, vboard::DdrFault::Kind::Dead);
    // The document gives no "to" for this fault; it then equals "from", so the fault covers the
    // one address.
    EXPECT_EQ(s.ddr.faults[0].to, 0x800000000U);
    EXPECT_EQ(s.step_counts, 7U);
    // Zero is a valid cost for a bus access, unlike step_counts, where zero is refused.
    EXPECT_EQ(s.bus_access_ns, 0U);
    EXPECT_EQ(s.watchdog_s, 12.5);
    EXPECT_EQ(s.stall_s, 0.5);
    EXPECT_TRUE(s.no_test_expected);
}

// A document that parses as JSON but breaks one rule of the scenario format, paired with the whole
// text of the refusal.
struct BadCase {
    const char *json;
    const char *message;
};

// Makes a failing row print its JSON, which identifies it better than the "case" number in the
// test name.
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.json; }

class BadScenario : public testing::TestWithParam<BadCase> {};

TEST_P(BadScenario, IsRefusedNamingTheKey)
{
    // Built anew for each row, so nothing a refused document may have set before the error reaches
    // another row.
    Scenario s;
    try {
        apply_scenario_json(json::parse(GetParam().json), s, "scenario f.json");
        // Reached when the document is accepted; it records the failure and leaves the test. An
        // exception of another type is not caught below and fails the row as well.
        FAIL() << "accepted";
    } catch (const UsageError &error) {
        // Wrapping what() in a std::string makes this a comparison of text and not of pointers.
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Many rows sit one step beyond a limit: 16777216 for a count of at most 2^24 - 1, baud 299 below
// 300, core 256 above 255, "0b10000" needing five bits where there are 4 switches. Zero is judged
// key by key: watchdog_s and hold_s must be above it, while stall_s and react_s are refused only
// when negative. A top-level list has no key to name, so its message shows ''. A script is refused
// without "mode": "script" even when empty, and hold_s is refused on an action that only sets
// switches. When adding a row, break a single rule, since one message is compared.
INSTANTIATE_TEST_SUITE_P(
    ScenarioFile, BadScenario,
    testing::Values(
        BadCase{R"({"bord_name": "x"})", "scenario f.json: unknown key 'bord_name'"},
        BadCase{R"({"sc": {"silnet": true}})", "scenario f.json: unknown key 'sc.silnet'"},
        BadCase{R"({"sc": {"silent": 1}})", "scenario f.json: 'sc.silent' must be true or false"},
        BadCase{R"({"board_name": 5})", "scenario f.json: 'board_name' must be a string"},
        BadCase{R"({"description": ["a", "b"]})", "scenario f.json: 'description' must be a string"},
        BadCase{R"({"batches": 511})", "scenario f.json: 'batches' must be a list of request masks"},
        BadCase{R"({"batches": [0]})",
                "scenario f.json: 'batches[0]' requests no test: the SC would wait for a result for ever"},
        BadCase{R"({"batches": ["0x1FG"]})", "scenario f.json: 'batches[0]' must be a whole number from 0 to 2147483647"},
        BadCase{R"({"sc": {"words": [-1]}})", "scenario f.json: 'sc.words[0]' must be a whole number from 0 to 4294967295"},
        BadCase{R"({"clock_counts": {"CLK0": 1}})",
                "scenario f.json: 'clock_counts.CLK0' names no clock of the design (the clocks are CLK95211_OUT0_SYSCLK2, "
                "CLK95211_OUT1_SYSCLK1, CLK95211_OUT2_SYSCLK0, CLK95211_OUT9_B206_REFCLK0, CLK95314_OUT2_B206_REFCLK1, "
                "FMCP1_CLK0_M2C, FMCP1_CLK1_M2C, FMCP1_GBTCLK1_M2C, FMCP1_REFCLK_M2C, HDMI_8T49N241_OUT_C, "
                "HDMI_RCLK_OUT_C, HDMI_RX_REFCLK_OUT, PL_ETH_REFCLK_DUT)"},
        BadCase{R"({"clock_counts": {"CLK95211_OUT0_SYSCLK2": 16777216}})",
                "scenario f.json: 'clock_counts.CLK95211_OUT0_SYSCLK2' must be a whole number from 0 to 16777215"},
        BadCase{R"({"clock_counts": {"CLK95211_OUT0_SYSCLK2": []}})",
                "scenario f.json: 'clock_counts.CLK95211_OUT0_SYSCLK2' must hold at least one count"},
        BadCase{R"({"dcc_host": {"drain_us": -1}})", "scenario f.json: 'dcc_host.drain_us' must be a number of 0 or more, at most 1000000000 (a number, or a decimal string such as \"0.5\")"},
        BadCase{R"({"dcc_host": {"detach_s": "soon"}})", "scenario f.json: 'dcc_host.detach_s' must be a number of 0 or more, at most 1000000000 (a number, or a decimal string such as \"0.5\")"},
        BadCase{R"({"step_counts": 0})", "scenario f.json: 'step_counts' must be at least 1: time would never move"},
        BadCase{R"({"watchdog_s": 0})", "scenario f.json: 'watchdog_s' must be a number above 0, at most 1000000000 (a number, or a decimal string such as \"0.5\")"},
        BadCase{R"({"watchdog_s": 1e12})", "scenario f.json: 'watchdog_s' must be a number above 0, at most 1000000000 (a number, or a decimal string such as \"0.5\")"},
        BadCase{R"({"stall_s": -1})", "scenario f.json: 'stall_s' must be a number of 0 or more, at most 1000000000 (a number, or a decimal string such as \"0.5\")"},
        BadCase{R"({"bus_access_ns": 1000001})", "scenario f.json: 'bus_access_ns' must be a whole number from 0 to 1000000"},
        BadCase{R"({"console_uart": {"baud": 299}})", "scenario f.json: 'console_uart.baud' must be at least 300"},
        BadCase{R"({"console_uart": {"tx_full_polls": 3}})", "scenario f.json: unknown key 'console_uart.tx_full_polls'"},
        BadCase{R"({"cpu": {"core": 256}})", "scenario f.json: 'cpu.core' must be a whole number from 0 to 255"},
        BadCase{R"({"cpu": {"el": 4}})", "scenario f.json: 'cpu.el' must be a whole number from 0 to 3"},
        BadCase{R"([1, 2])", "scenario f.json: '' must be an object"},
        BadCase{R"({"operator": "absent"})", "scenario f.json: 'operator' must be an object"},
        BadCase{R"({"operator": {"mode": "asleep"}})",
                "scenario f.json: 'operator.mode' must be \"responsive\", \"absent\" or \"script\", not \"asleep\""},
        BadCase{R"({"operator": {"patience_s": 1}})", "scenario f.json: unknown key 'operator.patience_s'"},
        BadCase{R"({"operator": {"react_s": -0.5}})", "scenario f.json: 'operator.react_s' must be a number of 0 or more, at most 1000000000 (a number, or a decimal string such as \"0.5\")"},
        BadCase{R"({"operator": {"hold_s": 0}})", "scenario f.json: 'operator.hold_s' must be a number above 0, at most 1000000000 (a number, or a decimal string such as \"0.5\")"},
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
                "scenario f.json: 'operator.script[1].at_s' must be a number of 0 or more, at most 1000000000 (a number, or a decimal string such as \"0.5\")"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"press": "SW6"}]}})",
                "scenario f.json: 'operator.script[0]' needs 'at_s', its time in virtual seconds"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 3}]}})",
                "scenario f.json: 'operator.script[0]' must 'press' buttons or set the 'dip' switches"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 3, "dip": 0, "hold_s": 1}]}})",
                "scenario f.json: 'operator.script[0].hold_s' belongs to a 'press'"},
        BadCase{R"({"operator": {"mode": "script", "script": [{"at_s": 3, "press": "SW7", "hold": 1}]}})",
                "scenario f.json: unknown key 'operator.script[0].hold'"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace scenario_file_test
