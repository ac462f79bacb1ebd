// tqb710-sim --junit read back with an XML parser as CI tools read it: the counts, one
// testsuite per batch, one testcase per requested test, and what each outcome looks like,
// on a passing batch, a failing one and a stopped core.
#include "cli_run.h"
#include "xml_children.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace junit_test {

namespace fs = std::filesystem;

// The document owns the parsed tree, and each pugi::xml_node a test takes from it is only a handle
// into that tree. A JunitRun must therefore outlive the nodes, so the tests declare it first and
// have run_with_junit fill it in place.
struct JunitRun {
    CliResult cli;
    pugi::xml_document xml;
    std::string console; // from the --json report of the same run
};

// Runs tqb710-sim with `args` and a scenario file holding `scenario`, and reads back its
// --junit file.
void run_with_junit(const std::string &scenario, const std::string &args, JunitRun &run)
{
    // The process id keeps test processes running side by side off each other's files. Within one
    // process the names repeat, so calls must follow one another, each removing its files at its
    // end.
    const std::string stem = (fs::temp_directory_path() / ("junit-" + std::to_string(getpid()))).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // scenario before the simulator opens it.
    std::ofstream(stem + ".json") << scenario;
    // Both reports come from the same run, so the console text in the XML can be compared with the
    // one in the JSON character for character.
    run.cli = run_cli("--quiet --junit " + stem + ".xml --json " + stem + ".report " + args + " " + stem + ".json");
    const pugi::xml_parse_result parsed = run.xml.load_file((stem + ".xml").c_str());
    // EXPECT rather than ASSERT: a parse error is recorded with the run's output, and the function
    // still goes on to the report and the clean-up.
    EXPECT_TRUE(parsed) << parsed.description() << "\n" << run.cli.out;
    run.console = nlohmann::json::parse(std::ifstream(stem + ".report")).at("console").get<std::string>();
    for (const char *suffix : {".json", ".xml", ".report"})
        fs::remove(stem + suffix);
}

// pugixml answers a missing node or attribute with an empty string, so an absent one shows up as a
// failed comparison, not a crash.
std::string attr(const pugi::xml_node &node, const char *name) { return node.attribute(name).value(); }

