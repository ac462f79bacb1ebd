// The operator at the bench: answers to prompts, the DIP-switch routine, scripted moves,
// and presses that overlap.
#include "devices/operator_agent.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace operator_agent_test {

using vboard::AxiGpio;
using vboard::OperatorAgent;
using vboard::OperatorConfig;
using vboard::Scenario;
using vboard::VirtualClock;

using Mode = OperatorConfig::Mode;
using Action = OperatorConfig::Action;

// A clock, a console and the two input blocks, with every change of their levels recorded
// as (virtual seconds, levels).
struct Bench {
    // The order of the button names sets their bits: SW7 is bit 0 and SW6 bit 1. The panel has
    // four switches, bits 0 to 3. The recorders capture this, so a Bench must not be copied or
    // moved.
    explicit Bench(OperatorConfig settings)
        : agent(clock, console, OperatorAgent::Panel{buttons, {"SW7", "SW6"}, switches, 4}, std::move(settings))
    {
        buttons.on_inputs(1, [this](uint32_t v) { button_changes.emplace_back(clock.seconds(), v); });
        switches.on_inputs(1, [this](uint32_t v) { switch_changes.emplace_back(clock.seconds(), v); });
    }
    void say(const std::string &line)
    {
        // Fed byte by byte with CR LF, as a serial console delivers it.
        for (const char c : line + "\r\n")
            console.feed(static_cast<uint8_t>(c));
    }
    void run_for(double seconds) { clock.advance(VirtualClock::counts_from_seconds(seconds)); }

    VirtualClock clock;
    vboard::ConsoleLines console;
    AxiGpio buttons{"gpio_pb", 2};
    AxiGpio switches{"gpio_dip", 4};
    std::vector<std::pair<double, uint32_t>> button_changes;
    std::vector<std::pair<double, uint32_t>> switch_changes;
    // Declared last because its constructor takes the clock, console and both input blocks, which
    // must exist by then.
    OperatorAgent agent;
};

// Every expected time below follows from these values: 0.5 s to react, 0.25 s of holding a button
// unless an action gives its own, and 1 s between switch moves.
OperatorConfig settings(Mode mode, std::vector<Action> script = {})
{
    OperatorConfig op;
    op.mode = mode;
    op.react_s = 0.5;
    op.hold_s = 0.25;
    op.switch_s = 1.0;
    op.script = std::move(script);
    return op;
}

using Changes = std::vector<std::pair<double, uint32_t>>;

// Times pass through whole clock counts and back to seconds, hence the tolerance. The size check
// comes first and leaves this helper, so the loop cannot index past the shorter list.
void expect_changes(const Changes &actual, const Changes &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-6) << "change " << i;
        EXPECT_EQ(actual[i].second, expected[i].second) << "change " << i;
    }
}

struct PromptCase {
    const char *prompt;
    Changes buttons; // with the prompt at time 0
};

void PrintTo(const PromptCase &c, std::ostream *os) { *os << c.prompt; }

class ResponsiveOperator : public testing::TestWithParam<PromptCase> {};

TEST_P(ResponsiveOperator, PressesTheFirstButtonThePromptNamesAfterReactingAndReleasesIt)
{
    Bench b(settings(Mode::Responsive));
    b.say(GetParam().prompt);
    b.run_for(5);
    expect_changes(b.button_changes, GetParam().buttons);
    EXPECT_TRUE(b.switch_changes.empty());
}

// A prompt at time 0 gives a press at 0.5 and a release at 0.5 + 0.25 = 0.75. The order in the
// text decides, not the order on the panel: "SW6, SW7 or SW9" presses SW6. A prompt that names no
// button, or a line that merely reports one, moves nothing.
INSTANTIATE_TEST_SUITE_P(
    Operator, ResponsiveOperator,
    testing::Values(PromptCase{"Press buttons SW7 or SW6 (1 of 2)", {{0.5, 0b01}, {0.75, 0b00}}},
                    PromptCase{"Press button SW6 (2 of 2)", {{0.5, 0b10}, {0.75, 0b00}}},
                    PromptCase{"Press buttons SW6, SW7 or SW9 (1 of 3)", {{0.5, 0b10}, {0.75, 0b00}}},
                    PromptCase{"Press button  (2 of 2)", {}},
                    PromptCase{"Press each button once in any order (2 buttons)", {}},
                    PromptCase{"Detected: SW7", {}}),
    [](const testing::TestParamInfo<PromptCase> &param) { return "case" + std::to_string(param.index); });

