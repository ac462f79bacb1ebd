// tqb710-sim --campaign and --merge as a board engineer and a CI matrix use them: the folder
// a campaign writes, read back as tools read it (JSON lines, CSV, the HTML page parsed as
// XML), a run ended by its detect text, and shards merged into exactly the whole.
#include "cli_run.h"
#include "firmware_image.h"
#include "temp_files.h"
#include "xml_children.h"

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

// Gives the file byte for byte, as the merge test needs when it compares whole files. A file that
// cannot be opened reads as an empty string, so the caller's own check on the text is what fails.
std::string read_file(const std::string &path)
{
    // Binary mode keeps line ends untranslated, so the "\n" the tests search for is the "\n" on
    // disk.
    std::ifstream in(path, std::ios::binary);
    // The parentheses around the first iterator keep the compiler from reading such a line as a
    // function declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Parses runs.jsonl a line at a time and keeps the file's order, so an index here is a place in
// the file. It equals the run number only in a whole campaign: in a shard or a sample, read
// record["run"] instead. A line that is not JSON throws, which fails the test.
std::vector<nlohmann::json> records_in(const std::string &folder)
{
    std::vector<nlohmann::json> records;
    std::istringstream lines(read_file(folder + "/runs.jsonl"));
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line));
    return records;
}

// Names an output folder and removes it with all it holds when the test ends, also after a failed
// ASSERT. It does not create the folder: the program under test does, and one test checks that a
// refused merge left none. A copy would remove the same folder a second time, so pass it by
// reference or pointer.
struct Folder {
    std::string path = temp_path("campaign-" + std::to_string(counter()++));
    ~Folder() { fs::remove_all(path); }
    // One count shared by every Folder in the process, returned by reference so that the ++ in
    // path's initializer moves it on. The first Folder gets campaign-0 and the next campaign-1, so
    // a test holding several never has two on one path.
    static int &counter()
    {
        static int n = 0;
        return n;
    }
};