// Console text as an XML parser reads it back: CR LF, and a CR alone, as LF.
std::string xml_line_ends(const std::string &text)
{
    // For example, the "\n\r\n\r" that opens a test's banner becomes three LFs: the first LF
    // stays, the CR LF after it gives one, and the last CR, with a space behind it, gives another.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // The CR has already given the pair's LF, so the second byte is skipped; the size
            // check covers a CR that ends the text.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// tests/failures/errors/skipped of a testsuites or testsuite element.
std::string counts(const pugi::xml_node &node)
{
    // "3/0/1/2" is three tests, one an error and two skipped, which leaves none passed.
    return attr(node, "tests") + "/" + attr(node, "failures") + "/" + attr(node, "errors") + "/" + attr(node, "skipped");
}

std::string property(const pugi::xml_node &node, const char *name)
{
    // The result is empty both for a property that is absent and for one with an empty value.
    return node.child("properties").find_child_by_attribute("property", "name", name).attribute("value").value();
}

TEST(Junit, PassingBatchHasNoFailureAndCompletedIsAPassWithAProperty)
{
    JunitRun run;
    // One --run with two bits set, 0x40 and 0x1, gives one batch of two tests, hence a single
    // testsuite.
    run_with_junit(R"({"description": "clocks and LEDs"})", "--run 0x41", run);
    EXPECT_EQ(run.cli.status, 0) << run.cli.out;
    const pugi::xml_node root = run.xml.child("testsuites");
    EXPECT_EQ(counts(root), "2/0/0/0");
    const auto suites = xml_children(root, "testsuite");
    ASSERT_EQ(suites.size(), 1U);
    EXPECT_EQ(attr(suites[0], "name"), "TQB710 request 0x041 (batch 1)");
    EXPECT_EQ(counts(suites[0]), "2/0/0/0");
    EXPECT_EQ(property(suites[0], "board"), "TQB710");
    EXPECT_EQ(property(suites[0], "request"), "0x041");
    EXPECT_EQ(property(suites[0], "result_register"), "0x80000000");
    EXPECT_EQ(property(suites[0], "description"), "clocks and LEDs");
    // What produced it.
    EXPECT_EQ(property(suites[0], "simulator").rfind("tqb710-sim ", 0), 0U);
    EXPECT_FALSE(property(suites[0], "commit").empty());
    EXPECT_EQ(property(suites[0], "build"), "pc");

    const auto cases = xml_children(suites[0], "testcase");
    ASSERT_EQ(cases.size(), 2U);
    EXPECT_EQ(attr(cases[0], "name"), "Clocks");
    EXPECT_EQ(attr(cases[0], "classname"), "TQB710 request 0x041 (batch 1)");
    EXPECT_GT(cases[0].attribute("time").as_double(), 0.0099) << "a thousand 10 us samples, in virtual seconds";
    EXPECT_TRUE(cases[0].first_child().empty()) << "a pass has no child";
    EXPECT_EQ(attr(cases[1], "name"), "LEDs");
    // The property is itself a child element, so this case cannot be checked for having no child
    // as the first one is; the three outcome elements are looked for by name.
    EXPECT_EQ(property(cases[1], "result"), "COMPLETED");
    for (const char *outcome : {"failure", "error", "skipped"})
        EXPECT_TRUE(cases[1].child(outcome).empty()) << outcome;
    EXPECT_NEAR(suites[0].attribute("time").as_double(),
                cases[0].attribute("time").as_double() + cases[1].attribute("time").as_double(), 2e-6);
}

TEST(Junit, FailedTestCarriesItsSliceOfTheConsole)
{
    JunitRun run;
    // Two --run options give two batches. The zero count fails only Clocks in the first, so the
    // second shows that a failure stays in its own suite.
    run_with_junit(R"({"clock_counts": {"CLK95211_OUT0_SYSCLK2": 0}, "board_name": "ABC"})", "--run 0x1 --run 0x40", run);
    EXPECT_EQ(run.cli.status, 1) << run.cli.out;
    const pugi::xml_node root = run.xml.child("testsuites");
    EXPECT_EQ(counts(root), "2/1/0/0");
    const auto suites = xml_children(root, "testsuite");
    ASSERT_EQ(suites.size(), 2U);
    EXPECT_EQ(attr(suites[0], "name"), "ABC request 0x001 (batch 1)");
    EXPECT_EQ(counts(suites[0]), "1/1/0/0");
    EXPECT_EQ(property(suites[0], "result_register"), "0x80000001");
    EXPECT_EQ(attr(suites[1], "name"), "ABC request 0x040 (batch 2)");
    EXPECT_EQ(counts(suites[1]), "1/0/0/0");

    const pugi::xml_node failure = suites[0].child("testcase").child("failure");
    ASSERT_FALSE(failure.empty());
    EXPECT_EQ(attr(failure, "type"), "FAILED");
    // The message joins the result line and the cause with ": ", and the runs of spaces and the
    // tab in the console's clock line are single spaces here.
    EXPECT_EQ(attr(failure, "message"), "Clocks Test FAILED!!: CLK95211_OUT0_SYSCLK2 = 0.000000000 failed")
        << "with the line that names the failed clock, not the count after it";
    // From the test's banner to its result line, every byte as the console has it, line
    // ends as XML reads them.
    const std::string slice = failure.text().get();
    const std::string banner = xml_line_ends("\n\r\n\r   **          ABC - Clocks Test            **\r\n");
    const std::string result = xml_line_ends("\n\rClocks Test FAILED!!\r\n");
    // rfind from position 0 can match only at the start, so this asks whether the slice begins
    // with the banner.
    EXPECT_EQ(slice.rfind(banner, 0), 0U) << slice;
    // Without this check a slice shorter than the result line would wrap the unsigned subtraction
    // below, and substr would throw.
    ASSERT_GE(slice.size(), result.size());
    EXPECT_EQ(slice.substr(slice.size() - result.size()), result);
    EXPECT_NE(slice.find("CLK95211_OUT0_SYSCLK2    =    0.000000000\t failed\n"), std::string::npos) << slice;
    EXPECT_NE(xml_line_ends(run.console).find(slice), std::string::npos) << "the slice is the console's own text";
    // The LEDs batch ran later on the same console, so a slice reaching too far would contain its
    // name.
    EXPECT_EQ(slice.find("LEDs"), std::string::npos) << "only the failed test's part";
}

TEST(Junit, StoppedCoreIsAnErrorOfTheTestItStoppedInAndTheRestWereNotRun)
{
    JunitRun run;
    // With nobody pressing, the watchdog stops the core in Buttons, the first test of 0x180; DIP
    // Switches and the whole second batch never start. That makes one error and two skipped.
    run_with_junit(R"({"operator": {"mode": "absent"}, "watchdog_s": 5})", "--run 0x180 --run 0x1", run);
    EXPECT_EQ(run.cli.status, 3) << run.cli.out;
    const pugi::xml_node root = run.xml.child("testsuites");
    EXPECT_EQ(counts(root), "3/0/1/2");
    const auto suites = xml_children(root, "testsuite");
    ASSERT_EQ(suites.size(), 2U) << "the batch the SC never requested is listed too";
    EXPECT_EQ(counts(suites[0]), "2/0/1/1");
    EXPECT_EQ(property(suites[0], "result_register"), "not written");
    EXPECT_EQ(counts(suites[1]), "1/0/0/1");
    EXPECT_EQ(attr(suites[1], "name"), "TQB710 request 0x001 (batch 2)");

    const auto cases = xml_children(suites[0], "testcase");
    ASSERT_EQ(cases.size(), 2U);
    EXPECT_EQ(attr(cases[0], "name"), "Buttons");
    const pugi::xml_node error = cases[0].child("error");
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(attr(error, "type"), "watchdog");
    // The expected text breaks off after "4.9" and is matched as a prefix, which leaves the
    // further digits of the time open.
    EXPECT_EQ(attr(error, "message").rfind("core stopped: watchdog (no result within watchdog_s = 5 s of virtual time; "
                                           "the Buttons test had run 4.9",
                                           0),
              0U)
        << attr(error, "message");
    EXPECT_GT(std::stod(attr(cases[0], "time")), 4.9) << "an unfinished test keeps the time it ran";
    const std::string slice = error.text().get();
    EXPECT_EQ(slice.rfind(xml_line_ends("\n\r\n\r   **          TQB710 - Buttons Test"), 0), 0U) << slice;
    const std::string console = xml_line_ends(run.console);
    // A stopped test has no result line to end its slice, so the slice must equal the console's
    // tail of the same length.
    EXPECT_EQ(console.substr(console.size() - slice.size()), slice) << "to the end of the console";
    EXPECT_EQ(attr(cases[1], "name"), "DIP Switches");
    EXPECT_EQ(attr(cases[1].child("skipped"), "message"), "not run: the core stopped first");
    EXPECT_EQ(attr(suites[1].child("testcase"), "name"), "Clocks");
    EXPECT_FALSE(suites[1].child("testcase").child("skipped").empty());
}

TEST(Junit, BoardPropertyIsTheNameTheScSent)
{
    JunitRun run;
    // "XY" and its ending zero byte, whatever the scenario's board_name says.
    run_with_junit(R"({"board_name": "ABC", "sc": {"words": ["0x5958"]}})", "--run 0x1", run);
    EXPECT_EQ(run.cli.status, 0) << run.cli.out;
    const pugi::xml_node suite = run.xml.child("testsuites").child("testsuite");
    // The word is read low byte first: 0x58 is "X", 0x59 is "Y", and the zero byte after them ends
    // the name.
    EXPECT_EQ(property(suite, "board"), "XY");
    EXPECT_EQ(attr(suite, "name"), "XY request 0x001 (batch 1)");
}

} // namespace junit_test