TEST(Operator, TurnsTheSwitchesOnOneAtATimeThenOffWhenTheSwitchTestStarts)
{
    Bench b(settings(Mode::Responsive));
    b.say("");
    b.say("DIP switches read timeout = 60 secs");
    b.run_for(20);
    // The first move comes after the reaction time and the others 1 s apart. Bits are set from bit
    // 0 upwards, 0x1 to 0xF, then cleared in the same order, so 0xE follows 0xF.
    expect_changes(b.switch_changes, {{0.5, 0x1}, {1.5, 0x3}, {2.5, 0x7}, {3.5, 0xF},
                                      {4.5, 0xE}, {5.5, 0xC}, {6.5, 0x8}, {7.5, 0x0}});
    EXPECT_TRUE(b.button_changes.empty());
}

TEST(Operator, AbsentOperatorTouchesNothing)
{
    Bench b(settings(Mode::Absent));
    b.say("Press buttons SW7 or SW6 (1 of 2)");
    b.say("DIP switches read timeout = 60 secs");
    // Longer than the 60 s the prompt announces, so a late reaction would be seen too.
    b.run_for(100);
    EXPECT_TRUE(b.button_changes.empty());
    EXPECT_TRUE(b.switch_changes.empty());
}

TEST(Operator, ScriptMovesAtItsTimesAndIgnoresTheConsole)
{
    // The actions are deliberately not in time order: the switch move at 1.0 is listed third and
    // still comes first. The last action gives no hold time and falls back to 0.25 s, so its
    // release is at 6.25.
    Bench b(settings(Mode::Script, {Action{2.0, {"SW6"}, 0.3, {}},
                                    Action{5.0, {"SW7", "SW6"}, 0.2, {}},
                                    Action{1.0, {}, {}, 0b0111},
                                    Action{6.0, {"SW7"}, {}, {}}}));
    // A responsive operator would answer this with a press at 0.5; the expected list has none.
    b.say("Press buttons SW7 or SW6 (1 of 2)");
    b.run_for(10);
    expect_changes(b.button_changes, {{2.0, 0b10}, {2.3, 0b00}, {5.0, 0b11}, {5.2, 0b00}, {6.0, 0b01}, {6.25, 0b00}});
    expect_changes(b.switch_changes, {{1.0, 0b0111}});
}

TEST(Operator, ButtonPressedAgainWhileHeldStaysDownUntilTheLastPressEnds)
{
    Bench b(settings(Mode::Script, {Action{1.0, {"SW7"}, 3.0, {}},
                                    Action{2.0, {"SW7", "SW6"}, 0.5, {}}}));
    b.run_for(10);
    // SW7 is held from 1.0 to 4.0. The second press ends at 2.5 and releases only SW6, leaving
    // 0b01 until the longer press is over.
    expect_changes(b.button_changes, {{1.0, 0b01}, {2.0, 0b11}, {2.5, 0b01}, {4.0, 0b00}});
}

TEST(Operator, ScriptWithAnUnknownButtonOrAMissingSwitchIsRefused)
{
    // Refused while the Bench is being built, before any time passes. SW5 is not on the panel, and
    // 0x10 is bit 4, one past the last of four switches.
    EXPECT_THROW(Bench(settings(Mode::Script, {Action{1.0, {"SW5"}, {}, {}}})), std::invalid_argument);
    EXPECT_THROW(Bench(settings(Mode::Script, {Action{1.0, {}, {}, 0x10}})), std::invalid_argument);
}

} // namespace operator_agent_test
