// The OSPI flash test on the virtual board: the healthy flash, two batches in one run, and
// each row of the failure table reached through a fault of the flash or its controller,
// with what the boot sub-sector holds afterwards and the restore attempt that follows a
// failure between the first erase and the write-back.
#include "image_run.h"
#include "input/numbers.h"
#include "scenario_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ospi_test {

using vboard::Board;
using vboard::OctalFlash;
using vboard::OspiConfig;
using vboard::RunReport;
using vboard::Scenario;
using Fault = OspiConfig::Fault;
using Kind = OspiConfig::Fault::Kind;
using After = OspiConfig::Fault::After;

constexpr uint32_t kSubSector = OctalFlash::kSubSectorSize;
const std::string kIdLine = "FlashID = 0x20 0xBB 0x18 0x10 0x44 0x0 0x3B 0x71 \n\r";
const std::string kRestored = "Flash original data restored\r\n";
const std::string kNotRestored = "Flash original data not restored\r\n";

Scenario ospi(std::vector<Fault> faults = {}, std::vector<uint32_t> batches = {0x10})
{
    Scenario s;
    s.batches = std::move(batches);
    s.ospi.faults = std::move(faults);
    return s;
}

// The console text between the test's banner block and its result line.
std::string test_output(const std::string &console)
{
    const size_t banner = console.find("TQB710 - OSPI Test");
    const size_t start = banner == std::string::npos ? banner : console.find("\n\r\n\r", banner);
    const size_t end = console.find("\n\rOSPI Test ");
    if (start == std::string::npos || end == std::string::npos)
        return "<no OSPI test in>" + console;
    return console.substr(start + 4, end - start - 4);
}

std::vector<uint8_t> pattern(size_t count)
{
    std::vector<uint8_t> p(count);
    for (size_t i = 0; i < count; ++i)
        p[i] = static_cast<uint8_t>(6 + i);
    return p;
}

TEST(OspiTest, HealthyFlashPassesPrintingOnlyItsIdentificationAndKeepsTheBootSubSector)
{
    run_and_inspect(ospi(), [](Board &board, const RunReport &r) {
        EXPECT_EQ(test_output(r.console), kIdLine);
        EXPECT_NE(r.console.find("OSPI Test PASSED!!"), std::string::npos);
        EXPECT_EQ(r.batches.at(0).result, 0x80000000U);
        EXPECT_TRUE(board.flash().subsector0_unchanged());
        EXPECT_EQ(board.flash().programs(), 1024U) << "512 chunks of 8 bytes, twice";
        EXPECT_EQ(board.flash().erases(), 2U);
        EXPECT_TRUE(board.flash().four_byte_addressing()) << "the run leaves the flash in 4-byte addressing";
        EXPECT_EQ(board.flash().config_register(), 0xFF);
        EXPECT_EQ(board.flash().resets(), 1U);
    });
}

TEST(OspiTest, TwoBatchesInOneRunBothPassOnTheSameFlash)
{
    const RunReport r = run_scenario(ospi({}, {0x10, 0x10}));
    ASSERT_EQ(r.batches.size(), 2U);
    EXPECT_EQ(r.batches[0].result, 0x80000000U);
    EXPECT_EQ(r.batches[1].result, 0x80000000U);
    EXPECT_EQ(occurrences(r.console, kIdLine), 2U);
    EXPECT_EQ(r.devices.at("flash"), (nlohmann::json{{"id", "0x20BB18"}, {"programs", 2048}, {"erases", 4},
                                                     {"subsector0_unchanged", true}}));
}

TEST(OspiTest, ContentFromTheScenarioIsWhatTheTestSavesAndPutsBack)
{
    Scenario s = ospi();
    s.ospi.fill = 0xFF;
    run_and_inspect(s, [](Board &board, const RunReport &r) {
        EXPECT_EQ(r.batches.at(0).result, 0x80000000U) << r.console;
        EXPECT_EQ(board.flash().contents(0, kSubSector), std::vector<uint8_t>(kSubSector, 0xFF));
    });
}

// Every identification of the test's table is a flash the test knows how to erase and
// program: each passes and leaves the boot sub-sector as it was.
class OspiKnownFlash : public testing::TestWithParam<uint32_t> {};

