// A run of the firmware in a process of its own. The firmware keeps its state in globals,
// as on the board, where each power-on starts them afresh; a fresh process does the same
// for each run, and a crash of the simulator cannot take the caller down.
#pragma once

#include "board/scenario.h"
#include "core/run_report.h"

#include <optional>
#include <string>

namespace vboard {

struct RunStreams {
    bool echo_console = false; // console bytes to standard output as the firmware writes them
    bool timestamps = false;   // each echoed console line after its virtual time ("[  12.345678] ")
    bool trace_bus = false;    // each bus access to standard error as it happens
    std::string vcd_path;      // if set, a Value Change Dump of the operator's lines goes there
    // A listening socket for a GDB session on the image's core (vboard/gdb/listener.h), or
    // -1. The run takes it over: the caller's copy is closed once the run has started.
    int gdb_listener = -1;
    // A line on standard error saying how far a run that has taken over a second of wall
    // time has come (vboard/bench/progress_line.h): redrawn in place on a terminal and erased at
    // the run's end, a plain line at most every 10 s off one.
    bool progress = false;
    // --interactive: the operator at the keyboard (operator_keyboard.h), the run paced to the
    // wall clock, this many virtual seconds per wall second; none: a run as fast as it goes.
    std::optional<double> interactive_speed;
    // A pseudo-terminal's master (console_pty.h) that gets every console byte as it leaves the
    // UART, or -1.
    int console_pty = -1;
};

// While one lives (the CLI holds one for its whole life), SIGINT and SIGTERM do not end the
// process: they are remembered and passed on to the run under way, or to the next one as
// it starts, which stops where it stands and reports as interrupted (a Ctrl-C, a CI job's
// kill). A run that has not reported kInterruptGraceS after the signal is killed.
class InterruptsToRun {
public:
    InterruptsToRun();
    ~InterruptsToRun();
    InterruptsToRun(const InterruptsToRun &) = delete;
    InterruptsToRun &operator=(const InterruptsToRun &) = delete;
};

constexpr double kInterruptGraceS = 3;

RunReport run_isolated(const Scenario &scenario, const RunStreams &streams = {});

// The run itself, in the calling process: only for a process forked to hold one run (a
// campaign's), whose globals are still as a power-on leaves them. A process runs once.
RunReport run_in_this_process(const Scenario &scenario, const RunStreams &streams = {});

} // namespace vboard
