// A pool of forked runs: the campaign's process stays single-threaded and forks one child
// per run, at most `jobs` at a time; each child is that run's own process (its globals as a
// power-on leaves them, a crash its own) and writes its record back through a pipe.
#include "campaign/campaign_run.h"

#include "child_exit.h"
#include "verdict.h"
#include "run_isolated.h"
#include "status_line.h"
#include "test_outcomes.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vboard::campaign {

namespace {

using ojson = nlohmann::ordered_json;

struct Child {
    size_t run;
    pid_t pid;
    int fd;
    std::string text;
};

Child start(const Campaign &campaign, size_t run)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("cannot create a pipe for a campaign run");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot start a process for a campaign run");
    if (pid == 0) {
        ::close(fds[0]);
        const Scenario scenario = campaign.scenario_of(run);
        // This child is the run's own process: a crash ends it, and the parent records that.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const RunReport report = run_in_this_process(scenario);
        exit_child_after_writing(fds[1], run_record(campaign, run, report, exit_status(report, scenario)).dump());
    }
    ::close(fds[1]);
    return Child{run, pid, fds[0], {}};
}

// The record of a child whose pipe has ended.
ojson finish(const Campaign &campaign, Child &child)
{
    ::close(child.fd);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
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

void show_progress(StatusLine &status, size_t done, size_t total, size_t failed,
                   std::chrono::steady_clock::time_point started)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double left = done == 0 ? 0 : elapsed / static_cast<double>(done) * static_cast<double>(total - done);
    char line[160];
    std::snprintf(line, sizeof line, "tqb710-sim: campaign %zu of %zu runs, %zu failed, about %.0f s left", done, total,
                  failed, left);
    status.show(line);
}

} // namespace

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

std::vector<nlohmann::ordered_json> run_campaign(const Campaign &campaign, const RunOptions &options)
{
    std::vector<size_t> share;
    for (size_t run = 0; run < campaign.run_count(); ++run) {
        if (options.shard.holds(run))
            share.push_back(run);
    }
    std::map<size_t, ojson> records;
    std::vector<Child> running;
    size_t next = 0;
    size_t failed = 0;
    const auto started = std::chrono::steady_clock::now();
    std::optional<StatusLine> status;
    if (options.progress)
        status.emplace();
    while (next < share.size() || !running.empty()) {
        while (next < share.size() && running.size() < std::max(1U, options.jobs))
            running.push_back(start(campaign, share[next++]));
        std::vector<pollfd> fds;
        for (const Child &c : running)
            fds.push_back(pollfd{c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            throw std::runtime_error("cannot wait for the campaign's runs");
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
            ojson record = finish(campaign, running[i]);
            failed += record.at("exit_status").get<int>() != 0 ? 1 : 0;
            records.emplace(running[i].run, std::move(record));
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            if (status)
                show_progress(*status, records.size(), share.size(), failed, started);
        }
    }
    if (status)
        status->erase();
    std::vector<ojson> ordered;
    for (auto &[run, record] : records)
        ordered.push_back(std::move(record));
    return ordered;
}

} // namespace vboard::campaign
