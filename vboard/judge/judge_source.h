// Where --judge reads a board's console from: a log file, read whole, or a serial device
// (a USB-UART such as /dev/ttyUSB0, or a pseudo-terminal), read live with termios until it
// hangs up or SIGINT or SIGTERM ends the reading, each byte with its arrival time.
#pragma once

#include "judge/console_judge.h"

#include <cstdio>
#include <string>

namespace vboard::cli {

// Whether `path` names a terminal device rather than a file. Throws UsageError naming a
// path that does not exist.
bool is_serial_device(const std::string &path);

// The baud rate's termios speed; UsageError for a rate termios does not offer.
unsigned baud_speed(unsigned long baud);

CapturedConsole read_log_file(const std::string &path);

// Reads the device at `baud` (8N1, raw) until it hangs up or a SIGINT or SIGTERM comes;
// `echo`, when set, gets each byte as it arrives. `ready` is written once the line is set up.
CapturedConsole read_serial_device(const std::string &path, unsigned long baud, std::FILE *echo, std::FILE *ready);

} // namespace vboard::cli
