// tqb710-sim as a board engineer runs it: output, report file and exit status.
#include "cli_run.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace cli_test {

using Result = CliResult;

// The status is the simulator's exit status. The text also holds its error messages, which the
// usage cases below look for in it.
Result sim(const std::string &args) { return run_cli(args); }

TEST(Cli, ShortBatchPrintsTheBannerAndResultLinesAndExitsZero)
{
    const Result r = sim("--name ABC --run 0x1");
    EXPECT_EQ(r.status, 0);
    const std::string stars(56, '*'), dots(56, '.');
    // rfind with position 0 can match only at the very start, so comparing it with 0 means "begins
    // with". It also proves that nothing is printed before the banner. The same idiom is used
    // throughout these tests.
    EXPECT_EQ(r.out.rfind("\r\n" + stars + "\r\n**              ABC - Board Test            **\r\n" + stars +
                              "\n\r\n\r   **          ABC - Clocks Test            **\r\n" + dots + "\n\r\n\r",
                          0),
              0U)
        << r.out;
    EXPECT_NE(r.out.find("\n\rClocks Test PASSED!!\r\n" + dots + "\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("result register 0x80000000"), std::string::npos);
}

TEST(Cli, JsonReportHoldsBatchesConsoleAndTimes)
{
    const std::string path = temp_path("report.json");
    // Each --run adds a batch, in the order given. 0x200 names no test, which is accepted here
    // because the first batch has one; as the only request it would end the run with status 2.
    const Result r = sim("--quiet --run 0x1 --run 0x200 --json " + path);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Testing Clocks"), std::string::npos) << "--quiet streams no console";
    const auto report = nlohmann::json::parse(std::ifstream(path));
    std::filesystem::remove(path);
    ASSERT_EQ(report["batches"].size(), 2U);
    EXPECT_EQ(report["batches"][0]["request"], 1);
    EXPECT_EQ(report["batches"][0]["result"], 0x80000000U);
    EXPECT_EQ(report["batches"][0]["tests"][0]["name"], "Clocks");
    EXPECT_EQ(report["batches"][0]["tests"][0]["result"], "PASSED");
    // Times are checked against lower bounds, not exact values, so small shifts in the simulated
    // timing do not break the test.
    EXPECT_GT(report["batches"][0]["tests"][0]["virtual_s"].get<double>(), 0.0099);
    const double test_wall_s = report["batches"][0]["tests"][0]["wall_s"].get<double>();
    EXPECT_GT(test_wall_s, 0.0);
    EXPECT_LE(test_wall_s, report["wall_s"].get<double>()) << "a test's wall time lies within the run's";
    // A batch without tests still gets its entry in the report, with an empty list, so the indexes
    // of the batches keep matching the order of the --run options.
    EXPECT_EQ(report["batches"][1]["tests"].size(), 0U);
    EXPECT_NE(report["console"].get<std::string>().find("Testing Clocks"), std::string::npos);
    EXPECT_GT(report["virtual_s"].get<double>(), 0.99);
    EXPECT_GT(report["wall_s"].get<double>(), 0.0);
    // The key is there with the value null after a run that ended by itself; an interrupted run
    // has an object with the reason here.
    EXPECT_TRUE(report["stopped"].is_null());
}

TEST(Cli, FailingTestGivesExitOne)
{
    // A count of 0 for one clock is enough to fail the Clocks test. The result register then reads
    // 0x80000001, where a passing run of the same request gives 0x80000000.
    const std::string path = write_temp_file("stuck.json", R"({"clock_counts": {"CLK95211_OUT0_SYSCLK2": 0}})");
    const Result r = sim("--quiet --run 0x1 --scenario " + path);
    std::filesystem::remove(path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("result register 0x80000001"), std::string::npos) << r.out;
}

TEST(Cli, WatchdogStopsAHungRunWithExitThree)
{
    // The two seconds are virtual time, not wall time. The run hangs before a test has begun,
    // which is why the message ends with "no test was running".
    const std::string path = write_temp_file("hang.json", R"({"sc": {"silent": true}, "watchdog_s": 2})");
    const Result r = sim("--quiet --scenario " + path);
    std::filesystem::remove(path);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("core stopped: watchdog (no result within watchdog_s = 2 s of virtual time; no test was running"),
              std::string::npos)
        << r.out;
}

TEST(Cli, ScenarioThatIsNotJsonExitsTwoNamingTheFile)
{
    const std::string broken = write_temp_file("broken.json", R"({"batches": [1,)");
    // 400 digits are correct JSON grammar but far beyond the range of a double, which ends near
    // 1.8e308. The JSON library reports that with a different exception than a syntax error, and
    // both have to end in the same message and status 2.
    const std::string huge = write_temp_file("huge.json", R"({"batches": [)" + std::string(400, '7') + "]}");
    const Result broken_run = sim("--scenario " + broken);
    // Both runs are over before the files are removed and the checks begin, so a failed check
    // leaves no files behind.
    const Result huge_run = sim("--scenario " + huge);
    std::filesystem::remove(broken);
    std::filesystem::remove(huge);
    EXPECT_EQ(broken_run.status, 2);
    EXPECT_NE(broken_run.out.find("scenario " + broken + ": not valid JSON ("), std::string::npos) << broken_run.out;
    EXPECT_EQ(huge_run.status, 2);
    EXPECT_NE(huge_run.out.find("scenario " + huge + ": not valid JSON ("), std::string::npos) << huge_run.out;
}

// A command line that must be refused, and a piece of text that the refusal has to contain; the
// rest of the output is left open.
struct UsageCase {
    const char *args;
    const char *message;
};

// GoogleTest finds this function through the type's namespace and shows the command line for a
// failing case, whose own name is only a number.
void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.args; }

class BadUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(BadUsage, ExitsTwoNamingTheOption)
{
    const Result r = sim(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
}

// Rows that look alike take different paths. "/" exists but is a folder, so it "cannot be read",
// while a missing path "does not exist". Masks without a test are reported together: 0x200 and
// 0x400 give 0x600. /dev/null is a readable file, so its rows get past opening the input and fail
// on the second option. Case names are made from the index, because the arguments hold characters
// that test names may not, so a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cli, BadUsage,
    testing::Values(UsageCase{"--run 0x1FX", "--run 0x1FX: not a whole number"},
                    UsageCase{"--run 0", "--run 0: requests no test"},
                    UsageCase{"--step 0", "--step 0: time would never move"},
                    UsageCase{"--stall-s -1", "--stall-s -1: not a number of seconds"},
                    UsageCase{"--stall-s soon", "--stall-s soon: not a number of seconds"},
                    UsageCase{"--frobnicate", "--frobnicate"},
                    UsageCase{"--scenario /nonexistent/s.json", "scenario /nonexistent/s.json: does not exist"},
                    UsageCase{"--json /nonexistent/dir/r.json", "--json /nonexistent/dir/r.json: cannot be written"},
                    UsageCase{"--transcript /nonexistent/dir/t", "--transcript /nonexistent/dir/t: cannot be written"},
                    UsageCase{"--junit /nonexistent/dir/j.xml", "--junit /nonexistent/dir/j.xml: cannot be written"},
                    UsageCase{"/nonexistent/a.json --scenario /nonexistent/b.json",
                              "scenario /nonexistent/a.json: given besides --scenario /nonexistent/b.json; name one scenario"},
                    UsageCase{"/nonexistent/a.json /nonexistent/b.json", "/nonexistent/b.json"},
                    UsageCase{"/nonexistent/s.json", "scenario /nonexistent/s.json: does not exist"},
                    UsageCase{"--run 0x200", "no test would run: request bits 0x200 name no test"},
                    UsageCase{"--run 0x200 --run 0x400", "no test would run: request bits 0x600 name no test"},
                    UsageCase{"--list-scenarios /nonexistent", "--list-scenarios /nonexistent: cannot be read"},
                    UsageCase{"--progress --no-progress", "--progress and --no-progress: give one of them"},
                    UsageCase{"--scenario /", "scenario /: cannot be read"},
                    UsageCase{"no-such-scenario", "scenario no-such-scenario: no such file, nor a catalogue scenario of "
                                                  "that name (tried no-such-scenario, "},
                    UsageCase{"--campaign no-such-campaign --out x", "campaign no-such-campaign: no such file, nor a "
                                                                     "catalogue campaign of that name (tried "},
                    UsageCase{"--speed 5", "--speed 5: paces an --interactive run"},
                    UsageCase{"--judge /nonexistent/board.log", "--judge /nonexistent/board.log: No such file"},
                    UsageCase{"--judge /dev/null --run 0x1", "--judge: --run belongs to a run of the virtual board"},
                    UsageCase{"--judge " TQB710_CATALOGUE_DIR "/healthy.json --baud 115200",
                              "--baud: sets a serial device's rate; " TQB710_CATALOGUE_DIR "/healthy.json is a file"},
                    UsageCase{"--judge /dev/null --baud 12345", "--baud 12345: not a rate a serial port offers"},
                    UsageCase{"--judge /dev/null --against /nonexistent/s.json",
                              "--against /nonexistent/s.json: no approved transcript /nonexistent/s.transcript"},
                    UsageCase{"--against healthy.json", "--against: belongs to --judge"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

TEST(Cli, ScenarioAsTheArgumentRunsItAndPrintsItsDescription)
{
    const std::string path =
        write_temp_file("described.json", R"({"description": "Two batches of clocks.", "batches": ["0x1", "0x1"]})");
    const Result r = sim("--quiet " + path);
    // The scenario asks for two batches of 0x1. --run replaces that list instead of adding to it,
    // so this run must have one batch, 0x040, and no batch 2.
    const Result overridden = sim("--quiet --run 0x40 " + path);
    std::filesystem::remove(path);
    EXPECT_EQ(r.status, 0) << r.out;
    // With --quiet the summary is the first thing printed, so it can be matched from the start of
    // the output, including its leading line break.
    const std::string head = "\n---- tqb710-sim summary ----\nscenario: Two batches of clocks.\n";
    EXPECT_EQ(r.out.rfind(head + "batch 1: request 0x001\n", 0), 0U) << r.out;
    EXPECT_NE(r.out.find("batch 2: request 0x001\n"), std::string::npos) << r.out;
    EXPECT_EQ(overridden.status, 0) << overridden.out;
    // The note in brackets tells the reader that the description no longer fits what was run.
    EXPECT_EQ(overridden.out.rfind("\n---- tqb710-sim summary ----\nscenario: Two batches of clocks. (its batches replaced by "
                                   "--run)\nbatch 1: request 0x040\n",
                                   0),
              0U)
        << overridden.out;
    EXPECT_EQ(overridden.out.find("batch 2"), std::string::npos) << overridden.out;
}

// Arguments to run from the foreign folder, and text that only the intended scenario or campaign
// prints, so that it shows which one was picked.
struct NamedRun {
    const char *args;
    const char *expected;
};

void PrintTo(const NamedRun &c, std::ostream *os) { *os << c.args; }

class CatalogueName : public testing::TestWithParam<NamedRun> {};

// From a folder outside the source tree that holds a scenario file named `healthy`: the
// file there wins; other names come from the catalogue and the shipped campaigns, also
// where a folder has the name (an earlier campaign's --out folder).
TEST_P(CatalogueName, ResolvesFromAnyFolderAndAFileAsGivenWins)
{
    const std::string folder = temp_path("elsewhere");
    // This folder has the same name as a shipped campaign. A lookup that accepted anything
    // existing under the name would take the folder and fail to read it as a campaign.
    std::filesystem::create_directories(folder + "/clock-windows");
    std::ofstream(folder + "/healthy") << R"({"description": "The file named healthy here.", "batches": ["0x1"]})";
    // The simulator is started after the change of folder, so TQB710_SIM has to be an absolute
    // path. "&&" keeps it from running in the wrong place if the change fails.
    const Result r = run_command("cd " + folder + " && " + TQB710_SIM + " " + GetParam().args);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(GetParam().expected), std::string::npos) << r.out;
}

// "healthy" matches the local file, while "healthy.json" does not exist in the folder and so comes
// from the catalogue. Shard 20/20 of a campaign of 20 runs leaves a single run, which keeps the
// case short. Its relative --out folder is created inside the temporary one and removed with it.
INSTANTIATE_TEST_SUITE_P(
    Cli, CatalogueName,
    testing::Values(NamedRun{"--quiet healthy", "scenario: The file named healthy here."},
                    NamedRun{"--quiet --run 0x1 healthy.json", "scenario: A healthy board: "},
                    NamedRun{"--quiet --run 0x1 --scenario operator-absent", "scenario: Nobody is at the bench: "},
                    NamedRun{"--campaign clock-windows --shard 20/20 --out out", "campaign: 1 runs (shard 20/20 of 20)"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

TEST(Cli, TranscriptHoldsTheConsoleTheResultsAndNoTimes)
{
    const std::string path = temp_path("run.transcript");
    const Result r = sim("--quiet --run 0x1 --run 0x200 --transcript " + path);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function instead of a string.
    const std::string transcript((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    EXPECT_EQ(r.status, 0) << r.out;
    // What produced it comes first, in lines the catalogue leaves out when it compares.
    EXPECT_EQ(transcript.rfind("# simulator: tqb710-sim ", 0), 0U) << transcript;
    // "console:" must follow the build line directly, and the first console line is the lone CR LF
    // that comes before the banner, written as escapes.
    EXPECT_NE(transcript.find("\n# build: pc\nconsole:\n| \\r\\n\n| " + std::string(56, '*') + "\\r\\n\n"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("| \\rClocks Test PASSED!!\\r\\n\n"), std::string::npos) << transcript;
    // The second batch has no test line, only its result register, as 0x200 selects nothing.
    const std::string results = "batch 1: request 0x001\n"
                                "  Clocks         PASSED\n"
                                "  result register 0x80000000\n"
                                "batch 2: request 0x200\n"
                                "  result register 0x80000000\n";
    // If the transcript were shorter than the expected text, the unsigned subtraction below would
    // wrap round and substr would throw; this check ends the test with a plain failure first.
    ASSERT_GE(transcript.size(), results.size());
    EXPECT_EQ(transcript.substr(transcript.size() - results.size()), results);
    // The summary marks its times with the word "virtual", so its absence stands for a transcript
    // without them.
    EXPECT_EQ(transcript.find("virtual"), std::string::npos);
}

TEST(Cli, SummarySaysWhyEachTestFailedAndCountsTheOutcomes)
{
    // --quiet prints no console: the reasons must be in the summary itself.
    const Result r = sim("--quiet " + std::string(TQB710_CATALOGUE_DIR) + "/operator-absent.json");
    // The expected times fit together: LEDs starts at 0.013628 s and lasts 31.695050 s, so it ends
    // at 31.708678 s, and Buttons starts at 32.698777 s. The 0.990099 s in between belongs to
    // neither test, and the summary gives pauses a line of their own. LEDs counts as completed,
    // apart from passed and failed.
    EXPECT_EQ(r.status, 1) << r.out;
    // The cause is the step's own line, never the test's information line before it
    // ("Button press timeout = 60 secs").
    for (const char *expected : {"\n  LEDs         COMPLETED    31.695050 s virtual, from  0.013628 s\n",
                                 "\n  Buttons      FAILED       59.573139 s virtual, from 32.698777 s\n"
                                 "               > Button read timeout\n",
                                 " s\n               > DIP Switch read timeout\n",
                                 "\n  pauses: 2.969133 s after 3 tests, 0.011628 s waiting for the request\n",
                                 "\ntests: 0 passed, 1 completed, 2 failed\n"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;

    const std::string hang = write_temp_file("hang.json", R"({"operator": {"mode": "absent"}, "watchdog_s": 5})");
    // 0x180 asks for Buttons (0x080) and DIP Switches (0x100). With nobody to press a button, the
    // first test is still waiting when the watchdog ends the run at 5 s, so one test is unfinished
    // and the other not run. The expected times stop at "4.9" to leave the later digits open.
    const Result stopped = sim("--quiet --run 0x180 " + hang);
    std::filesystem::remove(hang);
    EXPECT_EQ(stopped.status, 3) << stopped.out;
    for (const char *expected : {"\n  Buttons      (unfinished) 4.9", " s\n               > core stopped: watchdog (",
                                 "\n  DIP Switches (not run)\n", "\ntests: 0 passed, 0 failed, 1 unfinished, 1 not run\n",
                                 "(no result within watchdog_s = 5 s of virtual time; the Buttons test had run 4.9"})
        EXPECT_NE(stopped.out.find(expected), std::string::npos) << expected << "\n" << stopped.out;
}

TEST(Cli, RunThatMeansToTestNothingSaysSoAndKeepsTheFirmwaresVerdict)
{
    // Without no_test_expected this request would be refused with status 2, as the usage cases
    // show. The key turns a run without tests into an accepted one.
    const std::string meant = write_temp_file("meant.json", R"({"batches": ["0x200"], "no_test_expected": true})");
    const std::string empty = write_temp_file("empty.json", R"({"batches": []})");
    const Result meant_run = sim("--quiet " + meant);
    const Result empty_run = sim("--quiet " + empty);
    std::filesystem::remove(meant);
    std::filesystem::remove(empty);
    EXPECT_EQ(meant_run.status, 0) << meant_run.out;
    EXPECT_NE(meant_run.out.find("tests: 0 passed, 0 failed\n"), std::string::npos) << meant_run.out;
    // An empty list without that key is still an error, with a message of its own, as there are no
    // request bits to name.
    EXPECT_EQ(empty_run.status, 2);
    EXPECT_NE(empty_run.out.find("no test would run: no batch is requested"), std::string::npos) << empty_run.out;
}

TEST(Cli, ListsTheTestsTheCatalogueAndItsVersion)
{
    const Result tests = sim("--list-tests");
    EXPECT_EQ(tests.status, 0);
    // The line break before each mask ties it to the start of a line, so a mask mentioned
    // elsewhere in the text does not count.
    for (const char *row : {"\n0x001  Clocks ", "\n0x004  Solnara ", "\n0x008  DRAM ", "\n0x100  DIP Switches "})
        EXPECT_NE(tests.out.find(row), std::string::npos) << row << "\n" << tests.out;

    const Result catalogue = sim("--list-scenarios");
    EXPECT_EQ(catalogue.status, 0);
    EXPECT_EQ(catalogue.out.rfind("scenarios in " + std::string(TQB710_CATALOGUE_DIR) + ":\n", 0), 0U) << catalogue.out;
    EXPECT_NE(catalogue.out.find("\nhealthy\n    "), std::string::npos) << catalogue.out;
    const std::string folder = temp_path("scenarios");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/mine.json") << R"({"description": "Mine.", "batches": ["0x1"]})";
    // Here 'batches' is a string instead of a list. The listing has to name the fault beside the
    // scenario and go on to the next one.
    std::ofstream(folder + "/broken.json") << R"({"batches": "0x1"})";
    // Not const, because the loop below edits the text: it turns each line break with its four
    // spaces of indent, five characters, into one space until none is left.
    Result mine = sim("--list-scenarios " + folder);
    std::filesystem::remove_all(folder);
    // Descriptions wrap; the words are what counts here.
    for (size_t at; (at = mine.out.find("\n    ")) != std::string::npos;)
        mine.out.replace(at, 5, " ");
    // The whole text is compared, so the order counts too: "broken" comes before "mine" although
    // it was written second.
    EXPECT_EQ(mine.out, "scenarios in " + folder + ":\nbroken (not a valid scenario: scenario " + folder +
                            "/broken.json: 'batches' must be a list of request masks)\nmine Mine.\n");

    const Result version = sim("--version");
    EXPECT_EQ(version.status, 0);
    // Only the major version is fixed here, so a new minor version does not break the test.
    EXPECT_EQ(version.out.rfind("tqb710-sim 1.", 0), 0U) << version.out;
    EXPECT_NE(version.out.find("\nfirmware: compiled into the simulator"), std::string::npos) << version.out;
}

TEST(Cli, HelpListsEveryOption)
{
    const Result r = sim("--help");
    EXPECT_EQ(r.status, 0);
    for (const char *option : {"--name", "--run", "--scenario", "--json", "--transcript", "--junit", "--trace-bus", "--step",
                               "--stall-s", "--quiet", "--progress", "--no-progress", "--list-tests", "--list-scenarios",
                               "--version", "--campaign", "--merge", "--shard", "--jobs", "--out", "--interactive",
                               "--speed", "--console-pty", "--judge", "--baud", "--against", "--line-prefix"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // The space after MASK and the check that follows belong together: the option must be shown
    // with one value, not as a list.
    EXPECT_NE(r.out.find("--run MASK "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("--run MASK ..."), std::string::npos) << "each --run takes one mask";
}

TEST(Cli, TraceBusPrintsTheMailboxAccesses)
{
    const Result r = sim("--quiet --run 0x1 --trace-bus");
    // On a failure only the first 2000 characters are shown, as a bus trace can be very long.
    // substr from position 0 also accepts a shorter text.
    EXPECT_NE(r.out.find("W32 0x00F111003C <- 0x00000080  pmc_global.GGS_REG3"), std::string::npos) << r.out.substr(0, 2000);
    // 0x80000000 is the value that the summary shows as the result register after a passing run of
    // 0x1; here it is seen as the write on the bus.
    EXPECT_NE(r.out.find("W32 0x00F111005C <- 0x80000000  pmc_global.PGGS_REG3"), std::string::npos);
}

} // namespace cli_test
