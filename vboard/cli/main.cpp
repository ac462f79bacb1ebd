// tqb710-sim: runs the firmware on the virtual board as the options and scenario say. The
// command lives in the CLI library (sim_command.cpp), compiled with the rest of it.
#include "sim_command.h"

int main(int argc, char **argv) { return vboard::cli::sim_command(argc, argv); }
