// The scenario's "ospi" section: every field reaches the configuration, every bad value is
// refused naming its key.
#include "input/usage_error.h"
#include "scenario/scenario_file.h"

#include <gtest/gtest.h>

namespace ospi_section_test {

using nlohmann::json;
using vboard::OspiConfig;
using vboard::Scenario;
using vboard::UsageError;
using vboard::apply_scenario_json;
using Kind = OspiConfig::Fault::Kind;
using After = OspiConfig::Fault::After;

// Parses JSON text into a fresh Scenario under a fixed source name, which is the prefix the
// expected messages carry. The tests either compare the resulting ospi settings field by field or
// expect a UsageError to come out of this call. The text must be well-formed JSON, because a
// syntax error would raise the parser's own exception, which the refusal test does not catch.
Scenario read(const char *text)
{
    Scenario s;
    apply_scenario_json(json::parse(text), s, "scenario f.json");
    return s;
}

TEST(OspiSection, DefaultsDescribeAHealthyRowZeroFlash)
{
    // Copies the section out of the temporary Scenario, which is gone after this statement.
    const OspiConfig c = Scenario{}.ospi;
    // Compares just the first three ID bytes, so a longer default ID passes too; the default must
    // hold at least three for this range to be valid.
    EXPECT_EQ(std::vector<uint8_t>(c.flash_id.begin(), c.flash_id.begin() + 3), (std::vector<uint8_t>{0x20, 0xBB, 0x18}));
    EXPECT_FALSE(c.fill) << "a fixed non-erased pattern";
    EXPECT_TRUE(c.faults.empty());
}

TEST(OspiSection, EveryFieldAndFaultIsRead)
{
    // Numbers are given both plain and as strings to show that the two forms mix: 44 is read as
    // 0x2C next to "0x5B", and nth is taken from 2 as well as from "3".
    const Scenario s = read(R"({"ospi": {"flash_id": [44, "0x5B", "0x1C"], "content": "0x5A",
        "program_us": 80, "erase_us": 30000,
        "faults": [{"kind": "config_register_ignored"}, {"kind": "never_ready", "after": "enter_4byte", "nth": 2},
                   {"kind": "dma_stuck", "nth": "3"}, {"kind": "program_ignored"}, {"kind": "controller_never_idle"},
                   {"kind": "tap_window", "from": 4, "to": 20}, {"kind": "never_ready", "after": "erase"}]}})");
    const OspiConfig &c = s.ospi;
    EXPECT_EQ(c.flash_id, (std::vector<uint8_t>{0x2C, 0x5B, 0x1C}));
    EXPECT_EQ(c.fill, 0x5A);
    EXPECT_EQ(c.program_us, 80);
    EXPECT_EQ(c.erase_us, 30000);
    // The checks below index up to faults[6], so a shorter list must end the test here. The faults
    // keep the order of the file, and one kind may appear more than once, as never_ready does.
    ASSERT_EQ(c.faults.size(), 7U);
    EXPECT_EQ(c.faults[0].kind, Kind::ConfigRegisterIgnored);
    EXPECT_EQ(c.faults[1].kind, Kind::NeverReady);
    EXPECT_EQ(c.faults[1].after, After::Enter4Byte);
    EXPECT_EQ(c.faults[1].nth, 2U);
    EXPECT_EQ(c.faults[2].kind, Kind::DmaStuck);
    EXPECT_EQ(c.faults[2].nth, 3U);
    EXPECT_EQ(c.faults[3].kind, Kind::ProgramIgnored);
    EXPECT_EQ(c.faults[4].kind, Kind::ControllerNeverIdle);
    EXPECT_EQ(c.faults[5].kind, Kind::TapWindow);
    EXPECT_EQ(c.faults[5].from, 4U);
    EXPECT_EQ(c.faults[5].to, 20U);
    EXPECT_EQ(c.faults[6].after, After::Erase);
    EXPECT_EQ(c.faults[6].nth, 1U) << "the first by default";
    // "erased" is stored as the fill byte 0xFF, so it counts as a set fill, unlike the default,
    // where fill stays empty.
    EXPECT_EQ(read(R"({"ospi": {"content": "erased"}})").ospi.fill, 0xFF);
}

// One refused document and the complete message expected for it. The enclosing namespace keeps
// this type apart from the BadCase of the scenario file tests.
struct BadCase {
    const char *json;
    const char *message;
};

