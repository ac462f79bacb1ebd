// The person at the bench: reads the console as someone at the board would, presses the
// push buttons and moves the DIP switches, in virtual time. Responsive (answers each
// prompt after a human delay), absent, or following a timed script.
#pragma once

#include "core/clock.h"
#include "devices/axi_gpio.h"
#include "devices/console_lines.h"
#include "scenario.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vboard {

class OperatorAgent {
public:
    // What the operator can reach, all on channel 1 of their blocks.
    struct Panel {
        AxiGpio &buttons;                // bit b is the button labels[b]; 1 while pressed
        std::vector<std::string> labels;
        AxiGpio &switches;               // bit n is switch n; 1 while on
        unsigned switch_count;
    };

    // Schedules a script at once, its times counted from power-on (time 0). Throws
    // std::invalid_argument for an action naming an unknown button or a switch that is
    // not there.
    OperatorAgent(VirtualClock &clock, ConsoleLines &console, Panel panel, Scenario::Operator settings);

    // Test-side handle: moves made now, whatever the mode.
    void press(uint32_t buttons, double hold_s);
    void set_switches(uint32_t positions);
    uint32_t pressed() const { return pressed_; }
    uint32_t switches() const { return panel_.switches.inputs(1); }

    // Bits of the buttons with these labels; throws std::invalid_argument for another label.
    uint32_t button_mask(const std::vector<std::string> &labels) const;

private:
    void on_console_line(std::string_view line);
    void answer_button_prompt(std::string_view prompt);
    void work_the_switches();
    void release_due();
    void schedule_script();
    void turn_switch(unsigned n, bool on);

    VirtualClock &clock_;
    Panel panel_;
    Scenario::Operator settings_;
    uint32_t pressed_ = 0;
    std::vector<uint64_t> held_until_; // per button, the time its last press ends
};

} // namespace vboard
