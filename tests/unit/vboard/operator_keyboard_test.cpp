// The operator at the keyboard: what each key does to the buttons and DIP switches, in
// virtual time, and what it says it did.
#include "bench/operator_keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace operator_keyboard_test {

using vboard::VirtualClock;

// Each row types its keys into a keyboard built on a fresh clock, button block and switch block,
// then samples the buttons twice as virtual time passes. The two samples tell a tap from a hold: a
// tapped button is down at 0.1 s and up again by 1 s, while a held one is down at both. In the
// button masks bit 0 is SW7 and bit 1 is SW6, matching the order of the labels given to the agent.
struct KeyCase {
    const char *keys;
    uint32_t pressed_at_0_1_s; // buttons down 0.1 s after the keys
    uint32_t pressed_at_1_s;
    uint32_t held;
    uint32_t switches;
    const char *said; // what the last key said it did
    bool quit;
};

void PrintTo(const KeyCase &c, std::ostream *os) { *os << '"' << c.keys << '"'; }

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, MoveTheHandAndSaySo)
{
    const KeyCase &c = GetParam();
    VirtualClock clock;
    vboard::ConsoleLines console;
    vboard::AxiGpio buttons{"gpio_pb", 2};
    vboard::AxiGpio switches{"gpio_dip", 4};
    vboard::OperatorConfig absent;
    absent.mode = vboard::OperatorConfig::Mode::Absent;
    vboard::OperatorAgent hand(clock, console, {buttons, {"SW7", "SW6"}, switches, 4}, absent);
    vboard::OperatorKeyboard keyboard(hand);
    std::string said;
    // Each key overwrites the reply of the one before, so a row with several keys checks the last
    // reply alone.
    for (const char *k = c.keys; *k; ++k)
        said = keyboard.key(*k);
    clock.advance(VirtualClock::counts_from_seconds(0.1));
    EXPECT_EQ(buttons.inputs(1), c.pressed_at_0_1_s);
    // Added to the 0.1 s already passed, this brings the clock to the 1 s sample.
    clock.advance(VirtualClock::counts_from_seconds(0.9));
    EXPECT_EQ(buttons.inputs(1), c.pressed_at_1_s);
    EXPECT_EQ(hand.held(), c.held);
    EXPECT_EQ(switches.inputs(1), c.switches);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(keyboard.quit_asked(), c.quit);
}

// In "Sa" the S holds SW6 (0b10) and the a taps SW7 on top of it: 0b11 at 0.1 s, back to 0b10 at 1
// s. In "13" the digits flip bits 0 and 2, giving 0b0101; in "11" the second digit undoes the
// first.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, Keys,
    testing::Values(KeyCase{"a", 0b01, 0, 0, 0, "pressed SW7", false},
                    KeyCase{"s", 0b10, 0, 0, 0, "pressed SW6", false},
                    KeyCase{"A", 0b01, 0b01, 0b01, 0, "SW7 held, A lets go", false},
                    KeyCase{"AA", 0, 0, 0, 0, "let go of SW7", false},
                    KeyCase{"Sa", 0b11, 0b10, 0b10, 0, "pressed SW7", false},
                    KeyCase{"13", 0, 0, 0, 0b0101, "DIP switch 3 on", false},
                    KeyCase{"1234", 0, 0, 0, 0b1111, "DIP switch 4 on", false},
                    KeyCase{"11", 0, 0, 0, 0, "DIP switch 1 off", false},
                    KeyCase{"5", 0, 0, 0, 0, "no DIP switch 5: the board has 4", false},
                    KeyCase{"x", 0, 0, 0, 0, "", false},
                    KeyCase{"q", 0, 0, 0, 0, "quit", true}));

} // namespace operator_keyboard_test
