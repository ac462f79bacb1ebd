// tqb710-sim as a CI job and a terminal see its process: a run dies with its caller, an
// interrupted run still writes whole reports and says so, and a long run on a terminal
// shows a progress line that is gone before the summary.
#include "firmware_image.h"
#include "spawned_sim.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cli_lifecycle_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace spawned_sim;

// A run that takes minutes of wall time: nobody presses a button, and each read of the
// counter moves time by one count, so the 60 s button wait is billions of reads.
const std::string kEndlessRun = R"({"operator": {"mode": "absent"}, "step_counts": 1, "stall_s": 0, "batches": ["0x80"]})";

// The one child process of `pid` (the run it forked), once it has one.
pid_t child_of(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
        pid_t child = 0;
        if (std::ifstream(path) >> child)
            return child;
    }
    return -1;
}

bool port_open(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return open;
}

struct Caller {
    const char *name;
    bool debugged; // the run waits for GDB before its first instruction
};

class KilledCaller : public testing::TestWithParam<Caller> {};

TEST_P(KilledCaller, TakesItsRunAlongWithinASecond)
{
    std::vector<std::string> args;
    if (GetParam().debugged) {
        SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
        args = {"--image", firmware_image_path(), "--gdb", "0"};
    } else {
        args = {"--quiet", write_temp_file("endless.json", kEndlessRun)};
    }
    // Orphans come to this process, which can then see when the run ends.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Spawned sim = spawn_sim(args, false);
    const pid_t run = child_of(sim.pid);
    ASSERT_GT(run, 0);
    std::string out;
    int port = 0;
    if (GetParam().debugged) {
        ASSERT_TRUE(read_until(sim.out, out, "\n", 10s)) << out;
        port = std::stoi(out.substr(out.rfind(':') + 1));
        ASSERT_TRUE(port_open(port));
    }

    kill(sim.pid, SIGKILL); // as a harness's time-out kills by pid
    EXPECT_EQ(wait_for_exit(sim.pid, 5s), 128 + SIGKILL);
    EXPECT_NE(wait_for_exit(run, 1s), -1) << "the run outlived its caller";
    if (GetParam().debugged) {
        EXPECT_FALSE(port_open(port)) << "the debugger's port outlived the run";
    }
    close(sim.out);
}

INSTANTIATE_TEST_SUITE_P(Cli, KilledCaller, testing::Values(Caller{"busy", false}, Caller{"waiting_for_gdb", true}),
                         [](const auto &param) { return std::string(param.param.name); });

struct Interrupt {
    const char *name;
    int signal;
    int status;
};

class InterruptedRun : public testing::TestWithParam<Interrupt> {};

TEST_P(InterruptedRun, StopsWritesWholeReportsAndExitsWithTheSignal)
{
    const std::string scenario = write_temp_file("endless.json", kEndlessRun);
    const std::string json = temp_path("interrupted.json");
    const std::string junit = temp_path("interrupted.xml");
    Spawned sim = spawn_sim({"--quiet", "--json", json, "--junit", junit, scenario}, false);
    std::string out;
    read_until(sim.out, out, "", 1500ms); // past the second after which a terminal would see progress
    kill(sim.pid, GetParam().signal);
    read_until(sim.out, out, "", 5s);
    const int status = wait_for_exit(sim.pid, 5s);
    close(sim.out);

    EXPECT_EQ(status, GetParam().status) << out;
    const std::string by = std::string("by ") + GetParam().name + "; the Buttons test had run ";
    EXPECT_NE(out.find("core stopped: interrupted (" + by), std::string::npos) << out;
    EXPECT_NE(out.find("  Buttons      (unfinished)"), std::string::npos) << out;
    EXPECT_EQ(out.find("test running"), std::string::npos) << "no progress line off a terminal:\n" << out;
    const auto report = nlohmann::json::parse(std::ifstream(json));
    EXPECT_EQ(report["stopped"]["reason"], "interrupted");
    EXPECT_EQ(report["stopped"]["where"].get<std::string>().rfind(by, 0), 0U);
    EXPECT_GT(report["batches"][0]["tests"][0]["virtual_s"].get<double>(), 0.0) << "it ran until the signal";
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_file(junit.c_str()));
    EXPECT_STREQ(xml.child("testsuites").attribute("errors").value(), "1");
    std::filesystem::remove(json);
    std::filesystem::remove(junit);
}

