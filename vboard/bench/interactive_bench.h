// --interactive, in the run's process: a person at the bench. The run is paced to the wall
// clock (`speed` virtual seconds per wall second), the person's keys (operator_keyboard.h)
// reach the operator's hand, and a panel at the foot of the terminal shows the LEDs as the
// firmware drives them, the DIP switches, the buttons, the test under way, the prompt the
// firmware waits on, and virtual time; the console scrolls above it as it leaves the UART.
//
// The pace is a clock event every kTickS of virtual time: there the keys are read, the run
// waits for the wall clock to catch up, and the panel is redrawn (at most kDrawS apart in
// wall time, and at once after a key). Since a poll never skips past an event, virtual time
// never runs more than a tick ahead of the wall clock, and a key lands within a tick.
//
// The caller's process set the terminal up (terminal_keys_mode.h) and puts it back; this
// process puts it back itself if the caller dies first (its death signal here is SIGHUP).
#pragma once

#include "bench/operator_keyboard.h"
#include "board/board.h"

#include <chrono>
#include <string>

namespace vboard {

class InteractiveBench {
public:
    static constexpr double kTickS = 0.01;
    static constexpr double kDrawS = 0.1;
    static constexpr unsigned kPanelRows = 4;
    static constexpr unsigned kMinRows = 24;
    static constexpr unsigned kMinCols = 80;

    InteractiveBench(Board &board, double speed);
    ~InteractiveBench(); // the panel gone, the scroll region the whole screen again
    InteractiveBench(const InteractiveBench &) = delete;
    InteractiveBench &operator=(const InteractiveBench &) = delete;

    // The panel's lines for a terminal `cols` wide (each cut to fit).
    std::vector<std::string> panel_lines(unsigned cols) const;

private:
    void tick();
    void take_keys();
    void set_scroll_region();
    void draw();

    Board &board_;
    OperatorKeyboard keyboard_;
    double speed_;
    std::chrono::steady_clock::time_point wall_start_;
    std::chrono::steady_clock::time_point last_draw_;
    unsigned rows_ = 0;
    unsigned cols_ = 0;
    std::string last_key_;
};

} // namespace vboard
