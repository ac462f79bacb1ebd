// The run's HTML page, written through pugixml so nothing can come out malformed.
#include "report/run_page.h"

#include "input/numbers.h"
#include "report/failure_cause.h"
#include "report/page_element.h"
#include "report/report_json.h"
#include "report/test_outcomes.h"
#include "report/timeline.h"
#include "report/xml_text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace vboard {

namespace {

// Builds the whole page as one pugixml tree and serialises it at the end. run_page derives each
// batch's outcomes once and hands them to the summary and the timeline, so both tell the same
// story; the console section works from the raw record instead, and the provenance section from
// the flattened provenance. The outcomes vector runs parallel to report.batches, and both are
// indexed together. The class names and ids in this style sheet must match those the section
// functions set, or the colours and marks are lost.
constexpr const char *kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; }
h2 { margin-top: 1.5em; }
table { border-collapse: collapse; }
th, td { text-align: left; padding: 2px 10px 2px 0; vertical-align: top; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
.passed, .completed { color: #1b6e2a; }
.failed, .detected, .unfinished { color: #b3261e; font-weight: bold; }
.notrun { color: #777; }
td.cause { color: #b3261e; }
#console { font-family: monospace; white-space: pre; font-size: 12px; }
#console td.t { color: #777; padding-right: 1em; text-align: right; }
#console tr.cause td.text { background: #fde2e0; color: #b3261e; font-weight: bold; }
#console tr.cause td.t::after { content: " \25B6"; color: #b3261e; }
svg text { font-size: 11px; font-family: sans-serif; }
)";

// A console line, or text from one, on the page: a line break in it shows as its picture.
std::string page_text(const std::string &bytes) { return xml_text(bytes, false); }

// A class attribute is a list separated by spaces, so "not run" would become the two classes "not"
// and "run"; that outcome gets the single name the style sheet uses. The other words serve as they
// are.
const char *outcome_class(TestOutcome::Kind kind)
{
    return kind == TestOutcome::Kind::NotRun ? "notrun" : outcome_word(kind);
}

// Needs one entry in outcomes for each batch of the report, in the same order, because index i
// reads from both.
void summary_section(pugi::xml_node body, const RunReport &report, const std::vector<std::vector<TestOutcome>> &outcomes)
{
    pugi::xml_node section = element(body, "section");
    section.append_attribute("id") = "summary";
    element(section, "h2", "Summary");
    pugi::xml_node table = element(section, "table");
    pugi::xml_node head = element(table, "tr");
    // These seven titles fix the number of columns; the cells of each test row follow this order,
    // and the colspan of the batch line below must change with them.
    for (const char *title : {"batch", "request", "test", "outcome", "start (s)", "virtual (s)", "cause"})
        element(head, "th", title);
    for (size_t i = 0; i < outcomes.size(); ++i) {
        char request[16];
        // Pads to three hex digits, so request 0x7 reads 0x007, while a larger one such as 0x1234
        // keeps all its digits.
        std::snprintf(request, sizeof request, "0x%03X", report.batches[i].request);
        for (const TestOutcome &t : outcomes[i]) {
            pugi::xml_node row = element(table, "tr");
            row.append_attribute("data-test") = t.name.c_str();
            row.append_attribute("data-outcome") = outcome_word(t.kind);
            element(row, "td", std::to_string(i + 1), "n");
            element(row, "td", request);
            element(row, "td", t.name);
            element(row, "td", outcome_word(t.kind), outcome_class(t.kind));
            // The time cells stay blank for a test that never started, since a printed zero would
            // read as a start at power-on.
            element(row, "td", t.start_s ? fixed(*t.start_s) : "", "n");
            element(row, "td", t.start_s ? fixed(t.virtual_s) : "", "n");
            element(row, "td", page_text(t.cause_text()), "cause");
        }
        const BatchRecord &b = report.batches[i];
        pugi::xml_node row = element(table, "tr");
        // Closes each batch with one line across the table, even for a batch without any outcome
        // rows.
        pugi::xml_node cell = element(row, "td", "batch " + std::to_string(i + 1) + ": " + result_register_text(report, b));
        cell.append_attribute("colspan") = 7;
    }
    element(section, "p", outcome_totals(report)).append_attribute("id") = "totals";
    if (report.detected)
        element(section, "p", "detected: " + page_text(*report.detected));
    if (report.stopped)
        element(section, "p", page_text(describe_stop(*report.stopped))).append_attribute("id") = "stop";
    // A judged console shows its judgement here in place of the virtual and wall time.
    if (report.judged)
        element(section, "p", page_text(judged_text(*report.judged)));
    else
        element(section, "p", "virtual time " + fixed(report.virtual_s) + " s, wall time " + fixed(report.wall_s, 3) + " s");
}

// The timeline as rows of bars over virtual time, each with its text on hover.
void timeline_section(pugi::xml_node body, const RunReport &report, const std::vector<TimelineSpan> &timeline,
                      const std::vector<std::vector<TestOutcome>> &outcomes)
{
    // Draws one row of bars for each name in rows, with the batch bars taken from the records and
    // the other bars from the timeline's spans.
    pugi::xml_node section = element(body, "section");
    section.append_attribute("id") = "timeline";
    element(section, "h2", "Timeline (virtual seconds from power-on)");
    // The first three rows are addressed by their position, 0 to 2, in the calls to bar. The
    // others are found by name and must equal an activity's track exactly, so reorder or rename
    // with care.
    const std::vector<std::string> rows = {"batches", "tests", "pauses and waits", "operator prompt", "operator", "flash", "console"};
    constexpr double kLabelW = 130, kPlotW = 900, kRowH = 22, kAxisH = 24;
    // Keeps the divisor above zero for a run that ended at virtual time 0.
    const double end_s = std::max(report.virtual_s, 1e-9);
    // Maps seconds to a horizontal position right of the labels, clamped to the plot. In a run of
    // 200 s, second 50 lands at 130 + 900 * 0.25 = 355.
    const auto x = [&](double s) { return kLabelW + kPlotW * std::clamp(s / end_s, 0.0, 1.0); };
    pugi::xml_node svg = section.append_child("svg");
    svg.append_attribute("xmlns") = "http://www.w3.org/2000/svg";
    svg.append_attribute("width") = kLabelW + kPlotW + 10;
    // With seven rows this gives 24 + 22 * 7 = 178, so a new row makes the drawing taller by
    // itself.
    svg.append_attribute("height") = kAxisH + kRowH * static_cast<double>(rows.size());
    svg.append_attribute("id") = "timeline-svg";
    for (size_t r = 0; r < rows.size(); ++r) {
        pugi::xml_node label = svg.append_child("text");
        label.append_attribute("x") = 0;
        // SVG places text by its baseline, not its top, hence the 15 added to the top of the row.
        label.append_attribute("y") = kAxisH + kRowH * static_cast<double>(r) + 15;
        label.text().set(rows[r].c_str());
    }
    // Eleven labels, from 0 to the run's end in tenths, each moved 10 to the left so that it sits
    // roughly over its point.
    for (int tick = 0; tick <= 10; ++tick) {
        pugi::xml_node t = svg.append_child("text");
        t.append_attribute("x") = x(end_s * tick / 10) - 10;
        t.append_attribute("y") = 12;
        t.text().set(fixed(end_s * tick / 10, 1).c_str());
    }
    const auto bar = [&](size_t row, double start, double end, const char *colour, const std::string &title, const char *kind) {
        pugi::xml_node rect = svg.append_child("rect");
        rect.append_attribute("x") = x(start);
        rect.append_attribute("y") = kAxisH + kRowH * static_cast<double>(row) + 2;
        // A span too short to see, or of no length, still gets a bar one unit wide and so keeps
        // its hover text.
        rect.append_attribute("width") = std::max(1.0, x(end) - x(start));
        rect.append_attribute("height") = kRowH - 6;
        rect.append_attribute("fill") = colour;
        rect.append_attribute("class") = kind;
        // Browsers show the title child of an SVG shape as its tooltip.
        rect.append_child("title").text().set(page_text(title).c_str());
    };
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &b = report.batches[i];
        // A batch that never started has no bar; one that started but has no end is drawn up to
        // the run's end.
        if (b.start_s)
            bar(0, *b.start_s, b.end_s.value_or(report.virtual_s), "#5b7fb5",
                "batch " + std::to_string(i + 1) + ": " + fixed(*b.start_s) + " s to " + fixed(b.end_s.value_or(report.virtual_s)) + " s",
                "batch");
    }
    for (const TimelineSpan &s : timeline) {
        const std::string when = fixed(s.start_s) + " s to " + fixed(s.end_s) + " s";
        switch (s.kind) {
        case TimelineSpan::Kind::Test: {
            TestOutcome::Kind kind = TestOutcome::Kind::Passed;
            // Test spans carry a batch number from 1, hence the minus one. The span holds only the
            // test's name, so its outcome is looked up here to choose the colour and the hover
            // text.
            for (const TestOutcome &t : outcomes[s.batch - 1]) {
                if (t.name == s.label)
                    kind = t.kind;
            }
            // Completed counts as good and is drawn green like passed. A test that never ran has
            // no span, so it does not reach this choice.
            const bool bad = kind == TestOutcome::Kind::Failed || kind == TestOutcome::Kind::Detected ||
                             kind == TestOutcome::Kind::Unfinished;
            bar(1, s.start_s, s.end_s, bad ? "#c0392b" : "#2e8b57", s.label + " (" + outcome_word(kind) + "): " + when, "test");
            break;
        }
        case TimelineSpan::Kind::Pause: bar(2, s.start_s, s.end_s, "#b0b0b0", "pause after " + s.label + ": " + when, "pause"); break;
        case TimelineSpan::Kind::RequestWait: bar(2, s.start_s, s.end_s, "#d9c27a", "waiting for the request: " + when, "wait"); break;
        case TimelineSpan::Kind::StartUp: bar(2, s.start_s, s.end_s, "#d9c27a", "start-up: " + when, "wait"); break;
        case TimelineSpan::Kind::Activity: {
            // When the track is not in rows, find returns the end and row equals rows.size(); the
            // check below then leaves the activity out of the drawing.
            const auto row = static_cast<size_t>(std::find(rows.begin(), rows.end(), s.track) - rows.begin());
            if (row < rows.size())
                bar(row, s.start_s, s.end_s, "#8e6bb5", s.label + ": " + when, "activity");
            break;
        }
        }
    }
}

// Every console line with its virtual time, the lines that name a failure's cause marked.
void console_section(pugi::xml_node body, const RunReport &report)
{
    // The byte offsets of each failed test's part of the console, to find its cause lines.
    struct Part {
        // A half-open range: the byte at end no longer belongs to the test.
        size_t begin, end;
        std::string test;
    };
    std::vector<Part> failed;
    for (const BatchRecord &b : report.batches) {
        for (const TestRecord &t : b.tests) {
            // Only a FAILED result counts here. Tests that were detected or left unfinished have
            // no result, so their lines are not marked.
            if (t.result && *t.result == "FAILED")
                failed.push_back(Part{t.console_begin, t.console_end, t.name});
        }
    }
    pugi::xml_node section = element(body, "section");
    section.append_attribute("id") = "console-section";
    element(section, "h2", "Console");
    if (report.console_left_out > 0)
        element(section, "p", "The console's middle, " + std::to_string(report.console_left_out) +
                                  " bytes, is left out; virtual times are kept for the first " +
                                  std::to_string(RunReport::kConsoleLineTimes) + " lines.");
    pugi::xml_node table = element(section, "table");
    table.append_attribute("id") = "console";
    size_t start = 0, line = 0;
    while (start < report.console.size()) {
        // Each line takes its newline with it, so end lies beyond start and the loop advances even
        // over empty lines. For "ab\ncd" the ranges are 0 to 3 and 3 to 5; a last line without a
        // newline runs to the end of the text.
        size_t end = report.console.find('\n', start);
        end = end == std::string::npos ? report.console.size() : end + 1;
        std::string text = report.console.substr(start, end - start);
        // Line endings go before the text is matched or shown, because page_text would show a line
        // break as a visible picture. This also removes carriage returns in the middle of a line.
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
        // A line belongs to a test when its first byte lies in the test's range. The range check
        // comes first, so is_failure_line sees only lines of that failed test and cannot mark a
        // similar line from another one.
        const bool cause = std::any_of(failed.begin(), failed.end(), [&](const Part &p) {
            return start >= p.begin && start < p.end && is_failure_line(text, p.test);
        });
        pugi::xml_node row = element(table, "tr", {}, cause ? "cause" : nullptr);
        // Lines beyond the recorded start times get a blank cell.
        element(row, "td", line < report.console_line_start_s.size() ? fixed(report.console_line_start_s[line]) : "", "t");
        element(row, "td", page_text(text), "text");
        start = end;
        ++line;
    }
}

void provenance_section(pugi::xml_node body, const Provenance &provenance)
{
    pugi::xml_node section = element(body, "section");
    section.append_attribute("id") = "provenance";
    element(section, "h2", "What produced this report");
    pugi::xml_node table = element(section, "table");
    // Flattening turns nested objects into single entries keyed by JSON pointer, such as /a/b,
    // which gives one table row for each value. The named variable also keeps the object alive
    // while items() refers to it.
    const nlohmann::ordered_json fields = provenance.to_json().flatten();
    for (const auto &[key, value] : fields.items()) {
        pugi::xml_node row = element(table, "tr");
        // Drops the leading slash of the JSON pointer.
        element(row, "th", key.substr(1));
        element(row, "td", provenance_field_text(key, value));
    }
}

} // namespace

std::string run_page(const RunReport &report, const std::string &description, const Provenance &provenance)
{
    std::vector<std::vector<TestOutcome>> outcomes;
    for (const BatchRecord &b : report.batches)
        outcomes.push_back(test_outcomes(report, b));
    pugi::xml_document doc;
    doc.append_child(pugi::node_doctype).set_value("html");
    pugi::xml_node html = doc.append_child("html");
    html.append_attribute("xmlns") = "http://www.w3.org/1999/xhtml";
    html.append_attribute("lang") = "en";
    pugi::xml_node head = element(html, "head");
    element(head, "meta").append_attribute("charset") = "utf-8";
    const std::string title = "tqb710-sim: " + bytes_to_utf8(report.name_sent) + " run";
    element(head, "title", title);
    // The style sheet must stay without ampersands and angle brackets: pugixml would write them as
    // entities, which an HTML parser does not decode inside a style element.
    element(head, "style", kStyle);
    pugi::xml_node body = element(html, "body");
    element(body, "h1", title);
    if (!description.empty())
        element(body, "p", description).append_attribute("id") = "description";
    summary_section(body, report, outcomes);
    timeline_section(body, report, run_timeline(report), outcomes);
    console_section(body, report);
    provenance_section(body, provenance);
    std::ostringstream out;
    // Raw format adds no indentation, which would show up as text where white space is preserved.
    // Empty elements need explicit end tags because an HTML parser reads a self-closed td as an
    // opening tag.
    doc.save(out, "", pugi::format_raw | pugi::format_no_empty_element_tags | pugi::format_no_declaration);
    return out.str() + "\n";
}

} // namespace vboard
