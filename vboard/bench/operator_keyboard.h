// The operator at the keyboard (--interactive): what each key does to the bench. A terminal
// reports a key when it goes down, never when it comes up, so a button press has a length:
//
//   a, s     press SW7, SW6 for kPressS (a hand's quick press)
//   A, S     hold SW7, SW6 down until the same key comes again (a button held across a prompt)
//   1 to 8   turn DIP switch 1 to 8 over (the board has four; 5 to 8 say so)
//   q        end the run as Ctrl-C does: interrupted, with its reports
//
// Buttons go in the order the firmware's prompt names them ("Press buttons SW7 or SW6").
#pragma once

#include "devices/operator_agent.h"

#include <string>

namespace vboard {

class OperatorKeyboard {
public:
    static constexpr double kPressS = 0.2;

    explicit OperatorKeyboard(OperatorAgent &hand) : hand_(hand) {}

    // Does what `key` asks; returns a word on what it did, for the panel ("" for a key
    // that means nothing). Sets quit_asked() for q.
    std::string key(char key);
    bool quit_asked() const { return quit_; }

    // The keys, as the panel's last line shows them.
    std::string legend() const;

private:
    OperatorAgent &hand_;
    bool quit_ = false;
};

} // namespace vboard
