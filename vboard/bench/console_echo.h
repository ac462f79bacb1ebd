// The console as the CLI streams it to standard output: every byte as the firmware sent
// it, and with timestamps each line prefixed with the virtual time at which its first byte
// left the UART ("[  12.345678] "). A carriage return at a line's start goes out before
// the prefix, so that a terminal does not write the line over it.
#pragma once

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
    bool line_start_ = true;
};

} // namespace vboard
