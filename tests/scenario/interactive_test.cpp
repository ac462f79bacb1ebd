// tqb710-sim --interactive as a person meets it, on a terminal of 80x24: the button and DIP
// switch tests played by keystrokes to PASSED, a prompt nobody answers timing out to FAILED,
// and the terminal put back however the run ends, a killed caller included. Paced at a high
// speed so each run takes a fraction of a second; nothing here measures time.
#include "cli_run.h"
#include "spawned_sim.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <termios.h>

namespace interactive_test {

using namespace std::chrono_literals;

constexpr const char *kPanelHead = "-- TQB710 bench -- ";

void type(int terminal, const std::string &keys)
{
    ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Reads on until the panel has been drawn again after what came so far.
bool next_panel(int terminal, std::string &out)
{
    std::string more;
    const bool drawn = read_until(terminal, more, kPanelHead, 20s);
    out += more;
    return drawn;
}

bool line_editing_on(int terminal)
{
    termios t{};
    return tcgetattr(terminal, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

nlohmann::json outcomes(const std::string &json_path)
{
    std::ifstream in(json_path);
    const nlohmann::json report = nlohmann::json::parse(in);
    nlohmann::json tests = nlohmann::json::object();
    for (const auto &t : report.at("batches").at(0).at("tests"))
        tests[t.at("name").get<std::string>()] = t.at("outcome").get<std::string>() + ": " + t.at("cause").dump();
    return tests;
}

TEST(Interactive, ButtonsAndDipSwitchesPlayedByKeysPass)
{
    const std::string json = temp_path("played.json");
    Spawned sim = spawn_sim({"--interactive", "--speed", "20", "--run", "0x180", "--json", json}, true);
    std::string out;
    ASSERT_TRUE(read_until(sim.out, out, "Press buttons SW7 or SW6 (1 of 2)", 20s)) << out;
    type(sim.out, "a");
    ASSERT_TRUE(read_until(sim.out, out, "Press button SW6 (2 of 2)", 20s)) << out;
    type(sim.out, "s");
    ASSERT_TRUE(read_until(sim.out, out, "DIP switches read timeout = 60 secs", 20s)) << out;
    type(sim.out, "1234");
    ASSERT_TRUE(read_until(sim.out, out, "4:ON", 20s)) << out;
    // The firmware polls the switches every 10 ms: a redraw later it has seen them all on.
    ASSERT_TRUE(next_panel(sim.out, out)) << out;
    type(sim.out, "1234");
    read_until(sim.out, out, "", 20s);
    EXPECT_EQ(wait_for_exit(sim.pid, 20s), 0) << out;
    EXPECT_EQ(outcomes(json), (nlohmann::json{{"Buttons", "passed: []"}, {"DIP Switches", "passed: []"}}));
    EXPECT_NE(out.find("tests: 2 passed, 0 failed"), std::string::npos) << out;
    EXPECT_TRUE(line_editing_on(sim.out));
    std::filesystem::remove(json);
}

// Nobody presses: the button prompt times out, the test fails with its cause, and the
// terminal is as it was: line editing and echo on, the scroll region the whole screen.
TEST(Interactive, APromptNobodyAnswersTimesOutToFailed)
{
    const std::string json = temp_path("unanswered.json");
    Spawned sim = spawn_sim({"--interactive", "--speed", "500", "--run", "0x80", "--json", json}, true);
    std::string out;
    read_until(sim.out, out, "", 30s);
    EXPECT_EQ(wait_for_exit(sim.pid, 20s), 1) << out;
    EXPECT_EQ(outcomes(json), (nlohmann::json{{"Buttons", "failed: [\"Button read timeout\"]"}}));
    EXPECT_NE(out.find("\033[1;20r"), std::string::npos) << "the console scrolls above a panel of 4 lines";
    EXPECT_NE(out.rfind("\033[r"), std::string::npos);
    EXPECT_GT(out.rfind("\033[r"), out.rfind(kPanelHead)) << "the panel is gone before the summary";
    EXPECT_TRUE(line_editing_on(sim.out));
    std::filesystem::remove(json);
}

// The caller killed outright (a closed terminal window, kill -9): the run's process puts the
// terminal back before it goes.
TEST(Interactive, AKilledCallerLeavesTheTerminalAsItWas)
{
    Spawned sim = spawn_sim({"--interactive", "--run", "0x80"}, true);
    std::string out;
    ASSERT_TRUE(read_until(sim.out, out, "Press buttons SW7 or SW6", 20s)) << out;
    EXPECT_FALSE(line_editing_on(sim.out));
    kill(sim.pid, SIGKILL);
    EXPECT_EQ(wait_for_exit(sim.pid, 10s), 128 + SIGKILL);
    const size_t before = out.size();
    read_until(sim.out, out, "\033[r", 10s);
    EXPECT_NE(out.find("\033[r", before), std::string::npos) << out.substr(before);
    EXPECT_TRUE(line_editing_on(sim.out));
}

TEST(Interactive, IsRefusedOffATerminal)
{
    const CliResult r = run_cli("--interactive --run 0x80 </dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--interactive: standard input and output must be a terminal"), std::string::npos) << r.out;
}

} // namespace interactive_test
