// tqb710-sim --judge: a real board's console (a log file, or a serial device read live)
// judged as a virtual run is: the summary and the report files for each board run it
// holds, and with --against the first difference from a scenario's approved console.
#pragma once

#include "options.h"

namespace vboard::cli {

// The exit status: the worst of the board runs' (0 no test failed, 1 a test failed or the
// console held no board run or differs from --against, 3 a console that ended inside a
// test). Throws UsageError for a source or option that cannot be used.
int judge_console_command(const Options &options);

} // namespace vboard::cli
