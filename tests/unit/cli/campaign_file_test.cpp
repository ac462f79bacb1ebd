// Campaign files: what a run's scenario becomes, and every refusal naming what is wrong.
#include "campaign/campaign_file.h"
#include "input/usage_error.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace campaign_file_test {

using vboard::UsageError;
using vboard::campaign::Campaign;
using vboard::campaign::load_campaign_file;

// Writes campaign text to a temporary file, loads it, and checks either the runs, scenarios and
// sample that come out or the UsageError that refuses it. Every test goes through load, which
// deletes the file whether loading succeeds or throws, and passes the exception on unchanged.
// Accepted campaigns are followed from run number to label and scenario; most refusals sit in one
// table of texts and message fragments. All share the name c.json, so one load must end before the
// next begins.
Campaign load(const std::string &text)
{
    const std::string path = write_temp_file("c.json", text);
    try {
        Campaign c = load_campaign_file(path);
        std::filesystem::remove(path);
        return c;
    } catch (...) {
        std::filesystem::remove(path);
        throw;
    }
}

TEST(CampaignFile, RunsAreEveryCombinationTheLastPathFastest)
{
    const Campaign c = load(R"({"description": "d", "detect": "ERROR #",
        "base": {"batches": ["0x8"], "ddr": {"faults": [{"kind": "stuck_bit", "from": "0x800000120", "bit": 0, "value": 0}]}},
        "vary": {"ddr.faults[0].value": [0, 1], "ddr.faults[0].bit": {"from": 4, "to": 10, "step": 3}}})");
    // Two values times the three bits 4, 7 and 10, as the range includes its end. A run's number
    // is the value's index times 3 plus the bit's index, so run 3 is the first with value 1.
    ASSERT_EQ(c.run_count(), 6U);
    EXPECT_EQ(c.label_of(0), "ddr.faults[0].value=0, ddr.faults[0].bit=4");
    EXPECT_EQ(c.label_of(2), "ddr.faults[0].value=0, ddr.faults[0].bit=10");
    EXPECT_EQ(c.label_of(3), "ddr.faults[0].value=1, ddr.faults[0].bit=4");
    // Run 5 is 1 * 3 + 2: value 1 and bit 10 replace the zeros of the base's fault in place, and
    // no second fault is added.
    const vboard::Scenario s = c.scenario_of(5);
    ASSERT_EQ(s.ddr.faults.size(), 1U);
    EXPECT_EQ(s.ddr.faults[0].bit, 10U);
    EXPECT_EQ(s.ddr.faults[0].value, 1U);
    EXPECT_EQ(s.detect, "ERROR #");
    EXPECT_EQ(s.batches, std::vector<uint32_t>{8});
    EXPECT_EQ(c.definition["runs"], 6);
}

TEST(CampaignFile, APathMayAddAListElementOrAnObjectKey)
{
    // Index 1 comes right after the base's single batch and so extends the list; index 2 would
    // leave a gap and be refused. The base has no clock_counts, so the path creates it. One value
    // per path makes a single run, number 0.
    const Campaign c = load(R"({"base": {"batches": ["0x1"]},
        "vary": {"batches[1]": ["0x40"], "clock_counts.CLK95211_OUT0_SYSCLK2": [0]}})");
    const vboard::Scenario s = c.scenario_of(0);
    EXPECT_EQ(s.batches, (std::vector<uint32_t>{1, 0x40}));
    EXPECT_EQ(s.clock_counts.at("CLK95211_OUT0_SYSCLK2"), std::vector<uint32_t>{0});
}

TEST(CampaignFile, ExpectationsAndTheSampleAreOfTheDefinition)
{
    Campaign c = load(R"({"base": {"batches": ["0x1"]}, "sample": {"every": 4},
        "vary": {"clock_counts.CLK95211_OUT0_SYSCLK2": {"from": 3355440, "to": 3355449}},
        "expect": [{"where": {"clock_counts.CLK95211_OUT0_SYSCLK2": ["0x333337"]}, "runs": "passed"}]})");
    ASSERT_EQ(c.sample_every, 4U);
    EXPECT_FALSE(c.sample) << "the file names a sample; --sample takes it";
    // Without a step the range moves by one, from 3355440 to 3355449, and all ten runs stay
    // selected until take_sample is called.
    EXPECT_EQ(c.selected_runs().size(), 10U);
    EXPECT_EQ(c.definition["expect"][0]["runs"], "passed");
    EXPECT_FALSE(c.definition.contains("sample"));
    c.take_sample(4);
    // Every 4th run, and run 7 (0x333337 is 3355447: a value is the number, whatever its
    // notation), the one run the expectation holds for.
    EXPECT_EQ(c.selected_runs(), (std::vector<size_t>{0, 4, 7, 8}));
    EXPECT_EQ(c.definition["sample"]["runs"], nlohmann::ordered_json::parse("[0, 4, 7, 8]"));
    // 0x33333B is 3355451, which the only run does not have, so the expectation holds for no run
    // and the file is refused.
    EXPECT_THROW(load(R"({"base": {"batches": ["0x1"]}, "vary": {"clock_counts.CLK95211_OUT0_SYSCLK2": [3355440]},
        "expect": [{"where": {"clock_counts.CLK95211_OUT0_SYSCLK2": ["0x33333B"]}, "runs": "passed"}]})"), UsageError);
}

