// What a run's reports say about time and about what produced them, at the level a board
// engineer meets them: the JSON's timeline, the console with --timestamps, the trace
// events, the HTML page in a real browser, and the VCD in a real sample-based viewer.
#include "cli_run.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace run_reports_test {

namespace fs = std::filesystem;

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A path in the temporary folder, removed at the end of the test.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string &name) : path(temp_path(name)) {}
    ~TempFile() { fs::remove_all(path); }
};

TEST(RunReports, JsonGivesEveryRequestedTestAndWhereTheTimeWent)
{
    // The second batch is never reached: the buttons wait for nobody until the watchdog.
    TempFile scenario("unreached.json"), json("unreached-report.json");
    std::ofstream(scenario.path) << R"({"batches": ["0x81", "0x3"], "operator": {"mode": "absent"}, "watchdog_s": 5})";
    const CliResult r = run_cli("--quiet --json " + json.path + " " + scenario.path);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("batch 2: request 0x003 (never requested: the run ended first)\n  Clocks       (not run)\n"
                         "  RTC          (not run)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tests: 1 passed, 0 failed, 1 unfinished, 2 not run\n"), std::string::npos) << r.out;

    const nlohmann::json report = nlohmann::json::parse(read_file(json.path));
    EXPECT_EQ(report.at("provenance").at("build"), "pc");
    EXPECT_FALSE(report.at("provenance").at("commit").get<std::string>().empty());
    ASSERT_EQ(report.at("batches").size(), 2U);
    const auto &first = report["batches"][0];
    const auto &clocks = first.at("tests").at(0);
    EXPECT_EQ(clocks.at("outcome"), "passed");
    EXPECT_DOUBLE_EQ(clocks.at("end_s").get<double>(), clocks.at("start_s").get<double>() + clocks.at("virtual_s").get<double>());
    // The executive pauses a second after each result line; the console is still draining
    // it as the pause starts, so a little less shows.
    EXPECT_NEAR(clocks.at("pause_after_s").get<double>(), 1.0, 0.02);
    EXPECT_NEAR(first.at("start_s").get<double>() + first.at("request_wait_s").get<double>(),
                clocks.at("start_s").get<double>(), 1e-9);
    const auto &buttons = first.at("tests").at(1);
    EXPECT_EQ(buttons.at("outcome"), "unfinished");
    EXPECT_EQ(buttons.at("cause").at(0).get<std::string>().rfind("core stopped: watchdog", 0), 0U);
    EXPECT_TRUE(buttons.at("pause_after_s").is_null());
    const auto &second = report["batches"][1];
    EXPECT_TRUE(second.at("start_s").is_null());
    for (const auto &t : second.at("tests")) {
        EXPECT_EQ(t.at("outcome"), "not run");
        EXPECT_TRUE(t.at("start_s").is_null());
    }

    // The firmware's spans cover the run from power-on without a gap or an overlap.
    double covered_to = 0;
    for (const auto &span : report.at("timeline")) {
        const std::string kind = span.at("kind");
        if (kind != "start-up" && kind != "request wait" && kind != "test" && kind != "pause")
            continue;
        EXPECT_NEAR(span.at("start_s").get<double>(), covered_to, 1e-9) << span.dump();
        covered_to = span.at("end_s").get<double>();
    }
    EXPECT_NEAR(covered_to, report.at("virtual_s").get<double>(), 1e-9);
    bool prompted = false;
    for (const auto &span : report.at("timeline"))
        prompted |= span.at("kind") == "operator prompt" && span.at("label") == "Press buttons SW7 or SW6 (1 of 2)";
    EXPECT_TRUE(prompted) << "the prompt nobody answered is on the timeline";
}

TEST(RunReports, TimestampsPrefixTheStreamedConsoleAndLeaveTheReportsAsTheyWere)
{
    TempFile plain("plain.transcript"), stamped("stamped.transcript");
    const CliResult without = run_cli("--run 0x1 --transcript " + plain.path);
    const CliResult with = run_cli("--run 0x1 --timestamps --transcript " + stamped.path);
    EXPECT_EQ(with.status, 0) << with.out;
    EXPECT_EQ(read_file(stamped.path), read_file(plain.path));
    EXPECT_NE(with.out.find("\r[   0.002169] \n[   0.002256] ********************************************************\r\n"),
              std::string::npos)
        << with.out;
    // A line that starts with a carriage return gets it before its time, so that a terminal
    // does not write the line over the time.
    EXPECT_NE(with.out.find("\n\r[   0.0"), std::string::npos) << with.out;
    EXPECT_EQ(without.out.find("[   0."), std::string::npos);
    EXPECT_TRUE(std::regex_search(with.out, std::regex(R"(\n\r\[ +[0-9]+\.[0-9]{6}\] Clocks Test PASSED!!)"))) << with.out;
}

