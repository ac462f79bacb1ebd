// A pool of forked runs: the campaign's process stays single-threaded and forks one child
// per run, at most `jobs` at a time; each child is that run's own process (its globals as a
// power-on leaves them, a crash its own) and writes its record back through a pipe. The
// children ignore SIGINT and SIGTERM (a Ctrl-C reaches the terminal's whole process group):
// the campaign's process decides what becomes of them.
#include "campaign/campaign_run.h"

#include "bench/status_line.h"
#include "core/interrupt_signals.h"
#include "core/run_control.h"
#include "report/test_outcomes.h"
#include "run/child_exit.h"
#include "run/run_isolated.h"
#include "run/verdict.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vboard::campaign {

namespace {

using ojson = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

struct Child {
    size_t run;
    pid_t pid;
    int fd;
    std::string text;
};

// The signals that stop a campaign: the handler notes them and wakes the poll through a
// pipe, so that none is lost between a check and the wait.
int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_signals = 0;

void on_signal(int signal)
{
    const int saved = errno;
    if (g_signal == 0)
        g_signal = signal;
    g_signals = g_signals + 1;
    const char byte = 1;
    (void)!::write(g_wake[1], &byte, 1);
    errno = saved;
}

// While one lives, SIGINT and SIGTERM are the campaign's to handle.
class CampaignSignals {
public:
    CampaignSignals()
    {
        if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("cannot create a pipe for the campaign's signals");
        g_signal = 0;
        g_signals = 0;
        handler_.emplace(on_signal);
    }
    ~CampaignSignals()
    {
        handler_.reset();
        ::close(g_wake[0]);
        ::close(g_wake[1]);
        g_wake[0] = g_wake[1] = -1;
    }
    CampaignSignals(const CampaignSignals &) = delete;
    CampaignSignals &operator=(const CampaignSignals &) = delete;

    int wake_fd() const { return g_wake[0]; }
    void drain() const
    {
        char bytes[64];
        while (::read(g_wake[0], bytes, sizeof bytes) > 0) {
        }
    }

private:
    std::optional<InterruptHandler> handler_; // set once the pipe it writes to is there
};

Child start(const Campaign &campaign, size_t run)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("cannot create a pipe for a campaign run");
    std::fflush(stdout);
    std::fflush(stderr);
    // The child must not take a signal with the campaign's handler before it ignores them.
    const sigset_t stops = interrupt_signals();
    sigset_t old;
    ::sigprocmask(SIG_BLOCK, &stops, &old);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        throw std::runtime_error("cannot start a process for a campaign run");
    }
    if (pid == 0) {
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGTERM, SIG_IGN);
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        ::close(fds[0]);
        const Scenario scenario = campaign.scenario_of(run);
        // This child is the run's own process: a crash ends it, and the parent records that.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const RunReport report = run_in_this_process(scenario);
        exit_child_after_writing(fds[1], run_record(campaign, run, report, exit_status(report, scenario)).dump());
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::close(fds[1]);
    return Child{run, pid, fds[0], {}};
}

void reap(pid_t pid, int &status)
{
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The record of a child whose pipe has ended.
ojson finish(const Campaign &campaign, Child &child)
{
    ::close(child.fd);
    int status = 0;
    reap(child.pid, status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        try {
            return ojson::parse(child.text);
        } catch (const std::exception &) {
        }
    }
    RunReport crashed;
    crashed.stopped = StopRecord{"simulator crashed", WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                                          : "exit status " + std::to_string(WEXITSTATUS(status))};
    return run_record(campaign, child.run, crashed, crashed.exit_status());
}

// A run cut short by the interrupt: killed, and left out.
void kill_and_drop(Child &child)
{
    ::kill(child.pid, SIGKILL);
    ::close(child.fd);
    int status = 0;
    reap(child.pid, status);
}

void show_progress(StatusLine &status, size_t done, size_t total, size_t failed, size_t done_here, Clock::time_point started)
{
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    const double left = done_here == 0 ? 0 : elapsed / static_cast<double>(done_here) * static_cast<double>(total - done);
    char line[160];
    std::snprintf(line, sizeof line, "tqb710-sim: campaign %zu of %zu runs, %zu failed, about %.0f s left", done, total,
                  failed, left);
    status.show(line);
}

} // namespace

