// tqb710-sim run as a board engineer runs it, for scenario tests (which know where the
// built program is, as TQB710_SIM), and other commands of the project run the same way.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct CliResult {
    int status;      // exit status, or -1 if the program did not exit
    std::string out; // standard output and standard error together
};

// Runs a shell command line, collecting what it prints.
inline CliResult run_command(const std::string &command_line)
{
    const std::string command = command_line + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    CliResult r{-1, {}};
    if (pipe == nullptr)
        return r;
    std::array<char, 4096> chunk;
    for (size_t n; (n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        r.out.append(chunk.data(), n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline CliResult run_cli(const std::string &args) { return run_command(std::string(TQB710_SIM) + " " + args); }
