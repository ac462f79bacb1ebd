// tqb710-sim --campaign and --merge as a board engineer and a CI matrix use them: the folder
// a campaign writes, read back as tools read it (JSON lines, CSV, the HTML page parsed as
// XML), a run ended by its detect text, and shards merged into exactly the whole.
#include "cli_run.h"
#include "firmware_image.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace campaign_test {

namespace fs = std::filesystem;

// Six short runs: a clock at its nominal count, just outside its window and stopped, in a
// batch of its own and beside the LED test.
const char *kClockCampaign = R"({"description": "CLK95211_OUT0_SYSCLK2 inside, outside and stopped",
    "base": {"batches": ["0x1"]},
    "vary": {"clock_counts.CLK95211_OUT0_SYSCLK2": [3355443, 3300000, 0], "batches[0]": ["0x1", "0x41"]}})";

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<nlohmann::json> records_in(const std::string &folder)
{
    std::vector<nlohmann::json> records;
    std::istringstream lines(read_file(folder + "/runs.jsonl"));
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line));
    return records;
}

struct Folder {
    std::string path = temp_path("campaign-" + std::to_string(counter()++));
    ~Folder() { fs::remove_all(path); }
    static int &counter()
    {
        static int n = 0;
        return n;
    }
};

TEST(Campaign, WritesARecordPerRunAMatrixAndAPageWithAHeatMap)
{
    const std::string file = write_temp_file("clocks.json", kClockCampaign);
    Folder out;
    const CliResult r = run_cli("--campaign " + file + " --jobs 2 --out " + out.path);
    fs::remove(file);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("campaign: 6 runs, 4 with a failure"), std::string::npos) << r.out;

    const auto records = records_in(out.path);
    ASSERT_EQ(records.size(), 6U);
    EXPECT_EQ(records[2]["run"], 2);
    EXPECT_EQ(records[2]["values"]["clock_counts.CLK95211_OUT0_SYSCLK2"], 3300000);
    EXPECT_EQ(records[2]["values"]["batches[0]"], "0x1");
    EXPECT_EQ(records[2]["exit_status"], 1);
    EXPECT_EQ(records[2]["batches"][0]["result"], 0x80000001U);
    EXPECT_EQ(records[2]["batches"][0]["tests"][0]["verdict"], "failed");
    EXPECT_EQ(records[2]["cause"], "CLK95211_OUT0_SYSCLK2 = 314.712524416 failed") << "the clock's own line";
    EXPECT_EQ(records[2]["batches"][0]["tests"][0]["cause"], records[2]["cause"]);
    EXPECT_EQ(records[1]["batches"][0]["tests"][1]["verdict"], "completed");
    EXPECT_TRUE(records[0]["stop"].is_null());

    const std::string csv = read_file(out.path + "/matrix.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "run,clock_counts.CLK95211_OUT0_SYSCLK2,batches[0],exit_status,Clocks,LEDs,cause");
    EXPECT_NE(csv.find("\n3,3300000,0x41,1,failed,completed,CLK95211_OUT0_SYSCLK2 = 314.712524416 failed\n"), std::string::npos)
        << csv;

    pugi::xml_document page;
    ASSERT_TRUE(page.load_file((out.path + "/report.html").c_str())) << "the page is well-formed XHTML";
    const pugi::xml_node body = page.child("html").child("body");
    EXPECT_STREQ(body.find_child_by_attribute("p", "id", "description").text().get(),
                 "CLK95211_OUT0_SYSCLK2 inside, outside and stopped");
    const pugi::xml_node tests = body.find_child_by_attribute("table", "id", "tests");
    const pugi::xml_node clocks = tests.child("tr").next_sibling("tr");
    EXPECT_STREQ(clocks.child("td").text().get(), "Clocks");
    EXPECT_STREQ(clocks.last_child().text().get(), "67 %") << "four of six runs";
    const pugi::xml_node map = body.find_child_by_attribute("svg", "id", "heatmap");
    std::vector<pugi::xml_node> cells;
    for (pugi::xml_node rect : map.children("rect"))
        cells.push_back(rect);
    ASSERT_EQ(cells.size(), 12U) << "six runs by two tests";
    EXPECT_STREQ(cells[4].attribute("data-verdict").value(), "FAILED");
    EXPECT_STREQ(cells[4].child("title").text().get(),
                 "clock_counts.CLK95211_OUT0_SYSCLK2=3300000, batches[0]=0x1 | Clocks: FAILED | CLK95211_OUT0_SYSCLK2 = "
                 "314.712524416 failed");
    EXPECT_STREQ(cells[5].attribute("data-verdict").value(), "not run");
    EXPECT_EQ(read_file(out.path + "/report.html").find("http:"), read_file(out.path + "/report.html").find("http://www.w3.org"))
        << "nothing is fetched from the network";
}

// Off a terminal (a CI log) the progress is a plain line at most every 10 s: the first run
// done shows at once, with no carriage return or erase code.
TEST(Campaign, ProgressOffATerminalIsAPlainLine)
{
    const std::string file = write_temp_file("clocks.json", kClockCampaign);
    Folder out;
    const CliResult r = run_cli("--campaign " + file + " --progress --out " + out.path);
    fs::remove(file);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find_first_of("\r\033"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("^tqb710-sim: campaign 1 of 6 runs, [0-9]+ failed, about [0-9]+ s left\n")))
        << r.out;
}

