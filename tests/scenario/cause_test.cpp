// Every failing scenario of the catalogue, run as a board engineer runs it: the summary,
// the JUnit failure message and the JSON's cause all name the line in which the firmware
// reported the step that failed, the line the README's catalogue row names. Never the
// restore or count lines after it, nor the information lines before it.
#include "catalogue_names.h"
#include "cli_run.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace cause_test {

// One catalogue scenario and what its reports must say. The test name has to match the JUnit
// testcase name and the JSON name exactly, as it is used to look up both.
struct Row {
    const char *scenario;
    const char *test;
    // Several failure lines are joined with "; ", and lines left out are counted at the end as ";
    // +N more". The JSON check below rebuilds this same form, so a change of the wording has to be
    // made in both places.
    const char *cause; // the cause as every report tells it
};

// GoogleTest prints the parameter through this operator, so a failing case shows the scenario's
// name instead of the raw bytes of the struct.
std::ostream &operator<<(std::ostream &out, const Row &row) { return out << row.scenario; }

class CatalogueCause : public ::testing::TestWithParam<Row> {};

TEST_P(CatalogueCause, SummaryJunitAndJsonNameTheFailedStep)
{
    const Row &row = GetParam();
    // The scenario's name is part of both report names, so two rows do not write to the same file.
    const std::string json_path = temp_path(std::string(row.scenario) + ".json");
    const std::string junit_path = temp_path(std::string(row.scenario) + ".xml");
    const CliResult r = run_cli("--quiet --json " + json_path + " --junit " + junit_path + " " +
                                std::string(TQB710_CATALOGUE_DIR) + "/" + row.scenario + ".json");
    // Exit status 1 means that the run finished and a test failed; a run that was stopped or could
    // not start gives another status, so this also shows that the scenario reached its verdict.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(std::string(" FAILED ")), std::string::npos) << r.out;
    // The match starts at the "s" that ends the test's line of times, so the cause must stand
    // directly below it, and the closing line break means that nothing may follow the cause.
    EXPECT_NE(r.out.find(std::string("s\n               > ") + row.cause + "\n"), std::string::npos) << r.out;

    pugi::xml_document junit;
    ASSERT_TRUE(junit.load_file(junit_path.c_str()));
    // The XPath puts the test name between single quotes, so a name with an apostrophe would break
    // the expression; none of the rows has one.
    const pugi::xpath_node failure =
        junit.select_node(("//testcase[@name='" + std::string(row.test) + "']/failure").c_str());
    // Without a match there is no node to take the message from, so the test ends here. The two
    // report files then stay behind, as they are removed only at the end.
    ASSERT_TRUE(failure) << row.test;
    EXPECT_EQ(std::string(failure.node().attribute("message").value()), std::string(row.test) + " Test FAILED!!: " + row.cause);

    std::ifstream in(json_path);
    const nlohmann::json report = nlohmann::json::parse(in);
    std::string cause;
    for (const auto &t : report.at("batches").at(0).at("tests")) {
        if (t.at("name") == row.test) {
            EXPECT_EQ(t.at("outcome"), "failed");
            // The JSON keeps the lines as a list and the number left out apart, so the text is put
            // together again here. For ddr-bit-stuck, three lines and a cause_more of 15 become
            // "line; line; line; +15 more".
            for (const auto &line : t.at("cause"))
                cause += (cause.empty() ? "" : "; ") + line.get<std::string>();
            if (t.at("cause_more").get<size_t>() > 0)
                cause += "; +" + std::to_string(t.at("cause_more").get<size_t>()) + " more";
        }
    }
    // A test that printed no reason has an empty list in the JSON, while the summary and JUnit
    // spell that out in words. The words are filled in here so that one Row text serves all three
    // reports.
    EXPECT_EQ(cause.empty() ? "no failure line: the test printed none" : cause, row.cause);
    std::filesystem::remove(json_path);
    std::filesystem::remove(junit_path);
}