TEST_P(OspiKnownFlash, PassesAndKeepsTheBootSubSector)
{
    const uint32_t id = GetParam();
    Scenario s = ospi();
    s.ospi.flash_id = {static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    run_and_inspect(s, [](Board &board, const RunReport &r) {
        EXPECT_EQ(r.batches.at(0).result, 0x80000000U) << test_output(r.console);
        EXPECT_TRUE(board.flash().subsector0_unchanged());
        EXPECT_EQ(board.flash().erases(), 2U);
        EXPECT_EQ(board.flash().programs(), 1024U);
    }, false);
}

INSTANTIATE_TEST_SUITE_P(Ospi, OspiKnownFlash,
                         testing::Values(0x20BB18U, 0x20BA18U, 0x20BB19U, 0x20BA19U, 0x20BB20U, 0x20BA20U, 0x20BB21U,
                                         0x20BA21U, 0x20BB22U, 0x20BA22U, 0x2C5B1CU),
                         [](const auto &param) { return "id_" + vboard::hex(param.param); });

// A row of the failure table and the fault that reaches it.
struct FailureRow {
    const char *name;
    std::function<void(Scenario &)> fault;
    std::string lines;  // what the test prints after the identification line
    bool identified;    // the identification line comes first
    double waits_s;     // polls that ran out: kStatusWaitS per status wait, about 10 s per DMA
    std::function<void(const OctalFlash &)> holds; // the boot sub-sector afterwards
};

void PrintTo(const FailureRow &row, std::ostream *os) { *os << row.name; }

void unchanged(const OctalFlash &flash) { EXPECT_TRUE(flash.subsector0_unchanged()); }

std::function<void(const OctalFlash &)> starts_with(std::vector<uint8_t> head, uint8_t rest)
{
    return [head, rest](const OctalFlash &flash) {
        std::vector<uint8_t> expected = head;
        expected.resize(kSubSector, rest);
        EXPECT_EQ(flash.contents(0, kSubSector), expected);
    };
}

std::function<void(Scenario &)> faults(std::vector<Fault> f)
{
    return [f](Scenario &s) { s.ospi.faults = f; };
}

Fault never_ready(After after, unsigned nth)
{
    Fault f{};
    f.kind = Kind::NeverReady;
    f.after = after;
    f.nth = nth;
    return f;
}

Fault of_kind(Kind kind, unsigned nth = 1)
{
    Fault f{};
    f.kind = kind;
    f.nth = nth;
    return f;
}

// A status wait gives up after 1000000 polls, each a read of the flag status register over
// STIG (some 28 controller register accesses of 100 ns each) and a 1 us sleep.
constexpr double kStatusWaitS = 3.8;

std::vector<FailureRow> failure_rows()
{
    vboard::VirtualClock clock;
    const std::vector<uint8_t> saved = OctalFlash(clock, OspiConfig{}).power_on_contents(0, kSubSector);
    return {
        {"unknown_identification", [](Scenario &s) { s.ospi.flash_id = {0xC2, 0x80, 0x3A}; },
         "FlashID = 0xC2 0x80 0x3A 0x0 0x0 0x0 0x0 0x0 \n\rFlash read id failed\r\n", false, 0, unchanged},
        {"controller_never_idle", faults({of_kind(Kind::ControllerNeverIdle)}), "Flash read id failed\r\n", false, 0,
         unchanged},
        {"configuration_register_ignored", faults({of_kind(Kind::ConfigRegisterIgnored)}), "Flash set DDR mode failed\r\n",
         true, 0, unchanged},
        {"never_ready_after_4byte", faults({never_ready(After::Enter4Byte, 1)}),
         "Flash set 4-byte address mode failed\r\n", true, kStatusWaitS, unchanged},
        {"saving_dma_stuck", faults({of_kind(Kind::DmaStuck, 1)}), "Flash read sub sector failed\r\n", true, 10, unchanged},
        {"first_erase_never_ready", faults({never_ready(After::Erase, 1)}), "Flash erase failed\r\n" + kNotRestored, true,
         2 * kStatusWaitS, starts_with({}, 0xFF)},
        {"pattern_program_never_ready", faults({never_ready(After::Program, 5)}), "Flash write failed\r\n" + kNotRestored,
         true, 2 * kStatusWaitS, starts_with(pattern(40), 0xFF)},
        // The undrained read keeps the controller busy, so the restore cannot run.
        {"read_back_dma_stuck", faults({of_kind(Kind::DmaStuck, 2)}), "Flash read failed\r\n" + kNotRestored, true, 10,
         starts_with(pattern(kSubSector), 0xFF)},
        {"second_erase_never_ready", faults({never_ready(After::Erase, 2)}),
         "Flash erase sub sector failed\r\n" + kNotRestored, true, 2 * kStatusWaitS, starts_with({}, 0xFF)},
        {"write_back_never_ready", faults({never_ready(After::Program, 600)}),
         "Flash write original data failed\r\n" + kNotRestored, true, 2 * kStatusWaitS,
         starts_with(std::vector<uint8_t>(saved.begin(), saved.begin() + 88 * 8), 0xFF)},
        {"program_ignored", faults({of_kind(Kind::ProgramIgnored)}), "Flash data compare failed\r\n", true, 0,
         starts_with({}, 0xFF)},
    };
}

class OspiFailure : public testing::TestWithParam<FailureRow> {};

TEST_P(OspiFailure, PrintsItsLineFailsAndLeavesTheFlashAsExpected)
{
    const FailureRow &row = GetParam();
    Scenario s = ospi();
    row.fault(s);
    run_and_inspect(s, [&row](Board &board, const RunReport &r) {
        EXPECT_EQ(test_output(r.console), (row.identified ? kIdLine : "") + row.lines);
        EXPECT_NE(r.console.find("OSPI Test FAILED!!"), std::string::npos);
        EXPECT_EQ(r.batches.at(0).result, 0x80000010U);
        EXPECT_EQ(r.exit_status(), 1);
        row.holds(board.flash());
        EXPECT_EQ(r.devices.at("flash").at("subsector0_unchanged"), board.flash().subsector0_unchanged());
        // The DMA wait gives up after 10000000 polls about 1 us apart.
        const double duration = r.batches.at(0).tests.at(0).virtual_s;
        EXPECT_GE(duration, 0.9 * row.waits_s) << duration;
        EXPECT_LE(duration, 2.5 * row.waits_s + 0.5) << duration;
    }, false);
}

INSTANTIATE_TEST_SUITE_P(Ospi, OspiFailure, testing::ValuesIn(failure_rows()),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(OspiTest, RestoreLeavesASubSectorThatStillHoldsItsSavedContent)
{
    // A blank boot sub-sector and an erase after which the flash never gets ready: the
    // sub-sector reads back as saved, so the restore neither erases nor programs it.
    Scenario s = ospi({never_ready(After::Erase, 1)});
    s.ospi.fill = 0xFF;
    run_and_inspect(s, [](Board &board, const RunReport &r) {
        EXPECT_EQ(test_output(r.console), kIdLine + "Flash erase failed\r\n" + kRestored);
        EXPECT_EQ(board.flash().erases(), 1U);
        EXPECT_EQ(board.flash().programs(), 0U);
    }, false);
}

// ---- the image gives what the host build gives ------------------------------------------

struct ImageCase {
    const char *name;
    Scenario scenario;
};

void PrintTo(const ImageCase &c, std::ostream *os) { *os << c.name; }

class OspiImageMatchesHost : public testing::TestWithParam<ImageCase> {};

TEST_P(OspiImageMatchesHost, SameConsoleResultsAndFlash)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const RunReport host = run_scenario(GetParam().scenario);
    const RunReport image = run_scenario(on_image(GetParam().scenario));
    ASSERT_FALSE(image.stopped) << image.stopped->reason << " in " << image.stopped->where;
    EXPECT_EQ(image.console, host.console);
    ASSERT_EQ(image.batches.size(), host.batches.size());
    for (size_t b = 0; b < host.batches.size(); ++b)
        EXPECT_EQ(image.batches[b].result, host.batches[b].result) << "batch " << b;
    EXPECT_EQ(image.devices, host.devices);
}

Scenario with_fault(Fault f)
{
    return ospi({f});
}

INSTANTIATE_TEST_SUITE_P(
    Ospi, OspiImageMatchesHost,
    testing::Values(ImageCase{"two_batches", ospi({}, {0x10, 0x10})},
                    ImageCase{"configuration_register_ignored", with_fault(of_kind(Kind::ConfigRegisterIgnored))},
                    ImageCase{"controller_never_idle", with_fault(of_kind(Kind::ControllerNeverIdle))},
                    ImageCase{"program_ignored", with_fault(of_kind(Kind::ProgramIgnored))}),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace ospi_test
