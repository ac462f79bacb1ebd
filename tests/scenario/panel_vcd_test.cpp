// The operator's lines over virtual time: the Value Change Dump of --vcd and the LED writes
// of the report, on a batch with the default operator and through the command line.
#include "bench/panel_vcd.h"
#include "cli_run.h"
#include "run/run_isolated.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace panel_vcd_test {

using vboard::RunReport;
using vboard::Scenario;

// The dump's times are whole microseconds, each change rounded to the nearest.
constexpr double kRoundingUs = 0.5;

// A dump read back: each wire's name by code and its values over time (us), from time 0.
struct Dump {
    std::string header; // up to and including $enddefinitions
    std::map<std::string, std::string> names;
    std::map<std::string, std::vector<std::pair<uint64_t, int>>> changes; // by name
    uint64_t last_time = 0;
};

Dump read_dump(const std::string &path)
{
    Dump d;
    std::ifstream in(path);
    std::string line;
    bool in_header = true;
    uint64_t now = 0;
    while (std::getline(in, line)) {
        if (in_header) {
            d.header += line + "\n";
            std::istringstream words(line);
            std::string keyword, type, width, code, name;
            if (words >> keyword >> type >> width >> code >> name && keyword == "$var")
                d.names[code] = name;
            in_header = line != "$enddefinitions $end";
        } else if (line[0] == '#') {
            now = std::stoull(line.substr(1));
            d.last_time = now;
        } else if (line[0] == '0' || line[0] == '1') {
            d.changes[d.names.at(line.substr(1))].emplace_back(now, line[0] - '0');
        }
    }
    return d;
}

TEST(PanelVcd, DumpsTheLedsButtonsSwitchesAndTheTestUnderWayAsTheyChange)
{
    const std::string path = temp_path("panel.vcd");
    Scenario s;
    s.batches = {0x1C0};
    vboard::RunStreams streams;
    streams.vcd_path = path;
    const RunReport r = vboard::run_isolated(s, streams);
    ASSERT_FALSE(r.stopped) << r.stopped->reason;
    const Dump d = read_dump(path);
    std::filesystem::remove(path);

    EXPECT_NE(d.header.find("$timescale 1us $end\n"), std::string::npos) << d.header;
    std::vector<std::string> names;
    for (const auto &[code, name] : d.names)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"led0", "led1", "led2", "led3", "SW7", "SW6", "dip0", "dip1", "dip2", "dip3",
                                               "clocks", "rtc", "solnara", "dram", "ospi", "pl_uart", "leds", "buttons",
                                               "dip_switches"}));
    // Each test's wire is high from its start to its result line, one test at a time.
    const std::vector<std::pair<const char *, const char *>> tests = {{"leds", "LEDs"}, {"buttons", "Buttons"}, {"dip_switches", "DIP Switches"}};
    ASSERT_EQ(r.batches.at(0).tests.size(), tests.size());
    for (size_t t = 0; t < tests.size(); ++t) {
        const vboard::TestRecord &record = r.batches[0].tests[t];
        EXPECT_EQ(record.name, tests[t].second);
        const auto &c = d.changes.at(tests[t].first);
        ASSERT_EQ(c.size(), 3U) << tests[t].first;
        EXPECT_NEAR(static_cast<double>(c[1].first), record.start_s * 1e6, kRoundingUs) << tests[t].first << " starts";
        EXPECT_EQ(c[1].second, 1);
        EXPECT_NEAR(static_cast<double>(c[2].first), (record.start_s + record.virtual_s) * 1e6, kRoundingUs)
            << tests[t].first << " ends";
        EXPECT_EQ(c[2].second, 0);
    }
    EXPECT_EQ(d.changes.at("clocks").size(), 1U) << "a test not run stays low";

    // Each LED follows its bit of the values written, at the time of the write.
    for (unsigned led = 0; led < 4; ++led) {
        std::vector<std::pair<uint64_t, int>> expected = {{0, 0}};
        for (const vboard::LedWrite &w : r.led_writes) {
            const int level = (w.value >> led) & 1;
            if (level != expected.back().second)
                expected.emplace_back(std::llround(w.virtual_s * 1e6), level);
        }
        const auto &actual = d.changes.at("led" + std::to_string(led));
        ASSERT_EQ(actual.size(), expected.size()) << "led" << led;
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(static_cast<double>(actual[i].first), static_cast<double>(expected[i].first), 1.0);
            EXPECT_EQ(actual[i].second, expected[i].second);
        }
    }
    // The default operator presses SW7, then SW6, each once; then the switches go on in
    // order and off in order.
    for (const char *button : {"SW7", "SW6"}) {
        const auto &c = d.changes.at(button);
        ASSERT_EQ(c.size(), 3U) << button;
        EXPECT_EQ(c[1].second, 1);
        EXPECT_EQ(c[2].second, 0);
        EXPECT_NEAR(static_cast<double>(c[2].first - c[1].first), 0.3e6, 2 * kRoundingUs) << "held 0.3 s";
    }
    EXPECT_LT(d.changes.at("SW7")[1].first, d.changes.at("SW6")[1].first);
    for (unsigned n = 0; n < 4; ++n) {
        const auto &c = d.changes.at("dip" + std::to_string(n));
        ASSERT_EQ(c.size(), 3U) << n;
        const double first_on = static_cast<double>(d.changes.at("dip0")[1].first);
        EXPECT_NEAR(static_cast<double>(c[1].first), first_on + n * 0.5e6, 2 * kRoundingUs) << "switch " << n << " on";
        EXPECT_NEAR(static_cast<double>(c[2].first), first_on + (4 + n) * 0.5e6, 2 * kRoundingUs) << "switch " << n << " off";
    }
    EXPECT_NEAR(static_cast<double>(d.last_time), r.virtual_s * 1e6, kRoundingUs) << "the dump ends with the run";
}

