// JUnit XML of a run.
#include "report/junit_report.h"

#include "devices/sc_agent.h"
#include "input/numbers.h"
#include "report/test_outcomes.h"
#include "report/xml_text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

namespace vboard {

namespace {

std::string hex_mask(uint32_t value, const char *format)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Any value may hold console bytes (the board's name, a cause): each goes through xml_text.
// (Named apart from the pages' plain `attribute`, which a unity batch may hold beside it.)
void text_attribute(pugi::xml_node node, const char *name, const std::string &value)
{
    node.append_attribute(name) = xml_text(value, true).c_str();
}

void property(pugi::xml_node properties, const std::string &name, const std::string &value)
{
    pugi::xml_node p = properties.append_child("property");
    text_attribute(p, "name", name);
    text_attribute(p, "value", value);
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
        // The board's name leads when the SC sent one; a silent SC leaves the request alone.
        s.name = (report.name_sent.empty() ? "" : report.name_sent + " ") + "request " + hex_mask(s.request, "0x%03X") +
                 " (batch " + std::to_string(i + 1) + ")";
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
    const std::string stop_type = report.stopped ? report.stopped->kind() : "unfinished";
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
        provenance_properties.push_back({"image_entry", hex(provenance.image->entry)});
    }

    struct Counts {
        size_t tests = 0, failures = 0, errors = 0, skipped = 0;
        double time_s = 0;
        void add(const Counts &o)
        {
            tests += o.tests, failures += o.failures, errors += o.errors, skipped += o.skipped, time_s += o.time_s;
        }
        void write(pugi::xml_node node) const
        {
            text_attribute(node, "tests", std::to_string(tests));
            text_attribute(node, "failures", std::to_string(failures));
            text_attribute(node, "errors", std::to_string(errors));
            text_attribute(node, "skipped", std::to_string(skipped));
            text_attribute(node, "time", fixed(time_s));
        }
    };
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("testsuites");
    text_attribute(root, "name", "tqb710-sim");
    Counts total;
    for (const Suite &s : suites) {
        pugi::xml_node suite = root.append_child("testsuite");
        text_attribute(suite, "name", s.name);
        pugi::xml_node properties = suite.append_child("properties");
        property(properties, "board", report.name_sent);
        property(properties, "request", hex_mask(s.request, "0x%03X"));
        property(properties, "result_register", s.result ? hex_mask(*s.result, "0x%08X") : "not written");
        if (report.judged) {
            // A console does not show the register: the value above is the verdicts'.
            property(properties, "result_register_derived", "from the verdicts");
            property(properties, "judged_source", report.judged->source);
        }
        if (!scenario.description.empty())
            property(properties, "description", scenario.description);
        for (const auto &[key, value] : provenance_properties)
            property(properties, key, value);

        Counts counts;
        for (const Case &c : s.cases) {
            ++counts.tests;
            counts.time_s += c.test.virtual_s;
            pugi::xml_node testcase = suite.append_child("testcase");
            text_attribute(testcase, "name", c.test.name);
            text_attribute(testcase, "classname", s.name);
            text_attribute(testcase, "time", fixed(c.test.virtual_s));
            switch (c.outcome) {
            case Outcome::Passed:
                break;
            case Outcome::Completed:
                property(testcase.append_child("properties"), "result", "COMPLETED");
                break;
            case Outcome::Failed:
            case Outcome::Detected: {
                ++counts.failures;
                const bool failed = c.outcome == Outcome::Failed;
                pugi::xml_node failure = testcase.append_child("failure");
                text_attribute(failure, "message",
                          c.test.name + (failed ? " Test FAILED!!: " : " Test detected: ") + c.test.cause_text());
                text_attribute(failure, "type", failed ? "FAILED" : "detected");
                failure.text().set(xml_text(c.test.console, true).c_str());
                break;
            }
            case Outcome::Unfinished: {
                ++counts.errors;
                pugi::xml_node error = testcase.append_child("error");
                text_attribute(error, "message", stop_message);
                text_attribute(error, "type", stop_type);
                error.text().set(xml_text(c.test.console, true).c_str());
                break;
            }
            case Outcome::NotRun:
                ++counts.skipped;
                text_attribute(testcase.append_child("skipped"), "message",
                          report.stopped ? "not run: the core stopped first" : "not run: the batch ended without it");
                break;
            }
        }
        counts.write(suite); // after its name: attributes keep the order they were added in
        total.add(counts);
    }
    total.write(root);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent);
    return out.str();
}

} // namespace vboard