std::vector<size_t> share_of(const std::vector<size_t> &runs, const Shard &shard)
{
    std::vector<size_t> share;
    for (size_t k = 0; k < runs.size(); ++k) {
        if (shard.holds(k))
            share.push_back(runs[k]);
    }
    return share;
}

nlohmann::ordered_json run_record(const Campaign &campaign, size_t run, const RunReport &report, int exit_status)
{
    ojson values = ojson::object();
    const std::vector<nlohmann::json> varied = campaign.values_of(run);
    for (size_t i = 0; i < campaign.vary.size(); ++i)
        values[campaign.vary[i].path] = varied[i];
    ojson batches = ojson::array();
    // The run's cause: the detected line, else the first failed test's, else why the core
    // stopped.
    std::string cause;
    for (const BatchRecord &batch : report.batches) {
        ojson tests = ojson::array();
        for (const TestOutcome &t : test_outcomes(report, batch)) {
            tests.push_back({{"name", t.name}, {"verdict", outcome_word(t.kind)}, {"virtual_s", t.virtual_s},
                             {"cause", t.cause_text()}});
            if (cause.empty() && (t.kind == TestOutcome::Kind::Failed || t.kind == TestOutcome::Kind::Detected))
                cause = t.cause_text();
        }
        batches.push_back({{"request", batch.request},
                           {"result", batch.result ? ojson(*batch.result) : ojson(nullptr)},
                           {"tests", tests}});
    }
    if (report.detected)
        cause = tidy_line(*report.detected);
    else if (report.stopped && cause.empty())
        cause = describe_stop(*report.stopped);
    ojson stop = nullptr;
    if (report.stopped)
        stop = {{"reason", report.stopped->reason}, {"where", report.stopped->where}};
    return {{"run", run},
            {"values", values},
            {"exit_status", exit_status},
            {"batches", batches},
            {"cause", cause},
            {"detected", report.detected ? ojson(tidy_line(*report.detected)) : ojson(nullptr)},
            {"stop", stop},
            {"provenance", campaign.definition.value("provenance", ojson(nullptr))}};
}

RunsDone run_campaign(const Campaign &campaign, const std::vector<size_t> &runs, const RunOptions &options,
                      const std::function<void(const nlohmann::ordered_json &)> &on_record, size_t done_before, size_t total)
{
    total = std::max(total, done_before + runs.size());
    const CampaignSignals signals;
    RunsDone done;
    std::vector<Child> running;
    size_t next = 0;
    size_t failed = 0;
    const auto started = Clock::now();
    std::optional<Clock::time_point> deadline; // set by the first signal
    std::optional<StatusLine> status;
    if (options.progress)
        status.emplace();
    const auto record = [&](ojson r) {
        failed += r.at("exit_status").get<int>() != 0 ? 1 : 0;
        on_record(r);
        done.records.push_back(std::move(r));
        if (status && !deadline)
            show_progress(*status, done_before + done.records.size(), total, failed, done.records.size(), started);
    };
    while ((next < runs.size() && g_signal == 0) || !running.empty()) {
        while (g_signal == 0 && next < runs.size() && running.size() < std::max(1U, options.jobs))
            running.push_back(start(campaign, runs[next++]));
        if (g_signal != 0 && !deadline) {
            deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kCampaignGraceS));
            if (status && !running.empty())
                status->show("tqb710-sim: " + signal_name(g_signal) + ": waiting at most 3 s for the " +
                             std::to_string(running.size()) + (running.size() == 1 ? " run" : " runs") + " under way");
        }
        if (deadline && (Clock::now() >= *deadline || g_signals > 1)) {
            for (Child &c : running)
                kill_and_drop(c);
            running.clear();
            break;
        }
        std::vector<pollfd> fds;
        for (const Child &c : running)
            fds.push_back(pollfd{c.fd, POLLIN, 0});
        fds.push_back(pollfd{signals.wake_fd(), POLLIN, 0});
        int timeout = -1;
        if (deadline)
            timeout = static_cast<int>(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count() + 1));
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("cannot wait for the campaign's runs");
        }
        if (fds.back().revents != 0)
            signals.drain();
        for (size_t i = running.size(); i-- > 0;) {
            if (fds[i].revents == 0)
                continue;
            char chunk[65536];
            const ssize_t n = ::read(running[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                running[i].text.append(chunk, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            ojson r = finish(campaign, running[i]);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            record(std::move(r));
        }
    }
    if (status)
        status->erase();
    done.signal = g_signal;
    return done;
}

} // namespace vboard::campaign