TEST(PanelVcd, CommandLineWritesTheDumpAndTheLedWritesOfTheReport)
{
    const std::string vcd = temp_path("cli.vcd"), report = temp_path("cli.json");
    const CliResult r = run_cli("--quiet --run 0x40 --vcd " + vcd + " --json " + report);
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(report);
    const nlohmann::json json = nlohmann::json::parse(in);
    ASSERT_EQ(json.at("led_writes").size(), 32U);
    EXPECT_EQ(json["led_writes"][0].at("value"), 1);
    EXPECT_NEAR(json["led_writes"][1].at("virtual_s").get<double>() - json["led_writes"][0].at("virtual_s").get<double>(),
                0.99, 1e-4);
    // Per pass led0 lights for 0x1, the four 0xF and 0x7 to 0x1: twelve changes after time 0.
    EXPECT_EQ(read_dump(vcd).changes.at("led0").size(), 1U + 2 * 12);
    std::filesystem::remove(vcd);
    std::filesystem::remove(report);
}

TEST(PanelVcd, DumpThatCannotBeWrittenIsABadOption)
{
    for (const std::string &path : {std::string("/nonexistent-dir/x.vcd"), std::string("''")}) {
        const CliResult r = run_cli("--quiet --run 0x1 --vcd " + path);
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_NE(r.out.find("--vcd"), std::string::npos) << r.out;
    }
}

TEST(PanelVcd, BadScriptedActionIsABadScenarioNamingTheAction)
{
    const std::string scenario = temp_path("bad-operator.json");
    std::ofstream(scenario) << R"({"operator": {"mode": "script", "script": [{"at_s": 1, "press": "SW5"}]}})";
    const CliResult r = run_cli("--quiet --scenario " + scenario);
    std::filesystem::remove(scenario);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("'operator.script[0].press' names no button of the board: 'SW5'"), std::string::npos) << r.out;
}

} // namespace panel_vcd_test
