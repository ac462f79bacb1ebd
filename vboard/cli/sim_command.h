// tqb710-sim's command line, whole: what its main runs.
#pragma once

namespace vboard::cli {

// Parses the options and does what they ask; returns the process's exit status.
int sim_command(int argc, char **argv);

} // namespace vboard::cli