TEST(Campaign, DetectEndsARunAtItsFirstSign)
{
    // Shorted address lines print for hours of virtual time; the first error line is enough.
    const std::string file = write_temp_file("short.json", R"({"description": "shorts", "detect": "ERROR #",
        "base": {"batches": ["0x8"], "ddr": {"faults": [{"kind": "shorted_address_bits", "bits": [6, 12]}]}},
        "vary": {"ddr.faults[0].bits[1]": [12]}})");
    Folder out;
    const CliResult r = run_cli("--campaign " + file + " --out " + out.path);
    fs::remove(file);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto records = records_in(out.path);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0]["exit_status"], 1);
    // Pass A's TEST2 probes are served from the data cache; its TEST4 sweep sees the short.
    EXPECT_EQ(records[0]["detected"], "TEST4 - ERROR #1: Address = 0x800000040");
    EXPECT_EQ(records[0]["cause"], records[0]["detected"]);
    EXPECT_EQ(records[0]["batches"][0]["tests"][0]["verdict"], "detected");
    EXPECT_EQ(records[0]["batches"][0]["tests"][0]["cause"], records[0]["detected"]);
    EXPECT_TRUE(records[0]["stop"].is_null());
    EXPECT_NE(read_file(out.path + "/report.html").find("data-verdict=\"detected\""), std::string::npos);
}

TEST(Campaign, ShardsMergedAreExactlyTheWholeCampaign)
{
    const std::string file = write_temp_file("clocks.json", kClockCampaign);
    Folder whole, merged, s1, s2, s3;
    ASSERT_EQ(run_cli("--campaign " + file + " --jobs 1 --out " + whole.path).status, 0);
    for (const auto &[shard, folder] : {std::pair{"1/3", &s1}, std::pair{"2/3", &s2}, std::pair{"3/3", &s3}}) {
        const CliResult r = run_cli("--campaign " + file + " --shard " + shard + " --out " + folder->path);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("campaign: 2 runs (shard " + std::string(shard) + " of 6)"), std::string::npos) << r.out;
    }
    const CliResult incomplete = run_cli("--merge " + s1.path + " " + s3.path + " --out " + merged.path);
    EXPECT_EQ(incomplete.status, 2);
    EXPECT_NE(incomplete.out.find("2 of the campaign's 6 runs are in none of the folders (the first: run 1)"), std::string::npos)
        << incomplete.out;
    const CliResult twice = run_cli("--merge " + s1.path + " " + s1.path + " --out " + merged.path);
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.out.find("run 0 is also in another folder"), std::string::npos) << twice.out;

    const CliResult r = run_cli("--merge " + s3.path + " " + s1.path + " " + s2.path + " --out " + merged.path);
    fs::remove(file);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *name : {"campaign.json", "runs.jsonl", "matrix.csv", "report.html"})
        EXPECT_EQ(read_file(merged.path + "/" + name), read_file(whole.path + "/" + name)) << name;
}

TEST(Campaign, RecordsWhatProducedItAndMergesOnlyShardsOfOneBuild)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const std::string file = write_temp_file("clocks.json", kClockCampaign);
    Folder pc, image, merged;
    ASSERT_EQ(run_cli("--campaign " + file + " --shard 1/2 --out " + pc.path).status, 0);
    const CliResult r = run_cli("--campaign " + file + " --shard 2/2 --image " + firmware_image_path() + " --out " + image.path);
    ASSERT_EQ(r.status, 0) << r.out;
    fs::remove(file);

    const auto definition = nlohmann::json::parse(read_file(image.path + "/campaign.json"));
    const auto &made_by = definition.at("provenance");
    EXPECT_EQ(made_by.at("build"), "image");
    EXPECT_EQ(made_by.at("image").at("path"), firmware_image_path());
    EXPECT_EQ(made_by.at("image").at("sha256").get<std::string>().size(), 64U);
    EXPECT_EQ(records_in(image.path).at(0).at("provenance"), made_by) << "each run's record says it too";
    EXPECT_EQ(nlohmann::json::parse(read_file(pc.path + "/campaign.json")).at("provenance").at("build"), "pc");

    const CliResult mixed = run_cli("--merge " + pc.path + " " + image.path + " --out " + merged.path);
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.out.find("made by another simulator or firmware than " + pc.path + " (build: pc against image)"),
              std::string::npos)
        << mixed.out;
    EXPECT_FALSE(fs::exists(merged.path));
}

TEST(Campaign, OptionsThatDoNotFitAreRefused)
{
    const std::string file = write_temp_file("clocks.json", kClockCampaign);
    struct Case {
        std::string args;
        const char *message;
    };
    for (const Case &c : std::vector<Case>{
             {"--campaign " + file, "--campaign: needs --out DIR"},
             {"--campaign " + file + " --out x --run 0x1", "--campaign: --run belongs to a single run"},
             {"--campaign " + file + " --out x --shard 3/2", "--shard 3/2: not I/N with 1 <= I <= N"},
             {"--campaign " + file + " --out x --jobs 0", "--jobs 0: no run would start"},
             {"--campaign /nonexistent.json --out x", "campaign /nonexistent.json: does not exist"},
             {"--merge /nonexistent --out x", "--merge /nonexistent: holds no campaign.json"},
             {"--out x --run 0x1", "--out: belongs to --campaign or --merge"},
         }) {
        const CliResult r = run_cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
    fs::remove(file);
}

} // namespace campaign_test
