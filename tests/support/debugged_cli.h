// tqb710-sim run under a debugger, for scenario tests (which know where the built
// program is, as TQB710_SIM): started with `--gdb 0`, so parallel tests never share a
// port, and the port it chose read from its first line on standard error.
#pragma once

#include "cli_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class DebuggedCli {
public:
    // Starts `TQB710_SIM --gdb 0 args`; port() is 0 if it did not come up within 30 s.
    explicit DebuggedCli(const std::string &args)
        : out_path_((std::filesystem::temp_directory_path() /
                     ("gdb-run-" + std::to_string(getpid()) + "-" + std::to_string(counter()++) + ".out"))
                        .string())
    {
        int err[2];
        if (::pipe(err) != 0)
            return;
        const std::string command = std::string("exec ") + TQB710_SIM + " --gdb 0 " + args + " > " + out_path_;
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0); // the run's own process goes down with it
            ::dup2(err[1], 2);
            ::close(err[0]);
            ::close(err[1]);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(err[1]);
        err_fd_ = err[0];
        const std::string marker = "waiting for GDB on 127.0.0.1:";
        while (port_ == 0 && read_err(30'000)) {
            const size_t at = err_.find(marker);
            const size_t end = at == std::string::npos ? at : err_.find('\n', at);
            if (end != std::string::npos)
                port_ = static_cast<uint16_t>(std::stoi(err_.substr(at + marker.size(), end - at - marker.size())));
        }
    }

    ~DebuggedCli()
    {
        if (pid_ > 0 && !waited_) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (err_fd_ >= 0)
            ::close(err_fd_);
        std::filesystem::remove(out_path_);
    }

    uint16_t port() const { return port_; }

    // Waits for the run to end (at most `timeout_s`, then it is killed): exit status,
    // standard output, then standard error.
    CliResult wait(int timeout_s = 120)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
        while (std::chrono::steady_clock::now() < deadline && read_err(100)) {
        }
        CliResult r{-1, {}};
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_)
                break;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::usleep(10'000);
        }
        waited_ = true;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream out(out_path_);
        std::stringstream text;
        text << out.rdbuf();
        r.out = text.str() + err_;
        return r;
    }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }

    // Reads what standard error has within `timeout_ms`; false at its end or on timeout.
    bool read_err(int timeout_ms)
    {
        pollfd fd{err_fd_, POLLIN, 0};
        if (::poll(&fd, 1, timeout_ms) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(err_fd_, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        err_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    std::string out_path_;
    pid_t pid_ = -1;
    int err_fd_ = -1;
    std::string err_;
    uint16_t port_ = 0;
    bool waited_ = false;
};
