// tqb710-sim --judge: a real board's console judged by the same rules as a virtual run. A
// virtual run's console, judged back, gives its verdicts and causes, however a capture has
// dressed it up (carriage returns, a boot loader's lines, noise) and whether it comes from a
// file or a serial line at 115200 baud; --against names the first line that differs.
#include "catalogue_names.h"
#include "cli_run.h"
#include "judge/console_judge.h"
#include "judge/line_stamps.h"
#include "report/test_outcomes.h"
#include "scenario/scenario_file.h"
#include "scenario_run.h"
#include "spawned_sim.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace judge_test {

using namespace std::chrono_literals;

// Each test that ran, in order, as "Name: outcome: cause".
std::vector<std::string> verdicts(const vboard::RunReport &report)
{
    std::vector<std::string> out;
    for (const vboard::BatchRecord &b : report.batches) {
        for (const vboard::TestOutcome &t : vboard::test_outcomes(report, b)) {
            if (t.kind != vboard::TestOutcome::Kind::NotRun)
                out.push_back(t.name + ": " + vboard::outcome_word(t.kind) + ": " + t.cause_text());
        }
    }
    return out;
}

// The failure bits of every result register written.
uint32_t failure_bits(const vboard::RunReport &report)
{
    uint32_t bits = 0;
    for (const vboard::BatchRecord &b : report.batches)
        bits |= b.result.value_or(0) & 0x7FFFFFFFU;
    return bits;
}

// The same from a --json report.
std::vector<std::string> verdicts(const nlohmann::json &report)
{
    std::vector<std::string> out;
    for (const auto &b : report.at("batches")) {
        for (const auto &t : b.at("tests")) {
            std::string cause;
            for (const auto &line : t.at("cause"))
                cause += (cause.empty() ? "" : "; ") + line.get<std::string>();
            out.push_back(t.at("name").get<std::string>() + ": " + t.at("outcome").get<std::string>() + ": " + cause);
        }
    }
    return out;
}