// The first varied path changes slowest, so the run number is 2 * (index of the count) + (index of
// the batch). Run 2 is 3300000 with 0x1, and run 3 is the same count with 0x41. The checks below
// pick runs by these numbers, so reordering the values in kClockCampaign changes what they look
// at.
TEST(Campaign, WritesARecordPerRunAMatrixAndAPageWithAGridPerTestAndItsCauses)
{
    const std::string file = write_temp_file("clocks.json", kClockCampaign);
    Folder out;
    const CliResult r = run_cli("--campaign " + file + " --jobs 2 --out " + out.path);
    // The campaign has ended and the checks read only its folder, so the input goes before the
    // first ASSERT, which would leave the test early.
    fs::remove(file);
    // Four failing runs still give exit status 0: without an "expect" list a failure is a finding
    // of the campaign, not a fault of it.
    ASSERT_EQ(r.status, 0) << r.out;
    // Two of the three counts fail, each with both batches: 2 * 2 = 4 runs.
    EXPECT_NE(r.out.find("campaign: 6 runs, 4 with a failure"), std::string::npos) << r.out;

    const auto records = records_in(out.path);
    ASSERT_EQ(records.size(), 6U);
    // Two jobs may finish out of order, yet the third line must be run 2: records stand in run
    // order.
    EXPECT_EQ(records[2]["run"], 2);
    EXPECT_EQ(records[2]["values"]["clock_counts.CLK95211_OUT0_SYSCLK2"], 3300000);
    EXPECT_EQ(records[2]["values"]["batches[0]"], "0x1");
    EXPECT_EQ(records[2]["exit_status"], 1);
    // 0x80000001 is 2147483649, more than a signed 32-bit integer holds, so the record has to
    // carry it as a positive number.
    EXPECT_EQ(records[2]["batches"][0]["result"], 0x80000001U);
    EXPECT_EQ(records[2]["batches"][0]["tests"][0]["verdict"], "failed");
    EXPECT_EQ(records[2]["cause"], "CLK95211_OUT0_SYSCLK2 = 314.712524416 failed") << "the clock's own line";
    EXPECT_EQ(records[2]["batches"][0]["tests"][0]["cause"], records[2]["cause"]);
    // Run 1 requests 0x41, which gives two tests: Clocks at index 0 and LEDs at index 1. The LED
    // test's good end is "completed", a verdict apart from "passed".
    EXPECT_EQ(records[1]["batches"][0]["tests"][1]["verdict"], "completed");
    EXPECT_TRUE(records[0]["stop"].is_null());

    const std::string csv = read_file(out.path + "/matrix.csv");
    // A column for each varied path in the campaign file's order, then one for each test, with the
    // cause last.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "run,clock_counts.CLK95211_OUT0_SYSCLK2,batches[0],exit_status,Clocks,LEDs,cause");
    // The line ends on both sides make this match a whole row, so an extra or missing column fails
    // too.
    EXPECT_NE(csv.find("\n3,3300000,0x41,1,failed,completed,CLK95211_OUT0_SYSCLK2 = 314.712524416 failed\n"), std::string::npos)
        << csv;

    pugi::xml_document page;
    ASSERT_TRUE(page.load_file((out.path + "/report.html").c_str())) << "the page is well-formed XHTML";
    const pugi::xml_node body = page.child("html").child("body");
    // In pugixml a lookup that finds nothing gives a null node, whose text and attributes are
    // empty strings. A missing section therefore shows as a failed comparison rather than a crash,
    // here and in the longer chains below.
    EXPECT_STREQ(body.find_child_by_attribute("p", "id", "description").text().get(),
                 "CLK95211_OUT0_SYSCLK2 inside, outside and stopped");
    const pugi::xml_node tests = body.find_child_by_attribute("section", "id", "totals-section").find_child_by_attribute("table", "id", "tests");
    // The first row is the table's head, so its next sibling is the first test's row.
    const pugi::xml_node clocks = tests.child("tr").next_sibling("tr");
    EXPECT_STREQ(clocks.child("td").text().get(), "Clocks");
    EXPECT_STREQ(clocks.last_child().text().get(), "67 %") << "four of six runs";

    // Two varied paths: a grid per test, the path with more values across.
    const pugi::xml_node grids = body.find_child_by_attribute("section", "id", "grids");
    const pugi::xml_node clock_grid = grids.find_child_by_attribute("div", "data-test", "Clocks").child("table");
    // The count has three values and the batch two, so the count runs across although neither axis
    // is named in the campaign file.
    EXPECT_STREQ(clock_grid.attribute("data-across").value(), "clock_counts.CLK95211_OUT0_SYSCLK2");
    EXPECT_STREQ(clock_grid.attribute("data-down").value(), "batches[0]");
    const auto rows = xml_children(clock_grid, "tr");
    ASSERT_EQ(rows.size(), 3U) << "a head and a row per request";
    std::vector<std::string> head;
    for (pugi::xml_node th : rows[0].children("th"))
        head.push_back(th.child_value("span"));
    // The corner cell names both axes, and the count's path is shortened to its last part. The
    // values keep the campaign file's order, unsorted.
    EXPECT_EQ(head, (std::vector<std::string>{"batches[0] \u2193 / CLK95211_OUT0_SYSCLK2 \u2192", "3355443", "3300000", "0"}));
    EXPECT_STREQ(rows[2].child("th").child_value("span"), "0x41");
    // rows[1] is batch 0x1, so its cells are runs 0, 2 and 4, and cells[1] is the run 2 whose
    // record was checked above.
    const auto cells = xml_children(rows[1], "td");
    ASSERT_EQ(cells.size(), 3U);
    EXPECT_STREQ(cells[0].attribute("data-verdict").value(), "passed");
    EXPECT_STREQ(cells[0].text().get(), "P");
    EXPECT_STREQ(cells[1].attribute("class").value(), "cell v-failed");
    // text() gives only the cell's own "F"; the number sits in a <sub> element and is the cause's
    // number in the table of causes, here 1.
    EXPECT_EQ(std::string(cells[1].text().get()) + cells[1].child_value("sub"), "F1") << "its letter and its cause's number";
    EXPECT_STREQ(cells[1].attribute("title").value(),
                 "run 2: clock_counts.CLK95211_OUT0_SYSCLK2=3300000, batches[0]=0x1 | Clocks: failed | CLK95211_OUT0_SYSCLK2 = "
                 "314.712524416 failed");
    // The first row under the head is batch 0x1 again. A test that a run did not request keeps its
    // cell, marked "not run", so the grid has no holes.
    const pugi::xml_node leds_grid = grids.find_child_by_attribute("div", "data-test", "LEDs").child("table");
    EXPECT_STREQ(leds_grid.child("tr").next_sibling("tr").child("td").attribute("data-verdict").value(), "not run")
        << "the LED test was not requested in batch 0x1";

    // The causes, visible without hover: each line once, its numbers left out, with its runs
    // and values.
    const pugi::xml_node causes = body.find_child_by_attribute("section", "id", "causes-section").find_child_by_attribute("table", "id", "causes");
    const auto cause_rows = xml_children(causes, "tr");
    ASSERT_EQ(cause_rows.size(), 2U) << "a head and one line: the clock's, whatever it read";
    std::vector<std::string> cause;
    for (pugi::xml_node td : cause_rows[1].children("td"))
        cause.push_back(td.text().get());
    EXPECT_EQ(cause, (std::vector<std::string>{"1", "Clocks", "CLK95211_OUT0_SYSCLK2 = \u2026.\u2026 failed", "4",
                                               "CLK95211_OUT0_SYSCLK2 0, 3300000; batches[0] 0x1, 0x41",
                                               "run 2: CLK95211_OUT0_SYSCLK2 = 314.712524416 failed"}));
    const std::string text = read_file(out.path + "/report.html");
    // The first "http:" on the page has to be the XHTML namespace, an identifier that a browser
    // does not load.
    EXPECT_EQ(text.find("http:"), text.find("http://www.w3.org")) << "nothing is fetched from the network";
}

