// Records the lines an operator sees or moves (the four LEDs, the two push buttons, the
// four DIP switches) and the test under way (a wire per test, high while it runs) as a
// Value Change Dump over virtual time, in microseconds: fine enough for every change a
// person makes or sees, and coarse enough that a viewer that samples at the timescale
// (sigrok) opens a minute-long run at once.
#pragma once

#include "board/board.h"
#include "core/vcd_writer.h"

#include <ostream>

namespace vboard {

class PanelVcd {
public:
    // Writes the header and the lines' values at time 0, then each change as it happens.
    PanelVcd(Board &board, std::ostream &out);
    // Ends the dump at the board's present virtual time.
    void finish();

    static uint64_t microseconds(uint64_t counts);

private:
    // One wire per line, bit 0 first, with its level now.
    std::vector<size_t> add_lines(const char *scope, const std::vector<std::string> &names, uint32_t levels);
    void record(const std::vector<size_t> &wires, uint32_t levels);
    void record_test(const std::string &name);

    Board &board_;
    VcdWriter vcd_;
    std::vector<std::pair<std::string, size_t>> test_wires_; // by test name
};

} // namespace vboard