// A line's time is its first byte other than a carriage return, in the JSON (which the page
// and the summary read) as in the streamed console: the flash's failure lines open with a
// carriage return printed long before their text.
TEST(RunReports, JsonTimesEachConsoleLineAsTimestampsDo)
{
    TempFile json("line-times.json");
    const CliResult r = run_cli("--timestamps --json " + json.path + " " + std::string(TQB710_CATALOGUE_DIR) +
                                "/flash-read-back-dma-stuck.json");
    EXPECT_EQ(r.status, 1) << r.out;
    std::vector<std::string> streamed;
    const std::regex stamp(R"(\[ *([0-9]+\.[0-9]{6})\] )");
    for (auto m = std::sregex_iterator(r.out.begin(), r.out.end(), stamp); m != std::sregex_iterator(); ++m)
        streamed.push_back((*m)[1]);
    const nlohmann::json report = nlohmann::json::parse(read_file(json.path));
    std::vector<std::string> recorded;
    for (const auto &t : report.at("console_line_start_s")) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", t.get<double>());
        recorded.push_back(text);
    }
    EXPECT_EQ(recorded, streamed);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n\r\[ +2[0-9]\.[0-9]{6}\] Flash read failed)"))) << r.out;
}

TEST(RunReports, TraceEventsHoldTheTestsPausesAndLongDeviceWaits)
{
    TempFile trace("trace.json");
    const CliResult r = run_cli("--quiet --trace-events " + trace.path + " " + std::string(TQB710_CATALOGUE_DIR) +
                                "/flash-program-never-ready.json");
    EXPECT_EQ(r.status, 1) << r.out;
    const nlohmann::json doc = nlohmann::json::parse(read_file(trace.path));
    std::map<std::string, int> tracks;
    for (const auto &e : doc.at("traceEvents")) {
        if (e.at("ph") == "M" && e.at("name") == "thread_name")
            tracks[e.at("args").at("name")] = e.at("tid");
    }
    auto find = [&](const std::string &track, const std::string &name) -> const nlohmann::json * {
        for (const auto &e : doc.at("traceEvents")) {
            if (e.at("ph") == "X" && e.at("tid") == tracks.at(track) && e.at("name") == name)
                return &e;
        }
        return nullptr;
    };
    const nlohmann::json *ospi = find("tests", "OSPI");
    ASSERT_NE(ospi, nullptr);
    EXPECT_EQ(ospi->at("args").at("outcome"), "failed");
    EXPECT_EQ(ospi->at("args").at("cause"), "Flash write failed");
    EXPECT_NE(find("tests", "pause after OSPI"), nullptr);
    const nlohmann::json *batch = find("batches", "batch 1 request 0x010");
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->at("args").at("result"), "0x80000010") << "as every other report gives the register";
    EXPECT_NE(find("flash", "busy erasing"), nullptr);
    const nlohmann::json *stuck = find("flash", "never ready (fault)");
    ASSERT_NE(stuck, nullptr);
    // Each of the test's status waits lasts about a second: the stuck flash is most of its time.
    EXPECT_GT(stuck->at("dur").get<double>(), 0.8 * ospi->at("dur").get<double>());
    EXPECT_NE(find("console", "transmit FIFO full, draining at its baud"), nullptr);
    EXPECT_EQ(doc.at("otherData").at("build"), "pc");
}

// Debian's Chromium, headless, as a person's browser would render the page.
CliResult chromium(const std::string &args)
{
    return run_command("chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
                       "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
                       temp_path("chromium-profile") + " " + args);
}

TEST(RunReports, HtmlPageShowsTheCausesTheTimelineAndTheConsoleInABrowser)
{
    TempFile page("run.html"), shot("run.png"), profile("chromium-profile");
    const CliResult r = run_cli("--quiet --html " + page.path + " " + std::string(TQB710_CATALOGUE_DIR) + "/operator-absent.json");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(read_file(page.path).find("http:"), read_file(page.path).find("http://www.w3.org")) << "nothing fetched";

    const CliResult dom = chromium("--dump-dom file://" + page.path);
    ASSERT_EQ(dom.status, 0) << dom.out;
    EXPECT_NE(dom.out.find(R"(<tr data-test="Buttons" data-outcome="failed">)"), std::string::npos) << dom.out;
    EXPECT_NE(dom.out.find(R"(<td class="cause">Button read timeout</td>)"), std::string::npos);
    EXPECT_NE(dom.out.find(R"(<tr class="cause"><td class="t">)"), std::string::npos) << "the cause line is marked";
    EXPECT_NE(dom.out.find("Press buttons SW7 or SW6 (1 of 2)"), std::string::npos);
    EXPECT_NE(dom.out.find(R"(<svg xmlns="http://www.w3.org/2000/svg")"), std::string::npos);
    EXPECT_NE(dom.out.find("<title>pause after LEDs: "), std::string::npos);
    EXPECT_NE(dom.out.find("<th>build</th><td>pc</td>"), std::string::npos);

    const CliResult screenshot = chromium("--window-size=1100,1400 --screenshot=" + shot.path + " file://" + page.path);
    ASSERT_EQ(screenshot.status, 0) << screenshot.out;
    EXPECT_GT(fs::file_size(shot.path), 10000U) << "a page was drawn";
}

TEST(RunReports, VcdOpensInASampleBasedViewerWithTheTestUnderWay)
{
    TempFile vcd("run.vcd");
    ASSERT_EQ(run_cli("--quiet --run 0x1C0 --vcd " + vcd.path).status, 0);
    const CliResult shown = run_command("sigrok-cli -I vcd -i " + vcd.path + " --show");
    ASSERT_EQ(shown.status, 0) << shown.out;
    for (const char *channel : {"- led0: logic", "- SW7: logic", "- dip3: logic", "- buttons: logic", "- dip_switches: logic"})
        EXPECT_NE(shown.out.find(channel), std::string::npos) << channel << "\n" << shown.out;
}

} // namespace run_reports_test
