// tqb710-sim --console-pty as a board engineer uses it: the printed path opened by picocom,
// in a tmux window of its own, which shows the console as a board's USB-UART would.
#include "cli_run.h"
#include "spawned_sim.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace console_pty_test {

using namespace std::chrono_literals;

// Starts the simulator as a child process, takes the terminal path from its output and has picocom
// open that path inside a detached tmux session. The run waits for that opening, so picocom sees
// the console from its start. The screen is then polled until the last expected line shows up or
// 20 s pass.
TEST(ConsolePty, PicocomInTmuxShowsTheConsole)
{
    if (run_command("command -v picocom && command -v tmux").status != 0)
        GTEST_SKIP() << "picocom or tmux is not installed (scripts/bootstrap installs them)";
    Spawned sim = spawn_sim({"--quiet", "--console-pty", "--run", "0x41"}, false);
    std::string out;
    ASSERT_TRUE(read_until(sim.out, out, "; the run starts once a program opens it\n", 10s)) << out;
    std::smatch path;
    ASSERT_TRUE(std::regex_search(out, path, std::regex("console on (/dev/pts/[0-9]+);"))) << out;

    // A server socket named after the process id keeps this session apart from other tmux servers,
    // so kill-server below ends nothing else.
    const std::string tmux = "tmux -L console-pty-" + std::to_string(getpid());
    ASSERT_EQ(run_command(tmux + " new-session -d -x 100 -y 50 'picocom -q -b 115200 " + path[1].str() + "'").status, 0);
    std::string screen;
    // The capture reaches 100 lines into the scrollback, since the banner may have left the
    // 50-line window by the time the last test completes.
    for (auto end = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < end && screen.find("LEDs Test COMPLETED!!") == std::string::npos;
         std::this_thread::sleep_for(100ms))
        screen = run_command(tmux + " capture-pane -p -S -100").out;
    run_command(tmux + " kill-server");
    EXPECT_NE(screen.find("**              TQB710 - Board Test            **"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Clocks Test PASSED!!"), std::string::npos) << screen;
    EXPECT_NE(screen.find("LEDs Test COMPLETED!!"), std::string::npos) << screen;
    read_until(sim.out, out, "", 10s);
    EXPECT_EQ(wait_for_exit(sim.pid, 10s), 0) << out;
}

} // namespace console_pty_test
