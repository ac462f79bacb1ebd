// The person at the bench: reads the console as someone at the board would, presses the
// push buttons and moves the DIP switches, in virtual time. Responsive (answers each
// prompt after a human delay), absent, or following a timed script.
#pragma once

#include "core/activity_log.h"
#include "core/clock.h"
#include "devices/axi_gpio.h"
#include "devices/console_lines.h"
#include "input/scenario_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vboard {

// The person at the bench (scenario key "operator"), who presses the push buttons and moves
// the DIP switches. Times are virtual seconds.
struct OperatorConfig {
    enum class Mode {
        Responsive, // answers each button prompt and works the switches when asked
        Absent,     // touches nothing
        Script,     // does exactly what `script` says, when it says
    } mode = Mode::Responsive;
    double react_s = 0.8;  // from a prompt on the console to the first move
    double hold_s = 0.3;   // how long a button stays pressed
    double switch_s = 0.5; // between two moves of DIP switches

    struct Action {
        double at_s = 0;                 // since power-on
        std::vector<std::string> press;  // button labels, pressed together
        std::optional<double> hold_s;    // of this press; the operator's hold_s if none
        std::optional<uint32_t> dip;     // switch positions from then on, bit n = switch n on
    };
    std::vector<Action> script;
};

// The "operator" section; `button_labels` and `switch_count` are what the board's panel has.
OperatorConfig read_operator_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key,
                                     const std::vector<std::string> &button_labels, unsigned switch_count);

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
    OperatorAgent(VirtualClock &clock, ConsoleLines &console, Panel panel, OperatorConfig settings);

    // Test-side handle, and the keyboard's (operator_keyboard.h): moves made now, whatever
    // the mode.
    void press(uint32_t buttons, double hold_s);
    // Buttons held down until released, for a hand that keeps them pressed across a prompt.
    void hold(uint32_t buttons);
    void release(uint32_t buttons);
    void set_switches(uint32_t positions);
    uint32_t pressed() const { return pressed_; }
    uint32_t held() const;
    uint32_t switches() const { return panel_.switches.inputs(1); }
    const std::vector<std::string> &labels() const { return panel_.labels; }
    unsigned switch_count() const { return panel_.switch_count; }

    // The prompt the firmware has put to the operator and waits on (a button prompt, the DIP
    // switches' start), with the virtual seconds at which it came; empty once another line
    // with text has come.
    const std::string &waiting_prompt() const { return waiting_prompt_; }
    double prompt_since_s() const { return prompt_since_s_; }

    // Bits of the buttons with these labels; throws std::invalid_argument for another label.
    uint32_t button_mask(const std::vector<std::string> &labels) const;

    // Notes each prompt the firmware puts to the operator, from its line until the next
    // move or console line ("operator prompt" track), and each move ("operator" track).
    void note_activity(ActivityLog &log) { activity_ = &log; }

private:
    void on_console_line(std::string_view line);
    void answer_button_prompt(std::string_view prompt);
    void work_the_switches();
    void release_due();
    void schedule_script();
    void turn_switch(unsigned n, bool on);

    VirtualClock &clock_;
    ActivityLog *activity_ = nullptr;
    Panel panel_;
    OperatorConfig settings_;
    uint32_t pressed_ = 0;
    std::vector<uint64_t> held_until_; // per button, the time its last press ends; kHeld: until released
    static constexpr uint64_t kHeld = UINT64_MAX;
    std::string waiting_prompt_;
    double prompt_since_s_ = 0;
};

} // namespace vboard
