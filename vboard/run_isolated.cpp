// Forked run of the virtual board; the report comes back as JSON through a pipe.
#include "run_isolated.h"

#include "board.h"
#include "child_exit.h"
#include "gdb/session.h"
#include "panel_vcd.h"
#include "report_json.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vboard {

namespace {

// The child builds the board, attaches the requested streams before power_on, and sends the report
// through the pipe. The parent reads to the end of the pipe, reaps the child and parses the text
// only after exit status 0. An exception in the run still arrives as a normal report with stopped
// set; a child that ends any other way leaves the parent to write "simulator crashed".
[[noreturn]] void run_child(const Scenario &scenario, const RunStreams &streams, int out)
{
    RunReport report;
    try {
        Board board(scenario);
        std::optional<gdb::Session> debugger;
        if (streams.gdb_listener >= 0) {
            debugger.emplace(streams.gdb_listener);
            board.image_runner().attach_debugger(*debugger);
        }
        if (streams.echo_console) {
            board.console_uart().on_transmit([](uint8_t byte) {
                std::fputc(byte, stdout);
                if (byte == '\n')
                    std::fflush(stdout);
            });
        }
        if (streams.trace_bus) {
            board.trace().set_sink(
                [](const TraceEntry &entry) { std::fprintf(stderr, "%s\n", format_trace_entry(entry).c_str()); });
        }
        // Declared before vcd and outside the if, so the stream outlives the dump that writes to
        // it and both last through power_on.
        std::ofstream vcd_file;
        std::optional<PanelVcd> vcd;
        if (!streams.vcd_path.empty()) {
            vcd_file.open(streams.vcd_path);
            if (!vcd_file)
                throw std::runtime_error("VCD file " + streams.vcd_path + " cannot be written");
            vcd.emplace(board, vcd_file);
        }
        report = board.power_on();
        if (vcd)
            vcd->finish();
    } catch (const std::exception &error) {
        // If power_on threw, the rest of the report is still at its defaults; if finish threw, the
        // run's results stay beside this record.
        report.stopped = StopRecord{"simulator error", error.what()};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string text = report_to_json(report).dump();
    // write may take less than it is offered: if it takes 65536 of 100000 bytes, the next call
    // offers the remaining 34464.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(out, text.data() + done, text.size() - done);
        if (n <= 0)
            exit_child(2);
        done += static_cast<size_t>(n);
    }
    exit_child(0);
}

} // namespace

RunReport run_isolated(const Scenario &scenario, const RunStreams &streams)
{
    const auto started = std::chrono::steady_clock::now();
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("cannot create a pipe for the run");
    // Text still buffered at the fork would be copied into the child and printed by both
    // processes.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot start a process for the run");
    if (pid == 0) {
        ::close(fds[0]);
        run_child(scenario, streams, fds[1]);
    }
    ::close(fds[1]);
    // Only the run may hold the debugger's socket: it closes it once a debugger is there,
    // so that the system refuses a second one.
    if (streams.gdb_listener >= 0)
        ::close(streams.gdb_listener);
    std::string text;
    char chunk[65536];
    // The read returns 0 only when no write end is open, hence the parent's close above. Draining
    // comes before waitpid because a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    RunReport report;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        report = report_from_json(nlohmann::json::parse(text));
    } else {
        const std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                    : "exit status " + std::to_string(WEXITSTATUS(status));
        report.stopped = StopRecord{"simulator crashed", how};
    }
    // Set last, since parsing replaces the whole report; the time covers the fork, the run and the
    // parsing.
    report.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

} // namespace vboard
