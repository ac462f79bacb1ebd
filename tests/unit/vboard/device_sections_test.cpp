// Scenario sections of the RTC, the interrupt controller and the PL UART: every field
// reaches its model's configuration; a bad value is refused naming its key.
#include "input/usage_error.h"
#include "scenario/scenario_file.h"

#include <gtest/gtest.h>

namespace device_sections_test {

using nlohmann::json;
using vboard::Scenario;
using vboard::UsageError;
using vboard::apply_scenario_json;

// Parses one JSON text over a default Scenario, so a key the text leaves out keeps its default.
// The text has to be well-formed JSON, since a syntax error would throw nlohmann's own exception
// and not the UsageError the refusal cases catch. The label passed last is the prefix of each
// refusal message expected below, so the two must change together.
Scenario applied(const char *text)
{
    Scenario s;
    apply_scenario_json(json::parse(text), s, "scenario f.json");
    return s;
}

TEST(DeviceSections, DefaultsDescribeAHealthyBoard)
{
    const Scenario s;
    // The count is in seconds from 1999-12-31 00:00:00. 2024-03-15 is 8841 days after that date:
    // 8841 * 86400 = 763862400, plus 36000 for ten hours gives 763898400.
    EXPECT_EQ(s.rtc.start, 763898400U) << "2024-03-15 10:00:00";
    EXPECT_TRUE(s.rtc.running);
    EXPECT_EQ(s.rtc.crystal_hz, 32768U);
    EXPECT_FALSE(s.rtc.set_time_readback);
    EXPECT_FALSE(s.rtc.safety_check);
    EXPECT_FALSE(s.gic.distributor_enabled);
    EXPECT_TRUE(s.gic.routing.empty());
    EXPECT_EQ(s.gic.frames, (std::vector<uint32_t>{0x0, 0x100}));
    EXPECT_FALSE(s.pl_uart.stuck);
}

TEST(DeviceSections, EveryFieldSetsItsValue)
{
    // Mixes the accepted spellings on purpose: whole numbers come as JSON numbers or as "0x"
    // strings. Routing keys are strings because JSON allows nothing else there, and they too may
    // be decimal or hexadecimal, so "0x40" becomes interrupt 64.
    const Scenario s = applied(R"({
        "rtc": {"start": "2023-04-17 09:30:00", "running": false, "crystal_hz": "0x8000",
                "set_time_readback": 0, "safety_check": "0xA5"},
        "gic": {"distributor_enabled": true, "routing": {"32": "0x100", "0x40": 2147483648},
                "frames": [256, "0x0"]},
        "pl_uart": {"stuck": true}})");
    EXPECT_EQ(s.rtc.start, 735125400U);
    EXPECT_FALSE(s.rtc.running);
    EXPECT_EQ(s.rtc.crystal_hz, 32768U);
    EXPECT_EQ(s.rtc.set_time_readback, 0U);
    EXPECT_EQ(s.rtc.safety_check, 0xA5U);
    EXPECT_TRUE(s.gic.distributor_enabled);
    EXPECT_EQ(s.gic.routing, (std::map<unsigned, uint32_t>{{32, 0x100}, {64, 0x80000000}}));
    // The list keeps the order it was written in, 0x100 before 0x0, and replaces the default pair
    // instead of adding to it.
    EXPECT_EQ(s.gic.frames, (std::vector<uint32_t>{0x100, 0x0}));
    EXPECT_TRUE(s.pl_uart.stuck);

    // A plain number is taken as the count itself, with no date conversion. The two dates after it
    // are the ends of the range: count 0, and 4294967295, the largest 32-bit value.
    EXPECT_EQ(applied(R"({"rtc": {"start": 86400}})").rtc.start, 86400U);
    EXPECT_EQ(applied(R"({"rtc": {"start": "1999-12-31 00:00:00"}})").rtc.start, 0U);
    EXPECT_EQ(applied(R"({"rtc": {"start": "2136-02-06 06:28:15"}})").rtc.start, 4294967295U);
    EXPECT_FALSE(applied(R"({"rtc": {"safety_check": null}})").rtc.safety_check);
    // An empty list is a valid setting and differs from a missing key, which would leave the two
    // default frames in place.
    EXPECT_TRUE(applied(R"({"gic": {"frames": []}})").gic.frames.empty());
}