INSTANTIATE_TEST_SUITE_P(Cli, InterruptedRun,
                         testing::Values(Interrupt{"SIGINT", SIGINT, 130}, Interrupt{"SIGTERM", SIGTERM, 143}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(Cli, InterruptOfARunHeldForTheDebuggerEndsItAfterTheGraceTime)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const std::string json = temp_path("held.json");
    Spawned sim = spawn_sim({"--image", firmware_image_path(), "--gdb", "0", "--json", json}, false);
    std::string out;
    ASSERT_TRUE(read_until(sim.out, out, "waiting for GDB", 10s)) << out;
    kill(sim.pid, SIGTERM);
    read_until(sim.out, out, "", 6s);
    EXPECT_EQ(wait_for_exit(sim.pid, 5s), 143) << out;
    close(sim.out);
    EXPECT_NE(out.find("core stopped: interrupted (by SIGTERM; the run did not stop within 3 s and was killed"),
              std::string::npos)
        << out;
    // The run's report is lost, but not what was asked of it: every requested test, not run.
    EXPECT_NE(out.find("tests: 0 passed, 0 failed, 9 not run\n"), std::string::npos) << out;
    const nlohmann::json report = nlohmann::json::parse(std::ifstream(json));
    EXPECT_EQ(report["stopped"]["reason"], "interrupted");
    EXPECT_EQ(report["batches"][0]["tests"].size(), 9U);
    EXPECT_EQ(report["batches"][0]["tests"][0]["outcome"], "not run");
    std::filesystem::remove(json);
}

TEST(Cli, LongRunOnATerminalShowsAProgressLineErasedBeforeTheSummary)
{
    Spawned sim = spawn_sim({"--quiet", write_temp_file("endless.json", kEndlessRun)}, true);
    std::string out;
    EXPECT_TRUE(read_until(sim.out, out, "\rtqb710-sim: Buttons test running, ", 10s)) << out;
    kill(sim.pid, SIGINT);
    read_until(sim.out, out, "", 5s);
    EXPECT_EQ(wait_for_exit(sim.pid, 5s), 130) << out;
    close(sim.out);
    const size_t last_drawn = out.rfind("console lines\033[K");
    const size_t erased = out.rfind("\r\033[K");
    const size_t summary = out.find("---- tqb710-sim summary ----");
    ASSERT_NE(summary, std::string::npos) << out;
    EXPECT_LT(last_drawn, erased) << out;
    EXPECT_LT(erased, summary) << out;
}

struct OffTerminal {
    const char *name;
    bool quiet;
};

class ProgressOffATerminal : public testing::TestWithParam<OffTerminal> {};

// A CI log keeps every line: each showing is a line of its own, no carriage return or erase
// code, and no more than one per 10 s; with the console in the same log, only between its
// lines.
TEST_P(ProgressOffATerminal, PrintsPlainLinesBetweenConsoleLines)
{
    std::vector<std::string> args{"--progress", write_temp_file("endless.json", kEndlessRun)};
    if (GetParam().quiet)
        args.push_back("--quiet");
    const auto started = Clock::now();
    Spawned sim = spawn_sim(args, false);
    std::string out;
    EXPECT_TRUE(read_until(sim.out, out, " console lines\n", 10s)) << out;
    kill(sim.pid, SIGINT);
    read_until(sim.out, out, "", 5s);
    EXPECT_EQ(wait_for_exit(sim.pid, 5s), 130) << out;
    close(sim.out);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    EXPECT_EQ(out.find('\033'), std::string::npos) << out;
    if (GetParam().quiet) {
        EXPECT_EQ(out.find('\r'), std::string::npos) << out;
    }
    const std::regex progress("tqb710-sim: Buttons test running, [0-9]+\\.[0-9]{3} s virtual, [0-9]+ console lines");
    size_t shown = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("test running") == std::string::npos)
            continue;
        EXPECT_TRUE(std::regex_match(line, progress)) << "a line of its own:\n" << line;
        ++shown;
    }
    EXPECT_GE(shown, 1U) << out;
    EXPECT_LE(shown, 1 + static_cast<size_t>(seconds / 10)) << out;
}

INSTANTIATE_TEST_SUITE_P(Cli, ProgressOffATerminal,
                         testing::Values(OffTerminal{"summary_only", true}, OffTerminal{"beside_the_console", false}),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace cli_lifecycle_test
