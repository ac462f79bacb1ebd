// Keys of the operator at the keyboard.
#include "bench/operator_keyboard.h"

#include <array>

namespace vboard {

namespace {

// The button keys, in the order of the board's labels (SW7, SW6): a quick press, and held.
constexpr std::array<char, 2> kPressKeys{'a', 's'};
// Entry b here and in kPressKeys means the same button, label b, so the two arrays must stay in
// step.
constexpr std::array<char, 2> kHoldKeys{'A', 'S'};
constexpr unsigned kSwitchKeys = 8; // '1' to '8'

} // namespace

std::string OperatorKeyboard::key(char key)
{
    const std::vector<std::string> &labels = hand_.labels();
    // Bounded by the labels as well, so a key without a button behind it falls through and does
    // nothing.
    for (size_t b = 0; b < kPressKeys.size() && b < labels.size(); ++b) {
        // Bit b of the hand's masks stands for label b: 's' is entry 1, so its mask is 2.
        const uint32_t button = 1U << b;
        if (key == kPressKeys[b]) {
            hand_.press(button, kPressS);
            return "pressed " + labels[b];
        }
        if (key == kHoldKeys[b]) {
            // The hand's own held mask decides between hold and release, so no second copy of that
            // state can drift from it here.
            if (hand_.held() & button) {
                hand_.release(button);
                return "let go of " + labels[b];
            }
            hand_.hold(button);
            return labels[b] + " held, " + std::string(1, key) + " lets go";
        }
    }
    if (key >= '1' && key < static_cast<char>('1' + kSwitchKeys)) {
        const unsigned n = static_cast<unsigned>(key - '1');
        // With four switches, '5' gives n = 4 and is answered with a message, leaving the switches
        // as they were.
        if (n >= hand_.switch_count())
            return "no DIP switch " + std::string(1, key) + ": the board has " + std::to_string(hand_.switch_count());
        const uint32_t bit = 1U << n;
        // The XOR turns over one switch and keeps the others: with switches at 0b0001, '3' gives
        // bit 0b0100 and the result 0b0101.
        hand_.set_switches(hand_.switches() ^ bit);
        return "DIP switch " + std::string(1, key) + ((hand_.switches() & bit) ? " on" : " off");
    }
    if (key == 'q') {
        // Only a flag: the bench asks for it after handling all the keys of one read, and raises
        // the interrupt itself.
        quit_ = true;
        return "quit";
    }
    return "";
}

std::string OperatorKeyboard::legend() const
{
    const std::vector<std::string> &labels = hand_.labels();
    std::string text = "keys:";
    for (size_t b = 0; b < kPressKeys.size() && b < labels.size(); ++b)
        text += std::string(" ") + kPressKeys[b] + " " + labels[b];
    text += "  (";
    // The slash goes before every key but the first, giving "(A/S hold)" for two buttons.
    for (size_t b = 0; b < kHoldKeys.size() && b < labels.size(); ++b)
        text += std::string(b ? "/" : "") + kHoldKeys[b];
    text += " hold)  1-" + std::to_string(hand_.switch_count()) + " DIP switch  q quit";
    return text;
}

} // namespace vboard
