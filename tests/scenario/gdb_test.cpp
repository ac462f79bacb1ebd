// tqb710-sim --gdb: Debian's gdb-multiarch in batch mode debugs the image as through a
// board's debug probe, and the run's console and report are those of a run without it;
// a bare client checks what a misbehaving peer gets.
#include "cli_run.h"
#include "debugged_cli.h"
#include "firmware_image.h"
#include "gdb/rsp_framing.h"
#include "rsp_client.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace gdb_test {

using vboard::gdb::frame_packet;

// Requests the LEDs test alone, which passes with nobody at the bench, so the reference run can be
// expected to exit with 0.
constexpr const char *kLedBatch = "--run 0x40";

// The report of a run without its wall time, which is all that may differ.
nlohmann::json report_without_wall_time(const std::string &path)
{
    // With exceptions turned off, a missing or malformed file gives a discarded value, which the
    // is_object check keeps away from the erasing below.
    std::ifstream file(path);
    nlohmann::json report = nlohmann::json::parse(file, nullptr, false);
    if (report.is_object()) {
        report.erase("wall_s");
        for (auto &batch : report["batches"]) {
            for (auto &test : batch["tests"])
                test.erase("wall_s");
        }
    }
    // The file is removed once parsed, so a report can be read only once per run.
    std::filesystem::remove(path);
    return report;
}

// The same batch without a debugger, as the reference.
nlohmann::json undebugged_report(const std::string &batches = kLedBatch)
{
    const std::string json = temp_path("plain.json");
    const CliResult r = run_cli("--quiet --image " + firmware_image_path() + " " + batches + " --json " + json);
    // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(r.status, 0) << r.out;
    return report_without_wall_time(json);
}

// The connection is made before the caller's commands run, and the image is named last to give gdb
// its symbols. -nx keeps a user's init files out, and timeout turns a hung session into a failed
// check after 300 seconds.
CliResult run_gdb(uint16_t port, const std::string &commands)
{
    return run_command("timeout 300 gdb-multiarch -batch -nx -ex 'set pagination off' -ex 'target remote 127.0.0.1:" +
                       std::to_string(port) + "' " + commands + " " + firmware_image_path());
}

// Has to stand in the test body itself, since both the skip and the failed assertion work by
// returning from the enclosing function. A missing image skips the test, a missing gdb fails it.
#define SKIP_UNLESS_GDB_READY()                                                                           \
    do {                                                                                                  \
        SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();                                                               \
        ASSERT_EQ(run_command("gdb-multiarch --version").status, 0)                                       \
            << "gdb-multiarch is missing: scripts/bootstrap installs it";                                 \
    } while (0)

TEST(GdbServer, BatchSessionBreaksReadsStepsAndFinishesTheRunAsWithoutIt)
{
    SKIP_UNLESS_GDB_READY();
    const std::string json = temp_path("debugged.json");
    DebuggedCli sim("--image " + firmware_image_path() + " " + kLedBatch + " --json " + json);
    // The streamed text is evaluated only when the assertion fails, so wait() does not block here
    // in a good run.
    ASSERT_NE(sim.port(), 0) << sim.wait().out;

    // The commands run in order from the reset state. Tests[7] is the table's LEDs entry, although
    // its request mask 0x40 is bit 6. The delete matters: without it the last continue would stop
    // at the next LED write instead of running to the end.
    const CliResult gdb = run_gdb(sim.port(), "-ex 'info registers pc cpsr' -ex 'break LedWriteShow' -ex continue "
                                              "-ex 'info registers x1' -ex 'print value' -ex 'print Tests[7].name' "
                                              "-ex 'x/2wx 0xBBF00000' -ex stepi -ex next -ex delete -ex continue");
    // Waits only after gdb has finished, because the simulator needs the session's last continue
    // to get to its end.
    const CliResult run = sim.wait();

    // Reset at EL3 with the PC at the image's entry.
    EXPECT_NE(gdb.out.find("pc             0xbbf00000          0xbbf00000 <_vector_table>"), std::string::npos)
        << gdb.out;
    EXPECT_NE(gdb.out.find("[ SP EL=3 F I A D Z ]"), std::string::npos) << gdb.out;
    // The first LED pattern is 1: argument, register and a global of the executive.
    EXPECT_NE(gdb.out.find("Breakpoint 1, LedWriteShow (LedPort=0x"), std::string::npos) << gdb.out;
    // The AArch64 calling convention passes the second argument in x1, so at the function's entry
    // the raw register and the named variable must agree.
    EXPECT_NE(gdb.out.find("x1             0x1                 1"), std::string::npos) << gdb.out;
    EXPECT_NE(gdb.out.find("$1 = 1\n"), std::string::npos) << gdb.out;
    EXPECT_NE(gdb.out.find("\"LEDs\""), std::string::npos) << gdb.out;
    // OCM holds the image: its first word branches to the boot code.
    EXPECT_NE(gdb.out.find("0xbbf00000 <_vector_table>:\t0x"), std::string::npos) << gdb.out;
    // `next` over the LED write reaches the delay.
    EXPECT_NE(gdb.out.find("usleep(LED_DELAY);"), std::string::npos) << gdb.out;
    EXPECT_NE(gdb.out.find("[Inferior 1 (Remote target) exited normally]"), std::string::npos) << gdb.out;

    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\n\rLEDs Test COMPLETED!!\r\n"), std::string::npos) << run.out;
    // Virtual time stood still while the core did: the same console, times and results.
    EXPECT_EQ(report_without_wall_time(json), undebugged_report());
}