// The message is an owned string, not a pointer, because the date cases build theirs by
// concatenation at start-up.
struct BadCase {
    const char *json;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase.
// Without it a failing case would be shown as raw bytes instead of its JSON.
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.json; }

class BadDeviceSection : public testing::TestWithParam<BadCase> {};

TEST_P(BadDeviceSection, IsRefusedNamingTheKey)
{
    // Caught by hand because the whole text is compared, not just the exception type. An exception
    // of another type leaves the body and is reported by GoogleTest as a failure.
    try {
        applied(GetParam().json);
        FAIL() << "accepted";
    } catch (const UsageError &error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

constexpr const char *kBadDate = "must be a count or a date \"YYYY-MM-DD hh:mm:ss\" from 1999-12-31 00:00:00 to "
                                 "2136-02-06 06:28:15";

// Many cases sit one step outside a limit: 4294967296 is 2^32, 1999-12-30 23:59:59 is one second
// before count 0, interrupts 31 and 288 flank the range 32 to 287, 0x1000000 sets bit 24, the
// lowest reserved one, 16777216 is 2^24, and the long list has 17 frames for 16 places. 2023-02-29
// has the right form but is no calendar day. Cases are named by position, so one inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    DeviceSections, BadDeviceSection,
    testing::Values(
        BadCase{R"({"rtc": 5})", "scenario f.json: 'rtc' must be an object"},
        BadCase{R"({"rtc": {"stat": 1}})", "scenario f.json: unknown key 'rtc.stat'"},
        BadCase{R"({"rtc": {"start": 4294967296}})", "scenario f.json: 'rtc.start' must be a whole number from 0 to 4294967295"},
        BadCase{R"({"rtc": {"start": "2023-02-29 00:00:00"}})",
                (std::string("scenario f.json: 'rtc.start' ") + kBadDate + ", not \"2023-02-29 00:00:00\"")},
        BadCase{R"({"rtc": {"start": "1999-12-30 23:59:59"}})",
                (std::string("scenario f.json: 'rtc.start' ") + kBadDate + ", not \"1999-12-30 23:59:59\"")},
        BadCase{R"({"rtc": {"start": "2024-01-01T00:00:00"}})",
                (std::string("scenario f.json: 'rtc.start' ") + kBadDate + ", not \"2024-01-01T00:00:00\"")},
        BadCase{R"({"rtc": {"running": "yes"}})", "scenario f.json: 'rtc.running' must be true or false"},
        BadCase{R"({"rtc": {"crystal_hz": 0}})",
                "scenario f.json: 'rtc.crystal_hz' must be at least 1: a crystal of 0 Hz is a stopped RTC (\"running\": false)"},
        BadCase{R"({"rtc": {"safety_check": true}})",
                "scenario f.json: 'rtc.safety_check' must be a whole number from 0 to 4294967295"},
        BadCase{R"({"gic": {"routing": [1]}})", "scenario f.json: 'gic.routing' must map shared interrupt numbers to routing values"},
        BadCase{R"({"gic": {"routing": {"31": 0}}})",
                "scenario f.json: 'gic.routing.31' names no shared interrupt: they are numbered 32 to 287"},
        BadCase{R"({"gic": {"routing": {"288": 0}}})",
                "scenario f.json: 'gic.routing.288' names no shared interrupt: they are numbered 32 to 287"},
        BadCase{R"({"gic": {"routing": {"40": "0x1000000"}}})",
                "scenario f.json: 'gic.routing.40' sets reserved bits 30:24 of the routing register: affinity in bits "
                "23:0, any-core mode in bit 31"},
        BadCase{R"({"gic": {"frames": [16777216]}})", "scenario f.json: 'gic.frames[0]' must be a whole number from 0 to 16777215"},
        BadCase{R"({"gic": {"frames": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}})",
                "scenario f.json: 'gic.frames' lists more frames than the window's 16"},
        BadCase{R"({"gic": {"frames": 0}})", "scenario f.json: 'gic.frames' must be a list of affinities"},
        BadCase{R"({"pl_uart": {"stuck": 1}})", "scenario f.json: 'pl_uart.stuck' must be true or false"},
        BadCase{R"({"pl_uart": {"baud": 1}})", "scenario f.json: unknown key 'pl_uart.baud'"}),
    [](const testing::TestParamInfo<BadCase> &param) { return "case" + std::to_string(param.index); });

} // namespace device_sections_test
