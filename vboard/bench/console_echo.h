// The console as the CLI streams it to standard output: every byte as the firmware sent
// it, and with timestamps each line prefixed with its virtual time, that of its first byte
// other than a carriage return (LineTimer, as in every report): "[  12.345678] ". A
// carriage return at a line's start goes out before the prefix, so that a terminal does not
// write the line over it.
#pragma once

#include "devices/console_lines.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vboard {

class ConsoleEcho {
public:
    ConsoleEcho(std::FILE *out, bool timestamps, std::function<double()> now_s);
    void put(uint8_t byte);

    // "[  12.345678] ": the prefix for a line starting at `seconds`.
    static std::string prefix(double seconds);

private:
    std::FILE *out_;
    bool timestamps_;
    std::function<double()> now_s_;
    LineTimer line_timer_;
};

} // namespace vboard
