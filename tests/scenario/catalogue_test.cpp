// The scenario catalogue's recorder and comparer (scripts/catalogue), as `make test` and
// `make approve` run it: a run that matches its transcript passes; any difference fails with
// a unified diff of the transcript lines; a scenario without a transcript or one that
// cannot run fails saying so.
#include "cli_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace catalogue_test {

namespace fs = std::filesystem;

// A catalogue of its own in a temporary folder, with one scenario in it.
class Catalogue : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder. Tests within one process run in turn, and TearDown clears the folder
        // between them.
        folder = fs::temp_directory_path() / ("catalogue-" + std::to_string(getpid()));
        fs::create_directories(folder);
        scenario = (folder / "stopped-clock.json").string();
        // No test passes this path to the script: the script has to look beside the scenario,
        // under the same stem, for the expected messages to match.
        transcript = (folder / "stopped-clock.transcript").string();
        // The temporary stream closes at the end of the statement, so the file is fully written
        // before the script reads it.
        std::ofstream(scenario) << R"({"description": "a stopped clock", "batches": ["0x1"],
                                       "clock_counts": {"CLK95211_OUT0_SYSCLK2": 0}})";
    }
    void TearDown() override { fs::remove_all(folder); }

    static CliResult catalogue(const std::string &args)
    {
        return run_command(std::string(TQB710_CATALOGUE_SCRIPT) + " " + args);
    }
    // TQB710_SIM has to be a string literal: it is joined to its neighbours at compile time,
    // before the scenario path is appended.
    CliResult check() const { return catalogue("check " TQB710_SIM " " + scenario); }
    CliResult approve() const { return catalogue("approve " TQB710_SIM " " + scenario); }

    std::string read_transcript() const
    {
        std::ifstream in(transcript, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write_transcript(const std::string &text) const { std::ofstream(transcript, std::ios::binary) << text; }

    fs::path folder;
    std::string scenario;
    std::string transcript;
};

TEST_F(Catalogue, ApprovedRunPassesAndApprovingAgainChangesNothing)
{
    // The stopped clock fails its test, yet approving exits 0: the status tells whether the run
    // was recorded, not whether the board passed.
    const CliResult recorded = approve();
    EXPECT_EQ(recorded.status, 0) << recorded.out;
    EXPECT_EQ(recorded.out, "recorded  " + transcript + " (new)\n");
    EXPECT_NE(read_transcript().find("CLK95211_OUT0_SYSCLK2    =    0.000000000\\t failed\\r\\n"), std::string::npos)
        << read_transcript();

    const CliResult checked = check();
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out, "");
    EXPECT_EQ(approve().out, "unchanged " + transcript + "\n");
}

TEST_F(Catalogue, OneChangedConsoleLineFailsWithADiffOfThatLine)
{
    ASSERT_EQ(approve().status, 0);
    std::string text = read_transcript();
    // A transcript spells the console's own CR and LF as backslash escapes; only the last \n here
    // is a real line end.
    const std::string line = "| \\rTesting Clocks\\r\\n\n";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, line.size(), "| \\rTesting clocks\\r\\n\n");
    write_transcript(text);

    const CliResult r = check();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("--- " + transcript + " (approved)\n+++ " + scenario + " (this run)\n"), std::string::npos)
        << r.out;
    // The edited transcript plays the approved side, so its spelling gets the minus and the
    // spelling of the real run the plus.
    EXPECT_NE(r.out.find("\n-| \\rTesting clocks\\r\\n\n+| \\rTesting Clocks\\r\\n\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no longer runs as approved"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("make approve"), std::string::npos) << r.out;

    const CliResult recorded = approve();
    EXPECT_EQ(recorded.out, "recorded  " + transcript + " (changed)\n");
    EXPECT_EQ(check().status, 0);
}

TEST_F(Catalogue, ChangedResultRegisterFails)
{
    ASSERT_EQ(approve().status, 0);
    std::string text = read_transcript();
    const size_t at = text.find("result register 0x80000001");
    ASSERT_NE(at, std::string::npos) << text;
    // 26 is the length of the text found: 16 characters for "result register " and 10 for
    // 0x80000001.
    text.replace(at, 26, "result register 0x80000000");
    write_transcript(text);
    const CliResult r = check();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\n-  result register 0x80000000\n+  result register 0x80000001\n"), std::string::npos) << r.out;
}

TEST_F(Catalogue, ScenarioWithoutTranscriptFails)
{
    const CliResult r = check();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(scenario + " has no approved transcript " + transcript), std::string::npos) << r.out;
}

TEST_F(Catalogue, ScenarioThatCannotRunFailsWithTheSimulatorsMessage)
{
    // Reopening truncates the file, so this replaces the valid scenario from SetUp.
    std::ofstream(scenario) << R"({"descripton": "misspelt"})";
    for (const CliResult &r : {check(), approve()}) {
        // The script answers with its own status 1 and reports the simulator's 2 only in the text.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("tqb710-sim exited with status 2"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("unknown key 'descripton'"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(transcript));
}

} // namespace catalogue_test