// One varied path: a row of boxes, each its value over its cell; object values shortened,
// with a legend giving each in full.
TEST(Campaign, OnePathIsARowAndAbbreviatedValuesHaveALegend)
{
    const std::string file = write_temp_file("ospi.json", R"({"description": "two OSPI faults",
        "base": {"batches": ["0x10"]},
        "vary": {"ospi.faults": [[{"kind": "program_ignored"}], [{"kind": "controller_never_idle"}], [{"kind": "dma_stuck", "nth": 3}]]}})");
    Folder out;
    // No --jobs here: the option may be left out.
    const CliResult r = run_cli("--campaign " + file + " --out " + out.path);
    fs::remove(file);
    ASSERT_EQ(r.status, 0) << r.out;
    pugi::xml_document page;
    ASSERT_TRUE(page.load_file((out.path + "/report.html").c_str()));
    const pugi::xml_node grids = page.child("html").child("body").find_child_by_attribute("section", "id", "grids");
    // With a single path there is no second axis, so the test's block holds a "row" div in place
    // of a table.
    const pugi::xml_node row = grids.find_child_by_attribute("div", "data-test", "OSPI").find_child_by_attribute("div", "class", "row");
    std::vector<std::string> labels, letters;
    for (pugi::xml_node box : row.children("div")) {
        labels.push_back(box.find_child_by_attribute("div", "class", "label").text().get());
        letters.push_back(box.last_child().text().get());
    }
    // A fault is shortened to its kind, followed by its other value if it has one: {"kind":
    // "dma_stuck", "nth": 3} becomes "dma_stuck 3".
    EXPECT_EQ(labels, (std::vector<std::string>{"program_ignored", "controller_never_idle", "dma_stuck 3"}));
    EXPECT_EQ(letters, (std::vector<std::string>{"F", "F", "P"}));
    const pugi::xml_node legend = page.child("html").child("body").find_child_by_attribute("section", "id", "values")
                                      .find_child_by_attribute("table", "data-axis", "ospi.faults");
    // The last row's last cell is the third value in full, as compact JSON without spaces.
    EXPECT_STREQ(legend.last_child().last_child().text().get(), R"([{"kind":"dma_stuck","nth":3}])");
}