// GoogleTest finds this by argument lookup and shows the JSON of a failing row instead of the raw
// bytes of the struct.
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.json; }

class BadOspiSection : public testing::TestWithParam<BadCase> {};

TEST_P(BadOspiSection, IsRefusedNamingTheKey)
{
    try {
        // The result is dropped because only the exception matters. If nothing is thrown, the next
        // line fails the test and returns.
        read(GetParam().json);
        FAIL() << "accepted";
    } catch (const UsageError &e) {
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// Several rows sit just outside a limit: two ID bytes where three are needed, 256 for a byte, tap
// 128 where 127 is the last. Others pin rules between keys: never_ready needs an 'after',
// tap_window needs both ends and refuses 9 to 3, and program_ignored takes no 'nth', so there it
// is reported as an unknown key. List elements are named with their index, as in
// 'ospi.flash_id[2]'. Test names use the row number because GoogleTest does not accept arbitrary
// text such as JSON in a name.
INSTANTIATE_TEST_SUITE_P(
    Ospi, BadOspiSection,
    testing::Values(
        BadCase{R"({"ospi": {"flash": 1}})", "scenario f.json: unknown key 'ospi.flash'"},
        BadCase{R"({"ospi": {"flash_id": [32, 187]}})", "scenario f.json: 'ospi.flash_id' must hold 3 to 20 bytes"},
        BadCase{R"({"ospi": {"flash_id": [32, 187, 256]}})",
                "scenario f.json: 'ospi.flash_id[2]' must be a whole number from 0 to 255"},
        BadCase{R"({"ospi": {"content": "blank"}})",
                "scenario f.json: 'ospi.content' must be \"erased\" or a fill byte from 0 to 255"},
        BadCase{R"({"ospi": {"content": 300}})",
                "scenario f.json: 'ospi.content' must be \"erased\" or a fill byte from 0 to 255"},
        BadCase{R"({"ospi": {"erase_us": 0}})", "scenario f.json: 'ospi.erase_us' must be a number above 0, at most 1000000000 (a number, or a decimal string such as \"0.5\")"},
        BadCase{R"({"ospi": {"faults": {"kind": "dma_stuck"}}})",
                "scenario f.json: 'ospi.faults' must be a list of fault objects"},
        BadCase{R"({"ospi": {"faults": [{"nth": 1}]}})",
                "scenario f.json: 'ospi.faults[0]' must be an object with a \"kind\""},
        BadCase{R"({"ospi": {"faults": [{"kind": "flash_on_fire"}]}})",
                "scenario f.json: 'ospi.faults[0].kind' must be one of \"config_register_ignored\", \"never_ready\", "
                "\"dma_stuck\", \"program_ignored\", \"controller_never_idle\", \"tap_window\"; not \"flash_on_fire\""},
        BadCase{R"({"ospi": {"faults": [{"kind": "never_ready"}]}})",
                "scenario f.json: 'ospi.faults[0]' needs 'after': \"program\", \"erase\" or \"enter_4byte\""},
        BadCase{R"({"ospi": {"faults": [{"kind": "never_ready", "after": "read"}]}})",
                "scenario f.json: 'ospi.faults[0].after' must be \"program\", \"erase\" or \"enter_4byte\", not \"read\""},
        BadCase{R"({"ospi": {"faults": [{"kind": "dma_stuck", "nth": 0}]}})",
                "scenario f.json: 'ospi.faults[0].nth' counts from 1"},
        BadCase{R"({"ospi": {"faults": [{"kind": "program_ignored", "nth": 2}]}})",
                "scenario f.json: unknown key 'ospi.faults[0].nth'"},
        BadCase{R"({"ospi": {"faults": [{"kind": "tap_window", "from": 3}]}})",
                "scenario f.json: 'ospi.faults[0]' needs 'from' and 'to', the first and last passing tap"},
        BadCase{R"({"ospi": {"faults": [{"kind": "tap_window", "from": 9, "to": 3}]}})",
                "scenario f.json: 'ospi.faults[0].to' must not be below 'from'"},
        BadCase{R"({"ospi": {"faults": [{"kind": "tap_window", "from": 0, "to": 128}]}})",
                "scenario f.json: 'ospi.faults[0].to' must be a whole number from 0 to 127"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace ospi_section_test
