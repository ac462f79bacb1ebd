// Records the lines an operator sees or moves (the four LEDs, the two push buttons, the
// four DIP switches) as a Value Change Dump over virtual time, in nanoseconds.
#pragma once

#include "board.h"
#include "core/vcd_writer.h"

#include <ostream>

namespace vboard {

class PanelVcd {
public:
    // Writes the header and the lines' values at time 0, then each change as it happens.
    PanelVcd(Board &board, std::ostream &out);
    // Ends the dump at the board's present virtual time.
    void finish();

    static uint64_t nanoseconds(uint64_t counts);

private:
    // One wire per line, bit 0 first, with its level now.
    std::vector<size_t> add_lines(const char *scope, const std::vector<std::string> &names, uint32_t levels);
    void record(const std::vector<size_t> &wires, uint32_t levels);

    Board &board_;
    VcdWriter vcd_;
};

} // namespace vboard