// Three varied paths: a grid of the two with most values for each value of the third.
TEST(Campaign, MorePathsAreAGridPerValueOfTheRest)
{
    // The paths have 2, 2 and 3 values, 12 runs in all. The one with three goes across. The other
    // two tie, and batches[0], named first, goes down, which leaves CLK95211_OUT0_SYSCLK2 to split
    // the grids.
    const std::string file = write_temp_file("three.json", R"({"description": "three paths",
        "base": {"batches": ["0x1"]},
        "vary": {"batches[0]": ["0x1", "0x41"], "clock_counts.CLK95211_OUT0_SYSCLK2": [3355443, 0],
                 "clock_counts.CLK95211_OUT1_SYSCLK1": [3355443, 0, 3300000]}})");
    Folder out;
    ASSERT_EQ(run_cli("--campaign " + file + " --out " + out.path).status, 0);
    fs::remove(file);
    pugi::xml_document page;
    ASSERT_TRUE(page.load_file((out.path + "/report.html").c_str()));
    const pugi::xml_node clocks = page.child("html").child("body").find_child_by_attribute("section", "id", "grids")
                                      .find_child_by_attribute("div", "data-test", "Clocks");
    std::vector<std::string> captions;
    for (pugi::xml_node table : clocks.children("table")) {
        captions.push_back(table.child_value("caption"));
        EXPECT_STREQ(table.attribute("data-across").value(), "clock_counts.CLK95211_OUT1_SYSCLK1");
    }
    // One table for each of the leftover path's two values, in the file's order, its caption
    // naming the value.
    EXPECT_EQ(captions, (std::vector<std::string>{"CLK95211_OUT0_SYSCLK2 = 3355443", "CLK95211_OUT0_SYSCLK2 = 0"}));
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
    // find_first_of looks for either character, so a lone carriage return or a lone escape fails
    // the check.
    EXPECT_EQ(r.out.find_first_of("\r\033"), std::string::npos) << r.out;
    // The failed count and the seconds are left open: they depend on which run ends first and on
    // the machine's speed.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("^tqb710-sim: campaign 1 of 6 runs, [0-9]+ failed, about [0-9]+ s left\n")))
        << r.out;
}

// A run whose output shows the "detect" text is ended there. The line that held it becomes the
// run's "detected" and its cause, and the verdict is "detected" instead of "failed".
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
    // An end by detect text is not recorded as a "stop", so a reader must look at "detected" to
    // tell it.
    EXPECT_TRUE(records[0]["stop"].is_null());
    EXPECT_NE(read_file(out.path + "/report.html").find("data-verdict=\"detected\""), std::string::npos);
}