nlohmann::json read_json(const std::string &path)
{
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

class JudgedCatalogue : public ::testing::TestWithParam<std::string> {};

// Every catalogue scenario: its console, judged, gives the verdicts and causes of its
// virtual run, and a derived result register with the same failure bits. A test the core
// stopped in is unfinished in both; its cause differs (the stop is not on the console).
TEST_P(JudgedCatalogue, GivesTheVerdictsAndCausesOfItsVirtualRun)
{
    const vboard::RunReport run = run_scenario(vboard::load_scenario_file(
        std::string(TQB710_CATALOGUE_DIR) + "/" + GetParam() + ".json"));
    const std::vector<vboard::RunReport> judged = vboard::judge_console({GetParam(), run.console, {}}, vboard::LineStamps());
    ASSERT_EQ(judged.size(), 1U);
    std::vector<std::string> want = verdicts(run);
    std::vector<std::string> got = verdicts(judged[0]);
    if (run.stopped && !want.empty() && want.back().find(": unfinished: ") != std::string::npos) {
        want.back().erase(want.back().find(": unfinished: ") + 13);
        ASSERT_FALSE(got.empty());
        got.back().erase(std::min(got.back().size(), got.back().find(": unfinished: ") + 13));
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(failure_bits(judged[0]), failure_bits(run));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, JudgedCatalogue, ::testing::ValuesIn(catalogue_scenarios()), catalogue_test_name);

// A short console with a pass and two failures, from one virtual run.
const vboard::RunReport &sample_run()
{
    static const vboard::RunReport run =
        run_scenario(vboard::load_scenario_file(std::string(TQB710_CATALOGUE_DIR) + "/operator-absent.json"));
    return run;
}

std::string with_crlf(const std::string &console) { return std::regex_replace(console, std::regex("\n"), "\r\n"); }

struct LogShape {
    const char *name;
    std::string (*dress)(const std::string &console);
    size_t board_runs;
};

std::ostream &operator<<(std::ostream &out, const LogShape &shape) { return out << shape.name; }

const LogShape kShapes[] = {
    {"as_sent", [](const std::string &c) { return c; }, 1},
    {"crlf_after_a_boot_loader",
     [](const std::string &c) {
         return with_crlf("U-Boot SPL 2024.01 (Mar 15 2024)\nTrying to boot from SPI\n** Board Test ... **\n" + c);
     },
     1},
    {"noise_bytes",
     [](const std::string &c) {
         std::string noisy = std::string("\x00\xFF\xFE", 3) + c;
         for (size_t at = noisy.size() / 3; at < noisy.size(); at += noisy.size() / 3)
             noisy.insert(at, std::string("\x00\x1B\xFF", 3));
         return noisy;
     },
     1},
    {"two_runs_the_second_cut_short",
     [](const std::string &c) { return c + "\r\nresetting\r\n" + c.substr(0, c.find("Button press timeout") + 10); },
     2},
};

class JudgedLog : public ::testing::TestWithParam<LogShape> {};

// The log through the CLI, as a board engineer judges it: each board run's JSON gives the
// virtual run's verdicts and causes; a run cut short leaves its last test unfinished.
TEST_P(JudgedLog, GivesTheVerdictsOfTheRun)
{
    const std::string log = write_temp_file(std::string(GetParam().name) + ".log", GetParam().dress(sample_run().console));
    const std::string json = temp_path(std::string(GetParam().name) + "-judged.json");
    const CliResult r = run_cli("--judge " + log + " --json " + json);
    EXPECT_EQ(r.status, GetParam().board_runs == 1 ? 1 : 3) << r.out;
    EXPECT_NE(r.out.find("result register 0x80000180 (derived from the verdicts)"), std::string::npos) << r.out;
    EXPECT_EQ(verdicts(read_json(json)), verdicts(sample_run()));
    EXPECT_EQ(read_json(json).at("judged").at("result_register"), "derived from the verdicts");
    if (GetParam().board_runs == 2) {
        const std::string second = std::regex_replace(json, std::regex("\\.json$"), "-2.json");
        const std::vector<std::string> v = verdicts(read_json(second));
        EXPECT_EQ(v.back(), "Buttons: unfinished: console ended: the Buttons test had printed no result line");
        std::filesystem::remove(second);
    }
    std::filesystem::remove(log);
    std::filesystem::remove(json);
}

INSTANTIATE_TEST_SUITE_P(Logs, JudgedLog, ::testing::ValuesIn(kShapes),
                         [](const auto &row) { return std::string(row.param.name); });

// A stamp as a capture program writes it for a line at `t` seconds from the capture's start;
// `printed` gives a format with minutes and seconds the two, one with only seconds `t`.
struct StampForm {
    const char *name;
    std::string (*stamp)(double t);
    const char *line_prefix; // --line-prefix for a form of one's own, or none
    bool banner_unstamped;   // the capture started stamping after the board's banner
};

std::ostream &operator<<(std::ostream &out, const StampForm &form) { return out << form.name; }

std::string printed(const char *format, double t)
{
    char text[64];
    if (std::string(format).find("%02d") != std::string::npos)
        std::snprintf(text, sizeof text, format, static_cast<int>(t) / 60, std::fmod(t, 60));
    else
        std::snprintf(text, sizeof text, format, t);
    return text;
}

const StampForm kStampForms[] = {
    {"terminal_program", [](double t) { return printed("[12:%02d:%06.3f] ", t); }, nullptr, false},
    {"ts_default", [](double t) { return printed("Dec 18 12:%02d:%02.0f ", std::floor(t)); }, nullptr, false},
    {"grabserial", [](double t) { return printed("[%12.6f 0.250000] ", t); }, nullptr, false},
    {"milliseconds", [](double t) { return printed("[%9.3f] ", t); }, nullptr, false},
    {"kernel_log", [](double t) { return printed("[%12.6f] ", t); }, nullptr, true},
    {"iso_utc", [](double t) { return printed("2026-12-18T12:%02d:%06.3fZ ", t); }, nullptr, false},
    {"iso_local", [](double t) { return printed("2026-12-18 12:%02d:%06.3f ", t); }, nullptr, true},
    {"own_form", [](double t) { return printed("<rack7 t=%.4f> ", t); }, "<rack7 t=([0-9.]+)> ", false},
};

// Each line of `console` stamped at a quarter second after the one before it; the lines
// up to the board's banner left unstamped when `banner_unstamped`.
std::string stamped(const std::string &console, const StampForm &form)
{
    std::string out;
    size_t at = 0;
    const size_t banner_end = console.find('\n', console.find("Board Test"));
    for (double t = 0; at < console.size(); t += 0.25) {
        const size_t end = std::min(console.find('\n', at), console.size() - 1) + 1;
        out += (form.banner_unstamped && at <= banner_end ? "" : form.stamp(t)) + console.substr(at, end - at);
        at = end;
    }
    return out;
}

class JudgedStampedLog : public ::testing::TestWithParam<StampForm> {};

// A capture that stamps each line in a known form (or one --line-prefix gives) is judged
// to the virtual run's verdicts, causes and result bits, its tests timed by the stamps.
TEST_P(JudgedStampedLog, GivesTheVerdictsOfTheRunTimedByTheStamps)
{
    const vboard::LineStamps stamps =
        GetParam().line_prefix ? vboard::LineStamps(GetParam().line_prefix) : vboard::LineStamps();
    const std::vector<vboard::RunReport> judged =
        vboard::judge_console({GetParam().name, stamped(sample_run().console, GetParam()), {}}, stamps);
    ASSERT_EQ(judged.size(), 1U);
    EXPECT_EQ(verdicts(judged[0]), verdicts(sample_run()));
    EXPECT_EQ(failure_bits(judged[0]), failure_bits(sample_run()));
    EXPECT_TRUE(sample_run().console.ends_with(judged[0].console)) << judged[0].console; // every stamp taken off
    EXPECT_EQ(judged[0].judged->times, vboard::JudgedFrom::Times::CaptureStamps);
    const std::vector<vboard::TestRecord> &tests = judged[0].batches.at(0).tests;
    ASSERT_EQ(tests.size(), 3U);
    EXPECT_GT(tests[1].start_s, tests[0].start_s);
    EXPECT_GT(tests[1].virtual_s, 1.0); // the Buttons test's lines span seconds of stamps
}

INSTANTIATE_TEST_SUITE_P(Stamps, JudgedStampedLog, ::testing::ValuesIn(kStampForms),
                         [](const auto &row) { return std::string(row.param.name); });

// A --line-prefix that is not a regular expression is a usage error naming it.
TEST(JudgedStampedLog, RefusesALinePrefixThatIsNoRegularExpression)
{
    const CliResult r = run_cli("--judge /dev/null --line-prefix '[0-9'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--line-prefix [0-9: not a regular expression"), std::string::npos) << r.out;
}

// A serial line: the console fed into a pseudo-terminal at 115200 baud, judged live from
// its other side, gives what the file gives, with the bytes' arrival times.
TEST(JudgedSerialLine, GivesWhatTheFileGivesWithArrivalTimes)
{
    int master = -1;
    int slave = -1;
    char path[128];
    ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
    // Only this side holds the line: its close is the hang-up the judge reads to.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    const std::string json = temp_path("serial-judged.json");
    Spawned sim = spawn_sim({"--quiet", "--judge", path, "--baud", "115200", "--json", json}, false);
    std::string out;
    ASSERT_TRUE(read_until(sim.out, out, "judging the console on", 10s)) << out;
    close(slave);
    const std::string &console = sample_run().console;
    constexpr size_t kChunk = 64; // 64 bytes at 115200 baud, 8N1: 5.6 ms
    for (size_t at = 0; at < console.size(); at += kChunk) {
        const std::string chunk = console.substr(at, kChunk);
        ASSERT_EQ(write(master, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        std::this_thread::sleep_for(std::chrono::microseconds(chunk.size() * 10 * 1'000'000 / 115200));
    }
    tcdrain(master);
    std::this_thread::sleep_for(100ms); // the last bytes read before the line hangs up
    close(master);
    read_until(sim.out, out, "", 10s);
    EXPECT_EQ(wait_for_exit(sim.pid, 10s), 1) << out;
    const nlohmann::json report = read_json(json);
    EXPECT_EQ(verdicts(report), verdicts(sample_run()));
    EXPECT_EQ(report.at("judged").at("times"), "arrival");
    const auto &starts = report.at("console_line_start_s");
    EXPECT_GT(starts.back().get<double>(), starts.front().get<double>());
    std::filesystem::remove(json);
}

// With arrival times, a line's time is its first byte other than a carriage return's, as
// in every report of a virtual run: the firmware opens lines with one long before their text.
TEST(JudgedArrivalTimes, ALineTakesTheTimeOfItsFirstByteOtherThanACarriageReturn)
{
    vboard::CapturedConsole captured{"made up", sample_run().console, {}};
    for (size_t i = 0; i < captured.bytes.size(); ++i)
        captured.arrival_s.push_back(static_cast<double>(i)); // a byte a second
    const std::vector<vboard::RunReport> runs = vboard::judge_console(captured, vboard::LineStamps());
    ASSERT_EQ(runs.size(), 1U);
    const std::string &console = runs[0].console;
    ASSERT_NE(console.find("\n\r"), std::string::npos) << "some line opens with a carriage return";
    std::vector<double> text_starts; // each line's first byte other than \r, in seconds from the run's first
    for (size_t begin = 0; begin < console.size();) {
        text_starts.push_back(static_cast<double>(console.find_first_not_of('\r', begin)));
        const size_t feed = console.find('\n', begin);
        begin = feed == std::string::npos ? console.size() : feed + 1;
    }
    EXPECT_EQ(runs[0].console_line_start_s, text_starts);
}

// A board run that printed its banner and no test tested nothing: it fails as a virtual run
// that tested nothing does, and its JUnit holds no test it never showed.
TEST(JudgedLogWithoutTests, IsNothingTested)
{
    const std::string console = sample_run().console;
    const std::string log = write_temp_file("banner-only.log", console.substr(0, console.rfind('\n', console.find("LEDs Test")) + 1));
    const std::string junit = temp_path("banner-only.xml");
    const CliResult r = run_cli("--judge " + log + " --junit " + junit);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("tests: 0 passed, 0 failed\nnothing tested: "), std::string::npos) << r.out;
    std::ifstream in(junit);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(xml.find("<testsuites name=\"tqb710-sim\" tests=\"0\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<testcase"), std::string::npos) << xml;
    std::filesystem::remove(log);
    std::filesystem::remove(junit);
}

struct AgainstCase {
    const char *name;
    std::string (*change)(const std::string &console);
    bool differs;
    int status; // 1 for the two failed tests, 3 for a console that ends inside a test
    const char *says;
};

std::ostream &operator<<(std::ostream &out, const AgainstCase &c) { return out << c.name; }

const AgainstCase kAgainst[] = {
    {"the_same_console_captured_with_crlf", [](const std::string &c) { return "boot loader\n" + with_crlf(c); }, false,
     1, "the console matches "},
    {"a_changed_line",
     [](const std::string &c) { return std::regex_replace(c, std::regex("Button read timeout"), "Button read late"); },
     true, 1, "  approved: Button read timeout\\n\n  board:    Button read late\\n\n"},
    {"a_console_cut_short", [](const std::string &c) { return c.substr(0, c.find("Button press timeout")); }, true, 3,
     "  board:    (nothing: the board's console has ended)\n"},
};

class JudgedAgainst : public ::testing::TestWithParam<AgainstCase> {};

// --against holds the console against the scenario's approved transcript: a match says so,
// a difference names its first line, approved and board side by side, and exits 1.
TEST_P(JudgedAgainst, NamesTheFirstDifference)
{
    const std::string log = write_temp_file(std::string(GetParam().name) + ".log", GetParam().change(sample_run().console));
    const CliResult r =
        run_cli("--quiet --judge " + log + " --against " + std::string(TQB710_CATALOGUE_DIR) + "/operator-absent.json");
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("differs") != std::string::npos, GetParam().differs) << r.out;
    std::filesystem::remove(log);
}

INSTANTIATE_TEST_SUITE_P(Against, JudgedAgainst, ::testing::ValuesIn(kAgainst),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace judge_test
