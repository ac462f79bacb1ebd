// Forked run of the virtual board; the report comes back as JSON through a pipe.
#include "run/run_isolated.h"

#include "bench/console_echo.h"
#include "bench/console_pty.h"
#include "bench/interactive_bench.h"
#include "core/interrupt_signals.h"
#include "core/run_control.h"

#include "bench/panel_vcd.h"
#include "bench/progress_line.h"
#include "board/board.h"
#include "gdb/session.h"
#include "report/report_json.h"
#include "report/whole_file.h"
#include "run/child_exit.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vboard {

namespace {

void on_interrupt_in_run(int signal) { RunControl::interrupt(signal); }

// The run's process: it dies with its parent, whatever ends the parent (a CI runner's or a
// harness's kill by pid included), so no run outlives its caller, nor a debugger's port;
// SIGINT and SIGTERM stop the run where it stands, and it reports as interrupted.
void bind_to_parent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) // the parent died before the line above took effect
        _exit(2);
    handle_interrupts(on_interrupt_in_run);
}

// The caller's side: a signal is remembered and passed to the run under way.
std::atomic<bool> g_forwarding = false;
std::atomic<pid_t> g_forward_to = 0;
std::atomic<int> g_received_signal = 0;

void forward_interrupt(int signal)
{
    g_received_signal = signal;
    if (const pid_t pid = g_forward_to; pid > 0)
        ::kill(pid, signal);
}

// Around the fork: signals wait until each side has its handler and the parent knows the
// run's process, so none is lost in between.
class InterruptsHeld {
public:
    InterruptsHeld()
    {
        const sigset_t set = interrupt_signals();
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    InterruptsHeld(const InterruptsHeld &) = delete;
    InterruptsHeld &operator=(const InterruptsHeld &) = delete;

private:
    sigset_t old_{};
};

// The run's process while the caller waits for its report.
class RunUnderWay {
public:
    explicit RunUnderWay(pid_t run)
    {
        g_forward_to = run;
        if (const int signal = g_received_signal; signal != 0 && g_forwarding)
            ::kill(run, signal); // it came before the run started
    }
    ~RunUnderWay() { g_forward_to = 0; }
    RunUnderWay(const RunUnderWay &) = delete;
    RunUnderWay &operator=(const RunUnderWay &) = delete;

    int signal() const { return g_forwarding ? g_received_signal.load() : 0; }
};

// Reads the run's report from `fd` to its end. Once an interrupt has been passed on, the
// run has kInterruptGraceS to report; then it is killed, and false returned.
bool read_report(int fd, pid_t run, const RunUnderWay &interrupts, std::string &text)
{
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    char chunk[65536];
    for (;;) {
        if (!deadline && interrupts.signal() != 0)
            deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kInterruptGraceS));
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            pollfd wanted{fd, POLLIN, 0};
            const int ready = left > 0 ? ::poll(&wanted, 1, static_cast<int>(left)) : 0;
            if (ready == 0) {
                ::kill(run, SIGKILL);
                return false;
            }
            if (ready < 0 && errno != EINTR)
                return true;
            if (ready < 0)
                continue;
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue; // a forwarded signal; the deadline starts above
            return true;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
}

[[noreturn]] void run_child(const Scenario &scenario, const RunStreams &streams, int out)
{
    exit_child_after_writing(out, report_to_json(run_in_this_process(scenario, streams)).dump());
}

} // namespace

RunReport run_in_this_process(const Scenario &scenario, const RunStreams &streams)
{
    RunReport report;
    try {
        Board board(scenario);
        std::optional<gdb::Session> debugger;
        if (streams.gdb_listener >= 0) {
            debugger.emplace(streams.gdb_listener);
            board.image_runner().attach_debugger(*debugger);
        }
        std::optional<ProgressLine> progress;
        if (streams.progress)
            progress.emplace(board, streams.echo_console);
        std::optional<ConsoleEcho> echo;
        if (streams.echo_console) {
            echo.emplace(stdout, streams.timestamps, [&board] { return board.clock().seconds(); });
            board.console_uart().on_transmit([&progress, &echo](uint8_t byte) {
                if (progress)
                    progress->before_console_byte(byte);
                echo->put(byte);
            });
        }
        if (streams.console_pty >= 0)
            board.console_uart().on_transmit([pty = streams.console_pty](uint8_t byte) { send_to_console_pty(pty, byte); });
        std::optional<InteractiveBench> bench;
        if (streams.interactive_speed)
            bench.emplace(board, *streams.interactive_speed);
        if (streams.trace_bus) {
            board.trace().set_sink(
                [](const TraceEntry &entry) { std::fprintf(stderr, "%s\n", format_trace_entry(entry).c_str()); });
        }
        std::optional<WholeFile> vcd_file;
        std::optional<PanelVcd> vcd;
        if (!streams.vcd_path.empty()) {
            try {
                vcd_file.emplace(streams.vcd_path);
            } catch (const std::runtime_error &error) {
                throw std::runtime_error("VCD file " + streams.vcd_path + " " + error.what());
            }
            vcd.emplace(board, vcd_file->stream());
        }
        report = board.power_on();
        bench.reset();
        progress.reset();
        if (vcd) {
            vcd->finish();
            vcd_file->commit();
        }
    } catch (const std::exception &error) {
        report.stopped = StopRecord{"simulator error", error.what()};
    }
    add_unreached_batches(report, scenario.batches);
    std::fflush(stdout);
    std::fflush(stderr);
    return report;
}

InterruptsToRun::InterruptsToRun()
{
    g_received_signal = 0;
    g_forwarding = true;
    handle_interrupts(forward_interrupt);
}

InterruptsToRun::~InterruptsToRun()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    g_forwarding = false;
}

RunReport run_isolated(const Scenario &scenario, const RunStreams &streams)
{
    const auto started = std::chrono::steady_clock::now();
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("cannot create a pipe for the run");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    std::optional<InterruptsHeld> held(std::in_place);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot start a process for the run");
    if (pid == 0) {
        bind_to_parent(parent);
        held.reset();
        ::close(fds[0]);
        run_child(scenario, streams, fds[1]);
    }
    const RunUnderWay interrupts(pid);
    held.reset();
    ::close(fds[1]);
    // Only the run may hold the debugger's socket: it closes it once a debugger is there,
    // so that the system refuses a second one.
    if (streams.gdb_listener >= 0)
        ::close(streams.gdb_listener);
    std::string text;
    const bool reported = read_report(fds[0], pid, interrupts, text);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    RunReport report;
    if (!reported) {
        const int signal = interrupts.signal();
        char lost[96];
        std::snprintf(lost, sizeof lost, "; the run did not stop within %g s and was killed, its report lost",
                      kInterruptGraceS);
        report.stopped = StopRecord{RunControl::kInterrupted, "by " + signal_name(signal) + lost, signal};
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        report = report_from_json(nlohmann::json::parse(text));
    } else {
        const std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                    : "exit status " + std::to_string(WEXITSTATUS(status));
        report.stopped = StopRecord{"simulator crashed", how};
    }
    add_unreached_batches(report, scenario.batches);
    report.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

} // namespace vboard
