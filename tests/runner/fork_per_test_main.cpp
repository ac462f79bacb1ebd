// The test programs' main. Each selected test runs in a child forked from this process once
// GoogleTest has registered the tests: it meets the firmware's globals as a power-on leaves
// them, and a crash or a sanitizer's abort ends only its own test, as if each test had a
// process of its own. What a process of its own would cost each test (loading and
// relocating the program and the core model's library, the sanitizers' start, registering
// a thousand tests, the leak check of a whole program) is paid once.
//
//   unit_tests [--jobs=N] [GoogleTest's flags]
//
// Up to N tests run at once (default: the machine's cores). A passing test gets one line
// (none with --gtest_brief=1); a failing or skipped one shows all it printed. A filter
// that selects a single test runs it in this process, so that a debugger sees it without
// following a fork.
#include "iss/core_model_library.h"
#include "leak_watch.h"
#include "run/child_exit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Far above the slowest test of any build (the million-line console test takes minutes in
// the coverage build's unoptimised code); a test still running then hangs, and is killed
// with whatever it started.
constexpr auto kTestTimeout = std::chrono::minutes(20);

// A child's exit status for its verdict. Passing is not 0, so that a test that ends its
// process early with exit(0) counts as failed; anything but these two failed.
constexpr int kPassedExit = 80;
constexpr int kSkippedExit = 77;

struct Options {
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
};

bool is_help_flag(std::string_view arg)
{
    return arg == "--help" || arg == "-h" || arg == "-?" || arg == "/?" || arg == "--gtest_help";
}

// What GoogleTest left of the command line. Returns false, having said why, when there is
// something it cannot take.
bool parse_options(int argc, char **argv, Options &options, bool &help)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (is_help_flag(arg)) {
            help = true;
            continue;
        }
        constexpr std::string_view kJobs = "--jobs=";
        if (arg.substr(0, kJobs.size()) == kJobs) {
            const std::string value(arg.substr(kJobs.size()));
            char *end = nullptr;
            errno = 0;
            const unsigned long jobs = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0 || jobs < 1 || jobs > 256) {
                std::fprintf(stderr, "%s: --jobs takes a whole number from 1 to 256, not '%s'\n", argv[0],
                             value.c_str());
                return false;
            }
            options.jobs = static_cast<unsigned>(jobs);
            continue;
        }
        std::fprintf(stderr, "%s: unknown option '%s' (--jobs=N, or GoogleTest's flags; --help lists them)\n",
                     argv[0], argv[i]);
        return false;
    }
    return true;
}

// The full names of the tests that GoogleTest's filter, sharding and disabled-test rules
// select. GoogleTest applies those rules when it lists the tests, so it lists them, into
// nothing.
std::vector<std::string> selected_tests()
{
    GTEST_FLAG_SET(list_tests, true);
    std::fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    close(null);
    [[maybe_unused]] const int listed = RUN_ALL_TESTS(); // 0: listing cannot fail
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    GTEST_FLAG_SET(list_tests, false);

    std::vector<std::string> names;
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite &suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo &test = *suite.GetTestInfo(j);
            if (test.should_run())
                names.push_back(std::string(suite.name()) + "." + test.name());
        }
    }
    return names;
}

struct Child {
    pid_t pid = -1;
    std::string name;
    std::FILE *output = nullptr;
    Clock::time_point started;
    bool timed_out = false;
};

// Notes what the test allocates from its start to its end, fixture included.
class AllocationsOfTheTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { leak_watch::start(); }
    void OnTestEnd(const testing::TestInfo &) override { leak_watch::stop(); }
};

// In the child: runs the one test, its output into `output`, and exits with its verdict.
// It checks for leaks itself, then leaves without the program's exit handlers, whose work
// on what it shares with the runner (freeing the parent's objects) would only cost time.
[[noreturn]] void run_in_child(const std::string &name, std::FILE *output, pid_t parent,
                               const sigset_t &signal_mask)
{
    sigprocmask(SIG_SETMASK, &signal_mask, nullptr);
    // Its own process group, so that a timeout ends whatever the test started too; and it
    // ends when this runner does, however that ends.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
    dup2(fileno(output), STDOUT_FILENO);
    dup2(fileno(output), STDERR_FILENO);
    // The runner has sharded already.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    GTEST_FLAG_SET(filter, name);
    testing::UnitTest::GetInstance()->listeners().Append(new AllocationsOfTheTest);
    const bool failed = RUN_ALL_TESTS() != 0;
    const bool skipped = testing::UnitTest::GetInstance()->skipped_test_count() > 0;
    const bool leaked = !failed && leak_watch::leaked();
    vboard::exit_child(failed || leaked ? 1 : skipped ? kSkippedExit : kPassedExit);
}

void copy_to_stdout(std::FILE *output)
{
    std::rewind(output);
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
        std::fwrite(buffer, 1, n, stdout);
}