// Texts are matched character for character, so odd punctuation such as "ERROR #1:," must stay as
// it is. The last argument makes the case names, because GoogleTest does not accept the hyphens of
// the scenario names in them.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, CatalogueCause,
    ::testing::Values(
        Row{"button-held-down", "Buttons", "Button read timeout"},
        Row{"buttons-together", "Buttons", "Button read timeout"},
        Row{"operator-too-slow", "Buttons", "Button read timeout"},
        Row{"operator-absent", "Buttons", "Button read timeout"},
        Row{"dip-switch-left-on", "DIP Switches", "DIP Switch read timeout"},
        Row{"clock-stopped", "Clocks", "CLK95211_OUT0_SYSCLK2 = 0.000000000 failed"},
        Row{"clock-out-of-window", "Clocks", "CLK95314_OUT2_B206_REFCLK1 = 405.000030517 failed"},
        Row{"ddr-bit-stuck", "DRAM",
            "TEST1 - ERROR #1: Address = 0x800000120, Data Expected was 0xFFFFFFFF, Data Received was 0xFFFFFFFE; "
            "TEST1 - ERROR #2: Address = 0x800000124, Data Expected was 0xFFFFFFFF, Data Received was 0xFFFFFFFE; "
            "TEST1 - ERROR #3: Address = 0x800000128, Data Expected was 0xFFFFFFFF, Data Received was 0xFFFFFFFE; +15 more"},
        Row{"ddr-dead-words", "DRAM",
            "TEST0 - ERROR #1: Address = 0x800800000, Data Expected was 0x00000000, Data Received was 0xFFFFFFFF; "
            "TEST1 - ERROR #1: Address = 0x800800000, Data Expected was 0xFFFFFFFF, Data Received was 0x00000000; "
            "TEST4 - ERROR #1: Address = 0x800800000; +26 more"},
        Row{"ddr-address-lines-shorted", "DRAM",
            "TEST4 - ERROR #1: Address = 0x800800000; "
            "TEST2 - ERROR #1:, Address = 0x800800000, Data Expected was 0x00000000, Data Received was 0xFFFFFFFF; "
            "TEST2 - ERROR #2:, Address = 0x800000010, Data Expected was 0x00000000, Data Received was 0xFFFFFFFF; +1 more"},
        Row{"ddr-uncached-only", "DRAM",
            "TEST0 - ERROR #1: Address = 0x800000240, Data Expected was 0x00000000, Data Received was 0x00000001; "
            "TEST1 - ERROR #1: Address = 0x800000240, Data Expected was 0xFFFFFFFF, Data Received was 0xFFFFFFFE; "
            "TEST3.1 - ERROR #1: Address = 0x800000240, Data Expected was 0xFFFFFFFF, Data Received was 0xFFFFFFFE; +1 more"},
        Row{"flash-unknown-id", "OSPI", "Flash read id failed"},
        Row{"flash-controller-never-idle", "OSPI", "Flash read id failed"},
        Row{"flash-config-register-ignored", "OSPI", "Flash set DDR mode failed"},
        Row{"flash-never-ready-4byte", "OSPI", "Flash set 4-byte address mode failed"},
        Row{"flash-dma-stuck-saving", "OSPI", "Flash read sub sector failed"},
        Row{"flash-erase-never-ready", "OSPI", "Flash erase failed"},
        Row{"flash-program-never-ready", "OSPI", "Flash write failed"},
        Row{"flash-read-back-dma-stuck", "OSPI", "Flash read failed"},
        Row{"flash-second-erase-never-ready", "OSPI", "Flash erase sub sector failed"},
        Row{"flash-write-back-never-ready", "OSPI", "Flash write original data failed"},
        Row{"flash-program-ignored", "OSPI", "Flash data compare failed"},
        Row{"gic-no-frame", "Solnara", "Solnara Self Test Initialize failed"},
        Row{"pl-uart-stuck", "PL UART", "PL UART transmitter is stuck: its holding register never emptied"},
        // The RTC test fails without printing why: the reports say so rather than guess.
        Row{"rtc-stopped", "RTC", "no failure line: the test printed none"},
        Row{"rtc-safety-check-stuck", "RTC", "no failure line: the test printed none"}),
    [](const ::testing::TestParamInfo<Row> &row) { return scenario_test_name(row.param.scenario); });

} // namespace cause_test
