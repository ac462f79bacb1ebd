// The terminal a person plays the operator on (--interactive): keys reach the program one
// at a time and are not echoed, while Ctrl-C still sends SIGINT; the console scrolls in a
// region above a panel at the foot. Whatever ends the program, the terminal is put back:
// its settings, a scroll region over the whole screen, a visible cursor.
#pragma once

namespace vboard::terminal {

struct Size {
    unsigned rows = 0;
    unsigned cols = 0;
};

// The terminal on standard output's size; rows and cols 0 when it has none.
Size size();

// Saves standard input's terminal settings and turns line editing and echo off. Returns
// false (and changes nothing) when standard input is not a terminal.
bool enter_key_mode();

// Puts back what enter_key_mode saved, and the scroll region, keeping the cursor where it
// is. Async-signal-safe (writes and tcsetattr only), so a handler of a fatal signal or of
// the caller's death can call it. Does nothing when enter_key_mode was not called.
void restore();

} // namespace vboard::terminal
