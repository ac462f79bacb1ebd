// Campaign files: what a run's scenario becomes, and every refusal naming what is wrong.
#include "campaign/campaign_file.h"
#include "temp_files.h"
#include "usage_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace campaign_file_test {

using vboard::UsageError;
using vboard::campaign::Campaign;
using vboard::campaign::load_campaign_file;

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
    ASSERT_EQ(c.run_count(), 6U);
    EXPECT_EQ(c.label_of(0), "ddr.faults[0].value=0, ddr.faults[0].bit=4");
    EXPECT_EQ(c.label_of(2), "ddr.faults[0].value=0, ddr.faults[0].bit=10");
    EXPECT_EQ(c.label_of(3), "ddr.faults[0].value=1, ddr.faults[0].bit=4");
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
    const Campaign c = load(R"({"base": {"batches": ["0x1"]},
        "vary": {"batches[1]": ["0x40"], "clock_counts.CLK95211_OUT0_SYSCLK2": [0]}})");
    const vboard::Scenario s = c.scenario_of(0);
    EXPECT_EQ(s.batches, (std::vector<uint32_t>{1, 0x40}));
    EXPECT_EQ(s.clock_counts.at("CLK95211_OUT0_SYSCLK2"), std::vector<uint32_t>{0});
}

struct BadCampaign {
    const char *text;
    const char *message; // after "campaign <path>"
};

void PrintTo(const BadCampaign &c, std::ostream *os) { *os << c.text; }

class BadCampaignFile : public testing::TestWithParam<BadCampaign> {};

TEST_P(BadCampaignFile, IsRefusedNamingWhatIsWrong)
{
    try {
        load(GetParam().text);
        FAIL() << "accepted";
    } catch (const UsageError &error) {
        const std::string what = error.what();
        EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
    }
}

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
        BadCampaign{R"([1, 2])", "must be an object"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace campaign_file_test