// The files of a merge must equal, byte for byte, those of one campaign run with a single job.
// Nothing that differs between the two ways, such as a time, a job count, a shard or a folder's
// name, may therefore get into them.
TEST(Campaign, ShardsMergedAreExactlyTheWholeCampaign)
{
    const std::string file = write_temp_file("clocks.json", kClockCampaign);
    Folder whole, merged, s1, s2, s3;
    ASSERT_EQ(run_cli("--campaign " + file + " --jobs 1 --out " + whole.path).status, 0);
    // The folders go in as pointers: a Folder copied into the list would remove the directory when
    // the list is destroyed.
    for (const auto &[shard, folder] : {std::pair{"1/3", &s1}, std::pair{"2/3", &s2}, std::pair{"3/3", &s3}}) {
        const CliResult r = run_cli("--campaign " + file + " --shard " + shard + " --out " + folder->path);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("campaign: 2 runs (shard " + std::string(shard) + " of 6)"), std::string::npos) << r.out;
    }
    const CliResult incomplete = run_cli("--merge " + s1.path + " " + s3.path + " --out " + merged.path);
    EXPECT_EQ(incomplete.status, 2);
    // Run 1 is the first one missing without shard 2, while shard 1 holds run 0. Shards are thus
    // not blocks of neighbouring runs: blocks of two would have made run 2 the first missing.
    EXPECT_NE(incomplete.out.find("2 of the campaign's 6 runs are in none of the folders (the first: run 1)"), std::string::npos)
        << incomplete.out;
    // Both refused merges name the same output folder as the good one further down, which must
    // still be able to use it.
    const CliResult twice = run_cli("--merge " + s1.path + " " + s1.path + " --out " + merged.path);
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.out.find("run 0 is also in another folder"), std::string::npos) << twice.out;

    // The shards are named out of order on purpose: the merge sorts by run number, not by the
    // order of its arguments.
    const CliResult r = run_cli("--merge " + s3.path + " " + s1.path + " " + s2.path + " --out " + merged.path);
    fs::remove(file);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *name : {"campaign.json", "runs.jsonl", "matrix.csv", "report.html"})
        EXPECT_EQ(read_file(merged.path + "/" + name), read_file(whole.path + "/" + name)) << name;
}

TEST(Campaign, RecordsWhatProducedItAndMergesOnlyShardsOfOneBuild)
{
    // Stands before the temporary file and the folders, so a skipped test has nothing to clean up.
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const std::string file = write_temp_file("clocks.json", kClockCampaign);
    Folder pc, image, merged;
    ASSERT_EQ(run_cli("--campaign " + file + " --shard 1/2 --out " + pc.path).status, 0);
    // The second half runs on the firmware image and the first on the PC build: same campaign
    // file, fitting shards, so only the build can make the merge refuse them.
    const CliResult r = run_cli("--campaign " + file + " --shard 2/2 --image " + firmware_image_path() + " --out " + image.path);
    ASSERT_EQ(r.status, 0) << r.out;
    fs::remove(file);

    const auto definition = nlohmann::json::parse(read_file(image.path + "/campaign.json"));
    // at() throws when a key is missing, whereas [] on a const json must not be given a key that
    // is not there.
    const auto &made_by = definition.at("provenance");
    EXPECT_EQ(made_by.at("build"), "image");
    EXPECT_EQ(made_by.at("image").at("path"), firmware_image_path());
    // A SHA-256 is 32 bytes, written as 64 hex digits.
    EXPECT_EQ(made_by.at("image").at("sha256").get<std::string>().size(), 64U);
    EXPECT_EQ(records_in(image.path).at(0).at("provenance"), made_by) << "each run's record says it too";
    EXPECT_EQ(nlohmann::json::parse(read_file(pc.path + "/campaign.json")).at("provenance").at("build"), "pc");

    const CliResult mixed = run_cli("--merge " + pc.path + " " + image.path + " --out " + merged.path);
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.out.find("made by another simulator or firmware than " + pc.path + " (build: pc against image)"),
              std::string::npos)
        << mixed.out;
    // The builds are compared before anything is written, so a refused merge does not even create
    // its folder.
    EXPECT_FALSE(fs::exists(merged.path));
}