std::string describe(int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "exit status 0 before its test had finished";
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

class Runner {
public:
    Runner(std::vector<std::string> names, unsigned jobs) : pending_(names.begin(), names.end()), jobs_(jobs)
    {
        sigemptyset(&awaited_);
        sigaddset(&awaited_, SIGCHLD);
        sigaddset(&awaited_, SIGINT);
        sigaddset(&awaited_, SIGTERM);
        sigprocmask(SIG_BLOCK, &awaited_, &original_mask_);
    }

    // Returns the program's exit status.
    int run()
    {
        const auto started = Clock::now();
        const size_t total = pending_.size();
        while (!pending_.empty() || !running_.empty()) {
            while (running_.size() < jobs_ && !pending_.empty()) {
                start(pending_.front());
                pending_.pop_front();
            }
            if (running_.empty())
                continue;
            const int signal = await_next_event();
            if (signal == SIGINT || signal == SIGTERM) {
                stop_all();
                std::printf("[ STOPPED  ] by signal %d, %zu of %zu tests run\n", signal, finished_, total);
                return 128 + signal;
            }
            reap();
            kill_overdue();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        std::printf("[==========] %zu tests, each in a process of its own, %u at a time, in %.1f s: "
                    "%zu passed, %zu skipped, %zu failed\n",
                    total, jobs_, seconds, finished_ - skipped_ - failed_.size(), skipped_, failed_.size());
        for (const std::string &name : failed_)
            std::printf("[  FAILED  ] %s\n", name.c_str());
        std::fflush(stdout);
        return failed_.empty() ? 0 : 1;
    }

private:
    void start(const std::string &name)
    {
        std::FILE *output = std::tmpfile();
        if (output == nullptr) {
            fail_unstarted(name, "no temporary file for its output");
            return;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0)
            run_in_child(name, output, parent, original_mask_);
        if (pid < 0) {
            fail_unstarted(name, "cannot fork");
            std::fclose(output);
            return;
        }
        setpgid(pid, pid); // as the child does, so that a kill of its group cannot come first
        running_.push_back({pid, name, output, Clock::now(), false});
    }

    // A test whose process could not be started, for the reason `what` and errno's.
    void fail_unstarted(const std::string &name, const char *what)
    {
        std::printf("[  FAILED  ] %s: %s: %s\n", name.c_str(), what, std::strerror(errno));
        failed_.push_back(name);
        ++finished_;
    }

    // Waits for a child to end, a stop signal, or the earliest timeout; returns the signal.
    int await_next_event()
    {
        auto deadline = Clock::time_point::max();
        for (const Child &child : running_)
            deadline = std::min(deadline, child.started + kTestTimeout);
        const auto wait = std::max(deadline - Clock::now(), Clock::duration(std::chrono::milliseconds(1)));
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(wait);
        const timespec timeout{static_cast<time_t>(whole.count()),
                               static_cast<long>(std::chrono::nanoseconds(wait - whole).count())};
        return sigtimedwait(&awaited_, nullptr, &timeout);
    }

    void reap()
    {
        int status = 0;
        for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
            const auto child = std::find_if(running_.begin(), running_.end(), [&](const Child &c) { return c.pid == pid; });
            if (child == running_.end())
                continue;
            report(*child, status);
            std::fclose(child->output);
            running_.erase(child);
        }
    }

    void report(const Child &child, int status)
    {
        ++finished_;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - child.started).count();
        const char *name = child.name.c_str();
        const int verdict = !child.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (verdict == kPassedExit) {
            if (!GTEST_FLAG_GET(brief))
                std::printf("[       OK ] %s (%lld ms)\n", name, static_cast<long long>(ms));
            return;
        }
        copy_to_stdout(child.output);
        if (verdict == kSkippedExit) {
            std::printf("[  SKIPPED ] %s\n", name);
            ++skipped_;
            return;
        }
        if (child.timed_out)
            std::printf("[  FAILED  ] %s: still running after %lld s, killed\n", name,
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kTestTimeout).count()));
        else
            std::printf("[  FAILED  ] %s: its process ended with %s (%lld ms)\n", name, describe(status).c_str(),
                        static_cast<long long>(ms));
        failed_.push_back(child.name);
    }

    void kill_overdue()
    {
        const auto now = Clock::now();
        for (Child &child : running_) {
            if (!child.timed_out && now - child.started >= kTestTimeout) {
                kill(-child.pid, SIGKILL);
                child.timed_out = true;
            }
        }
    }

    void stop_all()
    {
        for (const Child &child : running_)
            kill(-child.pid, SIGKILL);
        for (const Child &child : running_) {
            waitpid(child.pid, nullptr, 0);
            std::fclose(child.output);
        }
        running_.clear();
    }

    std::deque<std::string> pending_;
    std::vector<Child> running_;
    std::vector<std::string> failed_;
    size_t finished_ = 0;
    size_t skipped_ = 0;
    unsigned jobs_;
    sigset_t awaited_{};
    sigset_t original_mask_{};
};

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    Options options;
    bool help = false;
    if (!parse_options(argc, argv, options, help))
        return 2;
    if (help) {
        std::printf("\nThis program also takes:\n  --jobs=N\n      Run up to N tests at once, each in a process "
                    "of its own (default: one per core).\n");
        return 0;
    }
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    const std::vector<std::string> names = selected_tests();
    if (names.size() == 1) {
        GTEST_FLAG_SET(filter, names.front());
        return RUN_ALL_TESTS();
    }
    // A leak check reads all of the program's data and sets up tables of its own. Made once
    // here, the children share what it touched instead of each faulting it in again: a
    // tenth of the unit tests' time under the sanitizers. Nothing leaks before any test.
    leak_watch::check_once();
    // The image tests' core model, loaded and built once for all of them as the program is.
    // Where it cannot be loaded, each image test fails saying why.
    try {
        vboard::iss::prepare_core_model();
    } catch (const std::runtime_error &) {
    }
    return Runner(names, options.jobs).run();
}
