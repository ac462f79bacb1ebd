// JUnit XML of run reports made up for the purpose: every console byte survives an XML
// parser (or shows as its control picture where XML has no room for it), and a core that
// stops where no test is left still shows as an error.
#include "report/junit_report.h"
#include "report/xml_text.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace junit_report_test {

using vboard::BatchRecord;
using vboard::RunReport;
using vboard::Scenario;
using vboard::StopRecord;
using vboard::TestRecord;
using vboard::format_junit;
using vboard::xml_text;

const vboard::Provenance kProvenance{"1.0.0", "0123456789ab", std::nullopt};

pugi::xml_node parsed(pugi::xml_document &doc, const std::string &xml)
{
    const pugi::xml_parse_result result = doc.load_string(xml.c_str());
    EXPECT_TRUE(result) << result.description() << "\n" << xml;
    return doc.child("testsuites");
}

TEST(JunitReport, EveryConsoleByteSurvivesAnXmlParser)
{
    // Markup, the three whitespace controls, controls XML cannot hold, DEL, bytes above 0x7F.
    const std::string console = std::string("<a & \"b\">\r\n\t\x01\x1b[0m\x7f\x80\xe9\xff", 21);
    RunReport report;
    report.console = console;
    report.batches = {BatchRecord{.request = 0x1, .result = 0x80000001, .tests = {TestRecord{"Clocks", "FAILED", 0.5, 0, console.size()}}}};
    report.name_sent = "A<B>&\"C\"\t\n"; // what the SC sent names the suites
    Scenario scenario;
    scenario.batches = {0x1};

    pugi::xml_document doc;
    const pugi::xml_node root = parsed(doc, format_junit(report, scenario, kProvenance));
    const pugi::xml_node suite = root.child("testsuite");
    EXPECT_EQ(std::string(suite.attribute("name").value()), "A<B>&\"C\"\t\n request 0x001 (batch 1)");
    // In text, an XML parser reads CR LF as LF (attributes keep CR as a reference).
    EXPECT_EQ(std::string(suite.child("testcase").child("failure").text().get()),
              "<a & \"b\">\n\t\u2401\u241b[0m\u007f\u0080\u00e9\u00ff");
}

TEST(XmlText, KeepsTabsAndOnRequestLineBreaksAndPicturesTheOtherControls)
{
    EXPECT_EQ(xml_text("a\r\n\tb", true), "a\r\n\tb");
    EXPECT_EQ(xml_text("a\r\n\tb", false), "a\u240d\u240a\tb");
    EXPECT_EQ(xml_text(std::string("\x00\x1f\x7f\x80\xff", 5), true), "\u2400\u241f\x7f\u0080\u00ff");
}

TEST(JunitReport, StopWithNoTestLeftIsAnErrorOfItsOwn)
{
    RunReport report;
    report.console = "x";
    report.batches = {BatchRecord{.request = 0x200}};
    report.stopped = StopRecord{"data abort", "at 0x0000DEAD0000"};
    Scenario scenario;
    scenario.batches = {0x200};

    pugi::xml_document doc;
    const pugi::xml_node root = parsed(doc, format_junit(report, scenario, kProvenance));
    EXPECT_EQ(std::string(root.attribute("errors").value()), "1");
    const pugi::xml_node error = root.child("testsuite").find_child_by_attribute("testcase", "name", "core").child("error");
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(std::string(error.attribute("message").value()), "core stopped: data abort (at 0x0000DEAD0000)");
}

struct SuiteNameCase {
    const char *name_sent;
    const char *suite;
};

// The board's name leads a suite's name when the SC sent one, and leaves no space when not.
TEST(JunitReport, SuiteIsNamedByTheBoardAndTheRequest)
{
    const SuiteNameCase cases[] = {{"TQB710", "TQB710 request 0x001 (batch 1)"}, {"", "request 0x001 (batch 1)"}};
    for (const SuiteNameCase &c : cases) {
        RunReport report;
        report.name_sent = c.name_sent;
        report.batches = {BatchRecord{.request = 0x1, .result = 0x80000000, .tests = {TestRecord{"Clocks", "PASSED"}}}};
        Scenario scenario;
        scenario.batches = {0x1};
        pugi::xml_document doc;
        const pugi::xml_node suite = parsed(doc, format_junit(report, scenario, kProvenance)).child("testsuite");
        EXPECT_EQ(std::string(suite.attribute("name").value()), c.suite);
        EXPECT_EQ(std::string(suite.child("testcase").attribute("classname").value()), c.suite);
    }
}

struct StopTypeCase {
    const char *reason;
    const char *type;
};

// CI tools group errors by type: one type per kind of stop, whatever address it was at; the
// message keeps the whole reason.
TEST(JunitReport, ErrorTypeIsTheKindOfStopWithoutItsAddress)
{
    const StopTypeCase cases[] = {
        {"data abort at 0x800400000", "data abort"},
        {"data abort at 0xBBF00010, taken at its own vector", "data abort, taken at its own vector"},
        {"access to unmodelled register GICD+0x1234", "access to unmodelled register"},
        {"watchdog", "watchdog"},
    };
    for (const StopTypeCase &c : cases) {
        RunReport report;
        report.batches = {BatchRecord{.request = 0x1, .tests = {TestRecord{"Clocks"}}}};
        report.stopped = StopRecord{c.reason, "read"};
        Scenario scenario;
        scenario.batches = {0x1};
        pugi::xml_document doc;
        const pugi::xml_node error =
            parsed(doc, format_junit(report, scenario, kProvenance)).child("testsuite").child("testcase").child("error");
        ASSERT_FALSE(error.empty()) << c.reason;
        EXPECT_EQ(std::string(error.attribute("type").value()), c.type);
        EXPECT_EQ(std::string(error.attribute("message").value()), std::string("core stopped: ") + c.reason + " (read)");
    }
}

TEST(JunitReport, RunWithoutBatchesIsAnEmptyReport)
{
    pugi::xml_document doc;
    Scenario scenario;
    scenario.batches = {};
    const pugi::xml_node root = parsed(doc, format_junit(RunReport{}, scenario, kProvenance));
    EXPECT_EQ(std::string(root.attribute("tests").value()), "0");
    EXPECT_TRUE(root.child("testsuite").empty());
}

} // namespace junit_report_test