// A CI job gates on what a campaign states: an expectation a run breaks names the run and
// what it did instead, in the summary and on the page, and the campaign exits 1.
TEST(Campaign, ABrokenExpectationFailsTheCampaignNamingItsRunsAndWhatTheyDid)
{
    // Runs 0, 1 and 2 are the counts 3355443, 3300000 and 0. expect[0] is broken by run 0, which
    // passes. expect[1] covers runs 1 and 2 by its range, ends included, and holds. expect[2] is
    // broken because run 1's cause names SYSCLK2. expect[3] holds: "0x333333" is 3355443 written
    // in hex, so it picks run 0.
    const std::string file = write_temp_file("expect.json", R"({"description": "a clock's window",
        "base": {"batches": ["0x1"]},
        "vary": {"clock_counts.CLK95211_OUT0_SYSCLK2": [3355443, 3300000, 0]},
        "expect": [
          {"finding": "every run is caught", "runs": "caught"},
          {"where": {"clock_counts.CLK95211_OUT0_SYSCLK2": {"from": 0, "to": 3300000}}, "test": "Clocks", "runs": "caught",
           "cause": "CLK95211_OUT0_SYSCLK2 ="},
          {"where": {"clock_counts.CLK95211_OUT0_SYSCLK2": [3300000]}, "test": "Clocks", "cause": "SYSCLK1"},
          {"where": {"clock_counts.CLK95211_OUT0_SYSCLK2": ["0x333333"]}, "runs": "passed"}]})");
    Folder out;
    const CliResult r = run_cli("--campaign " + file + " --out " + out.path);
    // Status 1 means broken expectations; a command line or merge that is refused gives 2.
    ASSERT_EQ(r.status, 1) << r.out;
    // Compared as one block, so the two broken expectations must follow each other with nothing
    // about the two that hold. One with a "finding" is titled by it and then says what it states;
    // one without is titled by the statement itself.
    EXPECT_NE(r.out.find("expectations: 2 of 4 broken\n"
                         "  expect[0] (every run is caught): broken by 1 run of 3\n"
                         "    it states: every run: caught\n"
                         "    run 0 (clock_counts.CLK95211_OUT0_SYSCLK2=3355443): every test passed\n"
                         "  expect[2] (runs with clock_counts.CLK95211_OUT0_SYSCLK2 3300000: the Clocks test's cause holds "
                         "\"SYSCLK1\"): broken by 1 run of 1\n"
                         "    run 1 (clock_counts.CLK95211_OUT0_SYSCLK2=3300000): Clocks failed: CLK95211_OUT0_SYSCLK2 = "
                         "314.712524416 failed\n"),
              std::string::npos)
        << r.out;

    pugi::xml_document page;
    // The page is written although the campaign exits 1, so a failed CI job still has its report.
    ASSERT_TRUE(page.load_file((out.path + "/report.html").c_str()));
    const pugi::xml_node section = page.child("html").child("body").find_child_by_attribute("section", "id", "expectations");
    EXPECT_STREQ(section.find_child_by_attribute("p", "id", "expectations-verdict").text().get(), "2 of 4 expectations broken.");
    // Rows are keyed by the expectation's index in the file, the same number as in expect[0] of
    // the summary.
    const pugi::xml_node first = section.child("table").find_child_by_attribute("tr", "data-expect", "0");
    EXPECT_STREQ(first.attribute("class").value(), "broken");
    EXPECT_STREQ(first.last_child().text().get(), "BROKEN by 1 run");
    EXPECT_STREQ(first.child("td").next_sibling("td").child("ul").child("li").text().get(),
                 "run 0 (clock_counts.CLK95211_OUT0_SYSCLK2=3355443): every test passed");
    EXPECT_STREQ(section.child("table").find_child_by_attribute("tr", "data-expect", "1").last_child().text().get(), "holds");

    // The same campaign, its expectations kept: exit 0.
    std::string kept = read_file(file);
    const std::string wrong_cause = "\"cause\": \"SYSCLK1\"", every_run = "{\"finding\": \"every run is caught\", \"runs\": \"caught\"},";
    // "SYSCLK2" is part of run 1's cause, so this expectation now holds. If the campaign text
    // above is edited so that the search finds nothing, replace() throws.
    kept.replace(kept.find(wrong_cause), wrong_cause.size(), "\"cause\": \"SYSCLK2\"");
    // The removed text includes the comma after the entry, which keeps the list valid JSON and
    // leaves three expectations.
    kept.replace(kept.find(every_run), every_run.size(), "");
    // The temporary stream closes at the end of this statement, so the new text is on disk before
    // the next campaign reads it.
    std::ofstream(file) << kept;
    // Writes into the folder of the campaign before it: a new campaign may replace a finished one.
    const CliResult holds = run_cli("--campaign " + file + " --out " + out.path);
    EXPECT_EQ(holds.status, 0) << holds.out;
    EXPECT_NE(holds.out.find("expectations: all 3 hold\n"), std::string::npos) << holds.out;
    fs::remove(file);
}