TEST(GdbServer, InterruptStopsTheCoreWhereverItIsAndTheRunGoesOnUnchanged)
{
    SKIP_UNLESS_GDB_READY();
    const std::string json = temp_path("interrupted.json");
    // Batches enough for the run to outlast the way of the interrupt byte many times over.
    const std::string batches = "--run 0x40 --run 0x40 --run 0x40 --run 0x40";
    DebuggedCli sim("--quiet --image " + firmware_image_path() + " " + batches + " --json " + json);
    ASSERT_NE(sim.port(), 0) << sim.wait().out;
    {
        // The inner block closes the connection before the wait for the simulator below.
        RspClient client(sim.port());
        ASSERT_TRUE(client.connected());
        EXPECT_EQ(client.request("?"), "S05");
        // Sent raw because a continue has no reply until the core stops again; request() would
        // wait for one here.
        client.send_raw(frame_packet("c"));
        // The interrupt is a bare byte outside any packet, so it goes out without framing or
        // checksum.
        client.send_raw("\x03");
        // Signal 2 is SIGINT, which tells this stop from the initial S05, a SIGTRAP.
        EXPECT_EQ(client.reply(), "S02");
        const auto registers = client.request("g");
        ASSERT_TRUE(registers);
        ::usleep(200'000);
        EXPECT_EQ(client.request("g"), registers) << "the core moved while stopped";
        // W00 reports an exit with status 0: the interrupted run went through all four batches.
        EXPECT_EQ(client.request("c"), "W00");
    }
    const CliResult run = sim.wait();
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(report_without_wall_time(json), undebugged_report(batches));
}

TEST(GdbServer, CoreThatStopsForGoodCanBeLookedAtBeforeTheProgramEnds)
{
    SKIP_UNLESS_GDB_READY();
    // The DRAM test's first access to the window's second MiB is a data abort.
    const std::string scenario = write_temp_file(
        "abort.json", R"({"ddr": {"faults": [{"kind": "no_response", "from": "0x800100000", "to": "0x8001FFFFC"}]}})");
    DebuggedCli sim("--quiet --image " + firmware_image_path() + " --run 0x8 " + scenario);
    ASSERT_NE(sim.port(), 0) << sim.wait().out;

    // No breakpoint is set, so the first continue ends at the abort. The core can then be
    // inspected, and only the second continue ends the program.
    const CliResult gdb = run_gdb(sim.port(), "-ex continue -ex 'info registers pc' -ex 'print/x $x0' -ex continue");
    const CliResult run = sim.wait();
    std::filesystem::remove(scenario);

    const size_t reason = gdb.out.find("tqb710-sim: data abort");
    const size_t halted = gdb.out.find("Program received signal SIGABRT");
    // The leading newline ties the match to the start of a line, where gdb prints the register.
    const size_t looked = gdb.out.find("\npc             0x");
    const size_t ended = gdb.out.find("Program terminated with signal SIGABRT");
    // npos is the largest size_t, so with the first text present, a missing one in the middle
    // fails the comparison that follows it. The last has no follower and gets its own check below.
    ASSERT_NE(reason, std::string::npos) << gdb.out;
    EXPECT_LT(reason, halted) << gdb.out;
    EXPECT_LT(halted, looked) << gdb.out;
    EXPECT_LT(looked, ended) << gdb.out;
    EXPECT_NE(ended, std::string::npos) << gdb.out;
    // An abort gives exit status 3 with a debugger attached as well.
    EXPECT_EQ(run.status, 3) << run.out;
}

TEST(GdbServer, RefusesASecondClientAndDisturbsNoDeviceForABadPeer)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    DebuggedCli sim("--quiet --image " + firmware_image_path() + " " + kLedBatch);
    ASSERT_NE(sim.port(), 0) << sim.wait().out;
    {
        RspClient client(sim.port());
        ASSERT_TRUE(client.connected());
        EXPECT_EQ(client.request("?"), "S05");

        RspClient second(sim.port());
        // Either way of turning the client away will do: a refused connection, or one that is
        // accepted and then closed within five seconds.
        EXPECT_TRUE(!second.connected() || second.closed_by_server(5'000)) << "a second client was let in";

        struct BadInput {
            std::string wire;
            std::string answer; // "-" for a negative acknowledgement, else the reply packet
        };
        // The bytes of "m zz" add up to 0x81 modulo 256, so the 00 is wrong. The oversized
        // packet's checksum is wrong too, yet it is answered with E02: its size decides. The
        // length 100000 is hexadecimal, 1 MiB, which would take over two million hex digits to
        // send.
        const BadInput bad[] = {
            {"$m zz#" + std::string("00"), "-"},                                  // wrong checksum
            {frame_packet("mzz,4"), "E01"},                                       // malformed
            {frame_packet("mbbf00000,100000"), "E01"},                            // more than a reply can carry
            {"$" + std::string(5000, 'm') + "#00", "E02"},                        // oversized
            {frame_packet("mf1110054,4"), "E0E"},                                 // a device register
            {frame_packet("Mf1110054,4:ff010000"), "E0E"},                        // a device register
            {frame_packet("Z0,f1110054,4"), "E0E"},                               // not code
        };
        for (const BadInput &b : bad) {
            client.send_raw(b.wire);
            if (b.answer == "-") {
                // A negative acknowledgement is a single byte and not a packet, so reply() is not
                // the way to read it.
                EXPECT_EQ(client.next_byte(), '-') << b.wire;
            } else {
                EXPECT_EQ(client.reply(), b.answer) << b.wire.substr(0, 40);
            }
        }
        // Still serving: the image's first word.
        EXPECT_EQ(client.request("mbbf00000,4").value_or("").size(), 8U);
        // A kill request has no reply, so running into the two-second limit without one is the
        // expected result.
        EXPECT_EQ(client.request("k", 2'000), std::nullopt);
    }
    const CliResult run = sim.wait();
    // A killed run counts as stopped and not as failed tests, hence 3 and not 1.
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_NE(run.out.find("killed by the debugger"), std::string::npos) << run.out;
}

// The complaint is the text that follows the "tqb710-sim: " prefix. It starts with the option and
// its value, so the user sees which one was refused.
struct BadGdbOption {
    std::string args;
    std::string complaint;
};

void PrintTo(const BadGdbOption &b, std::ostream *os) { *os << b.args; }

class GdbOptionRefused : public testing::TestWithParam<BadGdbOption> {};

// Needs no built firmware: the option is refused before a run starts, and image.elf is only a name
// on the command line.
TEST_P(GdbOptionRefused, WithExitTwoNamingIt)
{
    const CliResult r = run_cli(GetParam().args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("tqb710-sim: " + GetParam().complaint), std::string::npos) << r.out;
}

// 1234 is a valid port and fails only for want of --image. 65536 is the first number above the
// range, and "port" is no number at all.
INSTANTIATE_TEST_SUITE_P(
    Cli, GdbOptionRefused,
    testing::Values(BadGdbOption{"--gdb 1234", "--gdb 1234: debugs the image's core; needs --image"},
                    BadGdbOption{"--gdb 65536 --image image.elf", "--gdb 65536: not a whole number from 0 to 65535"},
                    BadGdbOption{"--gdb port --image image.elf", "--gdb port: not a whole number from 0 to 65535"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

TEST(GdbServer, APortInUseIsAUsageErrorAndCostsNoRun)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    DebuggedCli first("--quiet --image " + firmware_image_path() + " " + kLedBatch);
    ASSERT_NE(first.port(), 0) << first.wait().out;
    const std::string port = std::to_string(first.port());
    // The first simulator is still waiting for a debugger and holds its port, so the second cannot
    // listen there.
    const CliResult second = run_cli("--image " + firmware_image_path() + " --gdb " + port);
    EXPECT_EQ(second.status, 2) << second.out;
    EXPECT_NE(second.out.find("tqb710-sim: --gdb " + port + ": cannot listen on 127.0.0.1:" + port), std::string::npos)
        << second.out;
    // The summary belongs to a finished run, so its absence shows that no run took place.
    EXPECT_EQ(second.out.find("summary"), std::string::npos) << second.out;
}

} // namespace gdb_test