struct BadCampaign {
    const char *text;
    const char *message; // after "campaign <path>"
};

// GoogleTest finds this through the argument's namespace and shows the JSON text of a failing case
// instead of the struct's bytes.
void PrintTo(const BadCampaign &c, std::ostream *os) { *os << c.text; }

class BadCampaignFile : public testing::TestWithParam<BadCampaign> {};

TEST_P(BadCampaignFile, IsRefusedNamingWhatIsWrong)
{
    try {
        load(GetParam().text);
        // FAIL records the failure and returns, so the handler below does not swallow it. An
        // exception of another type passes that handler and fails the case as well.
        FAIL() << "accepted";
    } catch (const UsageError &error) {
        const std::string what = error.what();
        // Looks for a fragment only, since the full message also holds the file's path, which
        // changes with the process id.
        EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
    }
}

// The size case asks for 1000 times 1000 runs, a million against the limit of 100000. The case
// with batch 0 is well formed as a campaign and fails only as the scenario of run 0, so its
// message names that run. For 'expect[1]', the first expectation has no 'where' and holds for both
// runs, while 3 is neither 1 nor 2. Cases are named by index because GoogleTest names cannot hold
// JSON punctuation.
INSTANTIATE_TEST_SUITE_P(
    CampaignFile, BadCampaignFile,
    testing::Values(
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "sweep": 1})", "unknown key 'sweep'"},
        BadCampaign{R"({"vary": {"batches[0]": [1]}})", "needs 'base'"},
        BadCampaign{R"({"base": {}})", "needs 'vary'"},
        BadCampaign{R"({"base": {}, "vary": {}})", "'vary' must map at least one scenario path"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": []}})", "'vary.batches[0]' must list at least one value"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": {"from": 3, "to": 1}}})", "'vary.batches[0].to' is below 'from'"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": {"from": 1}}})", "'vary.batches[0]' needs 'from' and 'to'"},
        BadCampaign{R"({"base": {"batches": [1]}, "vary": {"batches[2]": [1]}})", "'batches' holds 1 value, so index 2 leaves a gap"},
        BadCampaign{R"({"base": {"board_name": "X"}, "vary": {"board_name.x": [1]}})", "'board_name' is not an object"},
        BadCampaign{R"({"base": {}, "vary": {"batches[x]": [1]}})", "'[x]' is not a list index"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [0]}})",
                    "campaign run 0 (batches[0]=0): 'batches[0]' requests no test"},
        BadCampaign{R"({"base": {}, "vary": {"rtc.colour": ["red"]}})", "unknown key 'rtc.colour'"},
        BadCampaign{R"({"base": "nowhere.json", "vary": {"batches[0]": [1]}})", "nowhere.json, which cannot be read"},
        BadCampaign{R"({"base": {}, "vary": {"step_counts": {"from": 1, "to": 1000}, "bus_access_ns": {"from": 1, "to": 1000}}})",
                    "more than 100000 runs"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "detect": ""})", "'detect' must hold some text"},
        BadCampaign{R"([1, 2])", "must be an object"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "expect": {}})", "'expect' must be a list of expectations"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "expect": [{"where": {"batches[0]": [1]}}]})",
                    "'expect[0]' states nothing: give 'runs'"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "expect": [{"runs": "green"}]})",
                    "'expect[0].runs' must be \"caught\", \"passed\" or \"stopped\""},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "expect": [{"runs": "caught", "test": "DRAMS"}]})",
                    "'expect[0].test' names no test (the tests: Clocks, RTC, Solnara, DRAM, OSPI"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "expect": [{"runs": "passed", "cause": "x"}]})",
                    "'expect[0].cause' cannot hold for runs that passed"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "expect": [{"runs": "caught", "colour": 1}]})",
                    "unknown key 'expect[0].colour'"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "expect": [{"runs": "caught", "where": {"batches[0]": {"from": 1}}}]})",
                    "'expect[0].where.batches[0]' needs 'from' and 'to'"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1, 2]}, "expect": [{"runs": "caught"}, {"runs": "caught", "where": {"batches[0]": [3]}}]})",
                    "'expect[1]' holds for no run of the campaign"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "sample": {"every": 0}})", "'sample.every' must be at least 1"},
        BadCampaign{R"({"base": {}, "vary": {"batches[0]": [1]}, "sample": {}})", "'sample' needs 'every'"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace campaign_file_test
