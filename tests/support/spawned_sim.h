// tqb710-sim started as a shell or a CI runner starts it, for tests that signal it, read
// what it prints as it prints it, or give it a terminal: its process id and the read end of
// its standard output and error.
#pragma once

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace spawned_sim {

using Clock = std::chrono::steady_clock;

struct Spawned {
    pid_t pid = -1;
    int out = -1; // standard output and error together: a pipe, or a terminal's master side
};

inline Spawned spawn_sim(const std::vector<std::string> &args, bool on_terminal)
{
    std::vector<char *> argv{const_cast<char *>(TQB710_SIM)};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    Spawned s;
    if (on_terminal) {
        s.pid = forkpty(&s.out, nullptr, nullptr, nullptr);
    } else {
        int fds[2];
        if (pipe(fds) != 0)
            return s;
        s.pid = fork();
        if (s.pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
        }
        close(fds[1]);
        s.out = fds[0];
    }
    if (s.pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    return s;
}

// Reads `fd` until `wanted` has come or `limit` has passed; what came is appended to `text`.
inline bool read_until(int fd, std::string &text, const std::string &wanted, Clock::duration limit)
{
    const auto end = Clock::now() + limit;
    while (wanted.empty() || text.find(wanted) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return wanted.empty();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return wanted.empty();
        text.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

// The exit status of `pid` once it has ended within `limit`, else -1.
inline int wait_for_exit(pid_t pid, Clock::duration limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

} // namespace spawned_sim