// --sample runs every N-th run (the file's N, or the option's), and the first run of each
// expectation those miss; the folder says it is a sample.
TEST(Campaign, SampleTakesEveryNthRunAndARunOfEachExpectation)
{
    const std::string file = write_temp_file("sample.json", R"({"description": "a sample",
        "base": {"batches": ["0x1"]},
        "vary": {"clock_counts.CLK95211_OUT0_SYSCLK2": {"from": 3355440, "to": 3355449}},
        "sample": {"every": 4},
        "expect": [{"where": {"clock_counts.CLK95211_OUT0_SYSCLK2": [3355447]}, "runs": "passed"}]})");
    Folder out;
    // --sample stands without a number here, so the file's "every": 4 applies.
    const CliResult r = run_cli("--campaign " + file + " --sample --out " + out.path);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("campaign: 4 runs (a sample of 10: every 4th, and the first of each expectation's runs those miss)"),
              std::string::npos)
        << r.out;
    std::vector<int> runs;
    for (const auto &record : records_in(out.path))
        runs.push_back(record["run"]);
    // The range gives ten runs, 0 to 9. Every 4th is 0, 4 and 8. The expectation's value 3355447
    // is run 7 (3355447 - 3355440), which those miss, so it is added in its place by number.
    EXPECT_EQ(runs, (std::vector<int>{0, 4, 7, 8}));
    EXPECT_EQ(nlohmann::json::parse(read_file(out.path + "/campaign.json"))["sample"],
              nlohmann::json::parse(R"({"every": 4, "runs": [0, 4, 7, 8]})"));
    EXPECT_NE(read_file(out.path + "/report.html").find("A sample: 4 of the campaign's 10 runs"), std::string::npos);

    // The option's 3 wins over the file's 4. The folder is used again, and the list below shows
    // that the old records were replaced, not added to.
    const CliResult three = run_cli("--campaign " + file + " --sample 3 --out " + out.path);
    ASSERT_EQ(three.status, 0) << three.out;
    runs.clear();
    for (const auto &record : records_in(out.path))
        runs.push_back(record["run"]);
    // Every 3rd run is 0, 3, 6 and 9, and run 7 is added for the expectation again.
    EXPECT_EQ(runs, (std::vector<int>{0, 3, 6, 7, 9}));
    fs::remove(file);
}

// Each case must be refused with status 2 and a message naming the option or file at fault. The
// outputs x and y are relative paths, so a case that was accepted by mistake would write into the
// working directory.
TEST(Campaign, OptionsThatDoNotFitAreRefused)
{
    const std::string file = write_temp_file("clocks.json", kClockCampaign);
    struct Case {
        std::string args;
        std::string message;
    };
    for (const Case &c : std::vector<Case>{
             {"--campaign " + file, "--campaign: needs --out DIR"},
             {"--campaign " + file + " --out x --run 0x1", "--campaign: --run belongs to a single run"},
             {"--campaign " + file + " --out x --shard 3/2", "--shard 3/2: not I/N with 1 <= I <= N"},
             {"--campaign " + file + " --out x --jobs 0", "--jobs 0: no run would start"},
             {"--campaign /nonexistent.json --out x", "campaign /nonexistent.json: does not exist"},
             {"--merge /nonexistent --out x", "--merge /nonexistent: holds no campaign.json"},
             {"--out x --run 0x1", "--out: belongs to --campaign or --merge"},
             {"--campaign " + file + " --out x --sample", "--sample: campaign " + file + " names no sample"},
             {"--campaign " + file + " --out x --sample 0", "--sample 0: a sample of every 0th run holds no run"},
             {"--merge x --out y --sample 2", "--sample: belongs to --campaign"},
         }) {
        const CliResult r = run_cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        // Only part of the output is matched, and the arguments are printed on failure because the
        // cases share this one line.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
    fs::remove(file);
}

} // namespace campaign_test
