// Whole runs of the firmware on the virtual board, for scenario tests.
#pragma once

#include "board/board.h"
#include "board/scenario.h"
#include "core/run_report.h"

#include <functional>
#include <string>

// Runs `scenario` in a process of its own and returns its report.
vboard::RunReport run_scenario(const vboard::Scenario &scenario);

// Runs `scenario` in a process of its own with the board at hand: `inspect` is called
// after the run with the board (its bus trace kept, unless `keep_bus_trace` is false for a
// run of millions of polls) and the report, to look at register sequences and model
// state. Failures inside `inspect` fail the calling test.
void run_and_inspect(const vboard::Scenario &scenario,
                     const std::function<void(vboard::Board &, const vboard::RunReport &)> &inspect,
                     bool keep_bus_trace = true);

// What a test printed between its banner and its result line, in the nth run of it (0
// the first); a text in angle brackets when the console has no such run.
std::string test_output(const std::string &console, const std::string &test_name, size_t nth = 0);

// Virtual seconds the console UART takes to send `bytes` (10 bit times each at 115200 baud).
inline double console_seconds(size_t bytes) { return static_cast<double>(bytes) * 10.0 / 115200.0; }
// A test's console bytes, banner and result line included.
inline size_t console_bytes(const vboard::TestRecord &test) { return test.console_end - test.console_begin; }

// Counts the occurrences of `needle` in `haystack`.
size_t occurrences(const std::string &haystack, const std::string &needle);
