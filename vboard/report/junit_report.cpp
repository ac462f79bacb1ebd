// JUnit XML of a run.
#include "report/junit_report.h"

#include "devices/sc_agent.h"
#include "report/test_outcomes.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace vboard {

namespace {

std::string hex_mask(uint32_t value, const char *format)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", s);
    return text;
}

std::string attribute(const char *name, const std::string &value)
{
    return std::string(" ") + name + "=\"" + xml_escape(value, true) + "\"";
}

using Outcome = TestOutcome::Kind;

// A requested test as a JUnit case; a stopped core makes an error of one.
struct Case {
    TestOutcome test;
    Outcome outcome; // the test's, or Unfinished for the case the core stopped in
};

struct Suite {
    std::string name;
    uint32_t request = 0;
    std::optional<uint32_t> result;
    std::vector<Case> cases;
};

} // namespace

std::string xml_escape(const std::string &bytes, bool in_attribute)
{
    std::string out;
    out.reserve(bytes.size());
    char ref[16];
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\r': out += "&#13;"; continue;
        case '\n': out += in_attribute ? "&#10;" : "\n"; continue;
        case '\t': out += in_attribute ? "&#9;" : "\t"; continue;
        default: break;
        }
        if (b >= 0x20 && b < 0x7F) {
            out.push_back(c);
            continue;
        }
        // XML 1.0 holds no other control character, not even as a reference.
        std::snprintf(ref, sizeof ref, "&#x%X;", b < 0x20 ? 0x2400U + b : unsigned{b});
        out += ref;
    }
    return out;
}

std::string format_junit(const RunReport &whole_report, const Scenario &scenario, const Provenance &provenance)
{
    RunReport report = whole_report;
    add_unreached_batches(report, scenario.batches);
    // Every requested batch: those the SC never got to request have their tests skipped.
    std::vector<Suite> suites;
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &batch = report.batches[i];
        Suite s;
        s.request = batch.request;
        s.result = batch.result;
        s.name = report.name_sent + " request " + hex_mask(s.request, "0x%03X") + " (batch " + std::to_string(i + 1) + ")";
        for (TestOutcome &test : test_outcomes(report, batch)) {
            const Outcome outcome = test.kind;
            s.cases.push_back(Case{std::move(test), outcome});
        }
        suites.push_back(std::move(s));
    }
    // A stopped core is an error of the test it stopped in, or else of the next test due to
    // run; when no test was left, of a case of its own. (A run that was not stopped ends
    // only once the SC has every result, or at a detected line, so no other test of it is
    // unfinished.)
    const std::string stop_message = report.stopped ? describe_stop(*report.stopped) : "the run ended first";
    const std::string stop_type = report.stopped ? report.stopped->reason : "unfinished";
    if (report.stopped) {
        Case *stopped_in = nullptr;
        for (Suite &s : suites) {
            for (Case &c : s.cases) {
                if (!stopped_in && (c.outcome == Outcome::Unfinished || c.outcome == Outcome::NotRun))
                    stopped_in = &c;
            }
        }
        if (!stopped_in) {
            if (suites.empty())
                suites.push_back(Suite{report.name_sent, 0, std::nullopt, {}});
            TestOutcome core;
            core.name = "core";
            core.kind = Outcome::Unfinished;
            suites.back().cases.push_back(Case{core, Outcome::Unfinished});
            stopped_in = &suites.back().cases.back();
        }
        stopped_in->outcome = Outcome::Unfinished;
    }

    std::vector<std::pair<std::string, std::string>> provenance_properties = {
        {"simulator", "tqb710-sim " + provenance.version}, {"commit", provenance.commit}, {"build", provenance.build()}};
    if (provenance.image) {
        provenance_properties.push_back({"image", provenance.image->path});
        provenance_properties.push_back({"image_sha256", provenance.image->sha256});
        provenance_properties.push_back({"image_size", std::to_string(provenance.image->size)});
        provenance_properties.push_back({"image_entry", hex_mask(static_cast<uint32_t>(provenance.image->entry), "0x%X")});
    }

    struct Counts {
        size_t tests = 0, failures = 0, errors = 0, skipped = 0;
        double time_s = 0;
        void add(const Counts &o)
        {
            tests += o.tests, failures += o.failures, errors += o.errors, skipped += o.skipped, time_s += o.time_s;
        }
        std::string attributes() const
        {
            return attribute("tests", std::to_string(tests)) + attribute("failures", std::to_string(failures)) +
                   attribute("errors", std::to_string(errors)) + attribute("skipped", std::to_string(skipped)) +
                   attribute("time", seconds(time_s));
        }
    };
    Counts total;
    std::string body;
    for (const Suite &s : suites) {
        Counts counts;
        std::string cases;
        for (const Case &c : s.cases) {
            ++counts.tests;
            counts.time_s += c.test.virtual_s;
            cases += "    <testcase" + attribute("name", c.test.name) + attribute("classname", s.name) +
                     attribute("time", seconds(c.test.virtual_s));
            switch (c.outcome) {
            case Outcome::Passed:
                cases += "/>\n";
                break;
            case Outcome::Completed:
                cases += ">\n      <properties><property name=\"result\" value=\"COMPLETED\"/></properties>\n"
                         "    </testcase>\n";
                break;
            case Outcome::Failed:
            case Outcome::Detected: {
                ++counts.failures;
                const bool failed = c.outcome == Outcome::Failed;
                const std::string message =
                    c.test.name + (failed ? " Test FAILED!!: " : " Test detected: ") + c.test.cause_text();
                cases += ">\n      <failure" + attribute("message", message) +
                         attribute("type", failed ? "FAILED" : "detected") + ">" + xml_escape(c.test.console, false) +
                         "</failure>\n    </testcase>\n";
                break;
            }
            case Outcome::Unfinished:
                ++counts.errors;
                cases += ">\n      <error" + attribute("message", stop_message) + attribute("type", stop_type) + ">" +
                         xml_escape(c.test.console, false) + "</error>\n    </testcase>\n";
                break;
            case Outcome::NotRun:
                ++counts.skipped;
                cases += ">\n      <skipped" +
                         attribute("message", report.stopped ? "not run: the core stopped first"
                                                             : "not run: the batch ended without it") +
                         "/>\n    </testcase>\n";
                break;
            }
        }
        std::string properties = "      <property name=\"board\"" + attribute("value", report.name_sent) + "/>\n" +
                                 "      <property name=\"request\"" + attribute("value", hex_mask(s.request, "0x%03X")) +
                                 "/>\n" + "      <property name=\"result_register\"" +
                                 attribute("value", s.result ? hex_mask(*s.result, "0x%08X") : "not written") + "/>\n";
        if (report.judged) {
            // A console does not show the register: the value above is the verdicts'.
            properties += "      <property name=\"result_register_derived\" value=\"from the verdicts\"/>\n"
                          "      <property name=\"judged_source\"" + attribute("value", report.judged->source) + "/>\n";
        }
        if (!scenario.description.empty())
            properties += "      <property name=\"description\"" + attribute("value", scenario.description) + "/>\n";
        for (const auto &[key, value] : provenance_properties)
            properties += "      <property" + attribute("name", key) + attribute("value", value) + "/>\n";
        body += "  <testsuite" + attribute("name", s.name) + counts.attributes() + ">\n    <properties>\n" + properties +
                "    </properties>\n" + cases + "  </testsuite>\n";
        total.add(counts);
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + attribute("name", "tqb710-sim") +
           total.attributes() + ">\n" + body + "</testsuites>\n";
}

} // namespace vboard
