// A campaign stopped as people and machines stop them: Ctrl-C or a CI job's SIGTERM part way
// (the folder keeps the runs done, says it is incomplete, and the process exits with the
// signal), a machine that dies mid-line, and `--resume`, which runs only what is missing and
// ends with exactly the files of a campaign never stopped.
#include "cli_run.h"
#include "spawned_sim.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace campaign_resume_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Four short clock runs, then four DRAM runs of a few tenths of a second each: a campaign
// that a signal after its first runs stops part way, for little time of a test.
const char *kCampaign = R"({"description": "clocks, then a stuck bit the DRAM test misses",
    "base": {"batches": ["0x1"], "ddr": {"faults": [{"kind": "stuck_bit", "from": "0x0", "bit": 0, "value": 0}]}},
    "vary": {"batches[0]": ["0x1", "0x8"], "ddr.faults[0].bit": [0, 7, 19, 31]},
    "expect": [{"where": {"batches[0]": ["0x8"]}, "test": "DRAM", "runs": "passed"}]})";

const std::vector<std::string> kFiles = {"campaign.json", "runs.jsonl", "matrix.csv", "report.html"};

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t lines_in(const std::string &path)
{
    const std::string text = read_file(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Folder {
    std::string path;
    explicit Folder(const std::string &name) : path(temp_path(name)) { fs::remove_all(path); }
    ~Folder() { fs::remove_all(path); }
    std::string file(const std::string &name) const { return path + "/" + name; }
};

// Starts the campaign and signals it once its folder holds `lines` whole records; returns
// what it printed and its exit status.
struct Stopped {
    int status;
    std::string out;
};

Stopped stop_after(const std::vector<std::string> &args, const Folder &out, size_t lines, int signal, bool on_terminal = false)
{
    Spawned sim = spawn_sim(args, on_terminal);
    std::string printed;
    for (auto end = Clock::now() + 60s; Clock::now() < end && lines_in(out.file("runs.jsonl")) < lines;)
        read_until(sim.out, printed, "", 20ms);
    kill(sim.pid, signal);
    read_until(sim.out, printed, "", 8s);
    const int status = wait_for_exit(sim.pid, 10s);
    close(sim.out);
    return Stopped{status, printed};
}

void expect_same_files(const Folder &a, const Folder &b)
{
    for (const std::string &name : kFiles)
        EXPECT_EQ(read_file(a.file(name)), read_file(b.file(name))) << name << " differs";
}

TEST(CampaignResume, InterruptedCampaignKeepsItsRunsAndResumesToExactlyTheUninterruptedFiles)
{
    const std::string file = write_temp_file("campaign.json", kCampaign);
    Folder whole("campaign-whole"), stopped("campaign-stopped");
    const CliResult uninterrupted = run_cli("--campaign " + file + " --jobs 2 --out " + whole.path);
    ASSERT_EQ(uninterrupted.status, 0) << uninterrupted.out;

    const Stopped s = stop_after({"--campaign", file, "--jobs", "2", "--no-progress", "--out", stopped.path}, stopped, 2, SIGINT);
    ASSERT_EQ(s.status, 130) << s.out;
    const auto definition = nlohmann::json::parse(read_file(stopped.file("campaign.json")));
    ASSERT_TRUE(definition.contains("incomplete")) << definition.dump(2);
    const auto &incomplete = definition["incomplete"];
    const size_t done = incomplete["runs_done"].get<size_t>();
    EXPECT_GE(done, 2U);
    EXPECT_LT(done, 8U) << "the campaign stopped part way:\n" << s.out;
    EXPECT_EQ(incomplete["state"], "interrupted by SIGINT");
    EXPECT_EQ(incomplete["runs_missing"].get<size_t>(), 8 - done);
    EXPECT_EQ(incomplete["campaign_file"], fs::absolute(file).lexically_normal().string());
    EXPECT_EQ(lines_in(stopped.file("runs.jsonl")), done) << "a whole line per run done";
    EXPECT_EQ(lines_in(stopped.file("matrix.csv")), done + 1);
    const std::string page = read_file(stopped.file("report.html"));
    EXPECT_NE(page.find("Interrupted after " + std::to_string(done) + " of 8 runs (interrupted by SIGINT)"), std::string::npos);
    EXPECT_NE(s.out.find("campaign: interrupted after " + std::to_string(done) + " of 8 runs"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("tqb710-sim: SIGINT: the campaign stopped after " + std::to_string(done) + " of 8 runs; tqb710-sim --resume " +
                         stopped.path + " runs the other " + std::to_string(8 - done)),
              std::string::npos)
        << s.out;

    const CliResult resumed = run_cli("--resume " + stopped.path + " --jobs 2");
    ASSERT_EQ(resumed.status, 0) << resumed.out;
    EXPECT_NE(resumed.out.find("resuming " + stopped.path + ": " + std::to_string(done) + " of 8 runs done, " +
                               std::to_string(8 - done) + " to run"),
              std::string::npos)
        << resumed.out;
    expect_same_files(stopped, whole);

    const CliResult again = run_cli("--resume " + stopped.path);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("its campaign has ended (8 runs); nothing to run"), std::string::npos) << again.out;
    expect_same_files(stopped, whole);
    fs::remove(file);
}

// A run that cannot end within the grace time (an operator who never comes, minutes of
// wall time) is killed and left out; SIGTERM ends the campaign with 143.
TEST(CampaignResume, RunUnderWayThatCannotEndIsKilledAndLeftOut)
{
    // Requests no test answers end at once; the Buttons test waits for ever, a count of
    // virtual time a read.
    const std::string file = write_temp_file("endless-campaign.json", R"({"description": "one endless run",
        "base": {"operator": {"mode": "absent"}, "step_counts": 1, "stall_s": 0, "no_test_expected": true, "batches": ["0x200"]},
        "vary": {"batches[0]": ["0x200", "0x80", "0x200", "0x200"]}})");
    Folder out("campaign-endless");
    const Stopped s = stop_after({"--campaign", file, "--jobs", "2", "--no-progress", "--out", out.path}, out, 1, SIGTERM);
    ASSERT_EQ(s.status, 143) << s.out;
    const auto incomplete = nlohmann::json::parse(read_file(out.file("campaign.json")))["incomplete"];
    EXPECT_EQ(incomplete["state"], "interrupted by SIGTERM");
    std::vector<int> missing;
    for (const auto &range : incomplete["missing"]) {
        const std::string text = range;
        const size_t dash = text.find('-');
        for (int run = std::stoi(text.substr(0, dash)); run <= std::stoi(dash == std::string::npos ? text : text.substr(dash + 1)); ++run)
            missing.push_back(run);
    }
    EXPECT_NE(std::find(missing.begin(), missing.end(), 1), missing.end()) << incomplete.dump(2);
    EXPECT_EQ(incomplete["runs_done"].get<size_t>() + missing.size(), 4U);
    std::istringstream lines(read_file(out.file("runs.jsonl")));
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(nlohmann::json::parse(line)["run"], 1) << "the killed run is not recorded";
    fs::remove(file);
}

// A machine that dies leaves campaign.json as the campaign started and a runs.jsonl whose
// last line may be cut short; resume trusts only whole lines of this campaign's runs.
TEST(CampaignResume, AfterTheMachineDiedResumeTrustsOnlyWholeLines)
{
    const std::string file = write_temp_file("campaign.json", kCampaign);
    Folder whole("campaign-whole"), died("campaign-died");
    ASSERT_EQ(run_cli("--campaign " + file + " --jobs 2 --out " + whole.path).status, 0);
    const Stopped s = stop_after({"--campaign", file, "--jobs", "2", "--no-progress", "--out", died.path}, died, 2, SIGKILL);
    EXPECT_EQ(s.status, 128 + SIGKILL);
    EXPECT_EQ(nlohmann::json::parse(read_file(died.file("campaign.json")))["incomplete"]["state"], "under way");
    EXPECT_FALSE(fs::exists(died.file("report.html"))) << "no page of a campaign under way";
    // A record cut short as the machine went down, and the line of another campaign.
    const std::string last = read_file(whole.file("runs.jsonl")).substr(0, read_file(whole.file("runs.jsonl")).find('\n'));
    std::ofstream(died.file("runs.jsonl"), std::ios::app)
        << R"({"run":5,"values":{"batches[0]":"0x8","ddr.faults[0].bit":99},"exit_status":0,"batches":[],"cause":"","detected":null,"stop":null,"provenance":null})"
        << "\n"
        << last.substr(0, last.size() / 2);
    const CliResult resumed = run_cli("--resume " + died.path + " --jobs 2");
    ASSERT_EQ(resumed.status, 0) << resumed.out;
    EXPECT_NE(resumed.out.find("(2 lines of runs.jsonl left out: cut short, or not this campaign's)"), std::string::npos)
        << resumed.out;
    expect_same_files(died, whole);
    fs::remove(file);
}

TEST(CampaignResume, RefusesAChangedCampaignFileAnotherBuildAndAnUnfinishedMerge)
{
    const std::string file = write_temp_file("campaign.json", kCampaign);
    Folder out("campaign-refused"), merged("campaign-merged");
    const Stopped s = stop_after({"--campaign", file, "--jobs", "2", "--no-progress", "--out", out.path}, out, 1, SIGINT);
    ASSERT_EQ(s.status, 130) << s.out;
    const std::string stopped_definition = read_file(out.file("campaign.json"));

    const CliResult merge = run_cli("--merge " + out.path + " --out " + merged.path);
    EXPECT_EQ(merge.status, 2);
    EXPECT_NE(merge.out.find("--merge " + out.path + ": holds a campaign interrupted by SIGINT, not a finished one; finish it "
                             "first with tqb710-sim --resume " + out.path),
              std::string::npos)
        << merge.out;

    // Another build: the folder says another commit made it.
    auto definition = nlohmann::ordered_json::parse(stopped_definition);
    const std::string commit = definition["provenance"]["commit"];
    definition["provenance"]["commit"] = "0123456789ab";
    std::ofstream(out.file("campaign.json")) << definition.dump(2) << "\n";
    const CliResult other_build = run_cli("--resume " + out.path);
    EXPECT_EQ(other_build.status, 2);
    EXPECT_NE(other_build.out.find("--resume " + out.path + ": was started by another simulator or firmware (commit: 0123456789ab "
                                   "against " + commit + ")"),
              std::string::npos)
        << other_build.out;
    std::ofstream(out.file("campaign.json")) << stopped_definition;

    // A changed file.
    std::string changed = kCampaign;
    changed.replace(changed.find("[0, 7, 19, 31]"), 14, "[0, 7, 19, 30]");
    std::ofstream(file) << changed;
    const CliResult changed_file = run_cli("--resume " + out.path);
    EXPECT_EQ(changed_file.status, 2);
    EXPECT_NE(changed_file.out.find("has changed since the folder's campaign started ('vary' differs)"), std::string::npos)
        << changed_file.out;
    EXPECT_EQ(read_file(out.file("campaign.json")), stopped_definition) << "a refused resume leaves the folder as it was";

    // Gone, and named again with --campaign.
    fs::remove(file);
    const CliResult gone = run_cli("--resume " + out.path);
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.out.find("its campaign file " + fs::absolute(file).lexically_normal().string() + " is gone; name it with "
                            "--campaign FILE --resume " + out.path),
              std::string::npos)
        << gone.out;
    const std::string moved = write_temp_file("moved-campaign.json", kCampaign);
    const CliResult named = run_cli("--campaign " + moved + " --resume " + out.path + " --jobs 2");
    EXPECT_EQ(named.status, 0) << named.out;
    fs::remove(moved);

    for (const auto &[args, message] : std::vector<std::pair<std::string, std::string>>{
             {"--resume " + out.path + " --out x", "--resume: --out is the folder's own"},
             {"--resume " + out.path + " --sample 2", "--resume: --sample is the folder's own"},
             {"--resume /nonexistent", "--resume /nonexistent: holds no campaign.json"}}) {
        const CliResult r = run_cli(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find(message), std::string::npos) << args << "\n" << r.out;
    }
}

// On a terminal the progress line is redrawn in place; an interrupt takes it away before
// the campaign says what it did.
TEST(CampaignResume, InterruptOnATerminalErasesTheProgressLineAndSaysSo)
{
    const std::string file = write_temp_file("campaign.json", kCampaign);
    Folder out("campaign-terminal");
    const Stopped s = stop_after({"--campaign", file, "--jobs", "2", "--out", out.path}, out, 2, SIGINT, true);
    EXPECT_EQ(s.status, 130) << s.out;
    const size_t drawn = s.out.rfind("\rtqb710-sim: campaign ");
    const size_t erased = s.out.rfind("\r\033[K");
    const size_t said = s.out.find("campaign: interrupted after ");
    ASSERT_NE(drawn, std::string::npos) << s.out;
    ASSERT_NE(said, std::string::npos) << s.out;
    EXPECT_LT(drawn, erased) << s.out;
    EXPECT_LT(erased, said) << s.out;
    fs::remove(file);
}

} // namespace campaign_resume_test
