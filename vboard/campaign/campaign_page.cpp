// The campaign's page: its style, its opening lines and every section but the grids.
#include "campaign/campaign_page.h"

#include "campaign/campaign_expect.h"
#include "campaign/campaign_grids.h"
#include "report/page_element.h"
#include "report/provenance.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace vboard::campaign {

namespace {

using ojson = nlohmann::ordered_json;

// Builds the campaign's report as one XHTML tree in memory and serialises it to a string.
// report_html gathers the page data first, writes the head and the opening paragraphs, then hands
// the body node to one section writer after another, so the order of those calls is the order on
// the page. The writers read the shared PageData or the definition and append to the tree; those
// for expectations, abbreviated values and provenance add nothing when they have nothing to show.
// The stylesheet below goes inline into the head, and its class names must match those set on the
// elements.
constexpr const char *kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; }
h2 { margin-top: 1.6em; }
h3 { margin: 1.2em 0 0.4em; }
table { border-collapse: collapse; }
table.plain td, table.plain th { border: 1px solid #bbb; padding: 2px 8px; text-align: left; vertical-align: top; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
.banner { border: 2px solid #D55E00; background: #fff3e6; padding: 0.5em 1em; font-weight: bold; }
.holds { color: #005a8c; }
.unchecked { color: #666; }
.broken { color: #a33a00; font-weight: bold; }
.statement { color: #555; font-size: 90%; }
ul.breaches { margin: 0.2em 0 0.2em 1.2em; padding: 0; }
.cell { box-sizing: border-box; width: 32px; min-width: 32px; height: 24px; text-align: center;
        font: bold 12px monospace; line-height: 22px; border: 1px solid #fff; white-space: nowrap; }
.cell sub { font-size: 9px; font-weight: normal; }
.v-passed { background: #0072B2; color: #fff; }
.v-completed { background: #56B4E9; color: #000; }
.v-failed { background: #E69F00; color: #000; }
.v-detected { background: #D55E00; color: #fff; }
.v-stopped { background: #CC79A7; color: #000; }
.v-notrun { background: #d9d9d9; color: #333; }
.v-none { background: #fff; border: 1px dashed #aaa; }
.v-absent { background: #fff; border: 1px solid #f2f2f2; }
#legend { display: flex; flex-wrap: wrap; gap: 0.4em 1.2em; align-items: center; margin: 0.5em 0; }
#legend .key { display: flex; align-items: center; gap: 0.4em; }
#legend .cell { display: inline-block; }
table.grid { margin-bottom: 0.8em; }
table.grid caption { text-align: left; font-size: 90%; padding: 0.2em 0; caption-side: top; }
table.grid th { font-weight: normal; font-size: 11px; padding: 1px 3px; }
table.grid th.corner { text-align: left; vertical-align: bottom; max-width: 14em; }
table.grid th.across { vertical-align: bottom; text-align: center; }
table.grid th.across.tall .label { writing-mode: vertical-rl; transform: rotate(180deg); white-space: nowrap; display: inline-block; }
table.grid th.down { text-align: right; max-width: 16em; overflow-wrap: anywhere; }
.row { display: flex; flex-wrap: wrap; gap: 4px 2px; margin-bottom: 0.8em; }
.box { display: flex; flex-direction: column; }
.box .label { flex: 1; font-size: 11px; overflow-wrap: anywhere; text-align: center; padding: 0 1px 2px;
              display: flex; align-items: flex-end; justify-content: center; }
.box .cell { width: 100%; }
.label { overflow-wrap: anywhere; }
#causes td.line { font-family: monospace; font-size: 13px; }
)";

// Rounds to a whole percentage, so 1 of 3 gives "33 %". A whole of zero is answered with "0 %"
// before any division takes place.
std::string percent(size_t part, size_t whole)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.0f %%", whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// The full values behind abbreviated labels.
void values_section(pugi::xml_node body, const PageData &d)
{
    // Leaving before the section is created keeps an empty heading off the page. A campaign
    // without axes leaves here too, since none_of is true for an empty list.
    if (std::none_of(d.axes.begin(), d.axes.end(), [](const Axis &a) { return a.abbreviated; }))
        return;
    pugi::xml_node section = element(body, "section");
    attribute(section, "id", "values");
    element(section, "h2", "The values in full");
    for (const Axis &a : d.axes) {
        if (!a.abbreviated)
            continue;
        pugi::xml_node h = element(section, "h3", a.name + ": " + a.path);
        attribute(h, "class", "values-legend");
        pugi::xml_node table = element(section, "table", {}, "plain values");
        attribute(table, "data-axis", a.path);
        pugi::xml_node head = element(table, "tr");
        element(head, "th", "label");
        element(head, "th", a.path);
        // labels and values run in parallel, so one index gives a label and the value it stands
        // for: the row labelled #3 shows the third value.
        for (size_t i = 0; i < a.values.size(); ++i) {
            pugi::xml_node tr = element(table, "tr");
            element(tr, "td", a.labels[i]);
            element(tr, "td", value_text(a.values[i]), "line");
        }
    }
}

void causes_section(pugi::xml_node body, const PageData &d)
{
    pugi::xml_node section = element(body, "section");
    attribute(section, "id", "causes-section");
    element(section, "h2", "Causes: the lines the runs end in");
    // The section and its heading are already in place, so a campaign without causes says so in
    // words instead of losing the section.
    if (d.causes.groups.empty()) {
        element(section, "p", "No test failed, was detected or stopped in any run.");
        return;
    }
    element(section, "p", "Each distinct line a failed, detected or stopped test ended in, its numbers shown as \u2026 "
                          "so that the lines of one step come together; the number is the one in the grids' cells.");
    pugi::xml_node table = element(section, "table", {}, "plain");
    attribute(table, "id", "causes");
    pugi::xml_node head = element(table, "tr");
    for (const char *title : {"#", "test", "line", "runs", "which values", "the first run's line"})
        element(head, "th", title);
    for (size_t i = 0; i < d.causes.groups.size(); ++i) {
        const CauseGroup &g = d.causes.groups[i];
        pugi::xml_node tr = element(table, "tr");
        // Groups count from 1 here because the grids print the same number in their cells.
        // Reordering the groups in this table alone would send the reader from a cell to the wrong
        // line.
        attribute(tr, "data-cause", std::to_string(i + 1));
        element(tr, "td", std::to_string(i + 1), "n");
        element(tr, "td", g.test);
        element(tr, "td", g.step, "line");
        element(tr, "td", std::to_string(g.records.size()), "n");
        element(tr, "td", group_values_text(g, d.axes, d.at));
        // g.records holds positions in d.records, not run numbers, and the two differ once runs
        // are missing or left out. The number shown is therefore read from the record itself.
        element(tr, "td", "run " + std::to_string(d.records[g.records.front()].at("run").get<size_t>()) + ": " + g.example, "line");
    }
}

void expectations_section(pugi::xml_node body, const ojson &definition, const std::vector<ojson> &records)
{
    const std::vector<ExpectationCheck> checks = check_expectations(definition, records);
    if (checks.empty())
        return;
    // The two counts are taken separately: broken asks holds(), unchecked asks whether any run was
    // checked at all. The verdict below needs both to tell "holds" from "could not be told yet".
    const size_t broken = static_cast<size_t>(std::count_if(checks.begin(), checks.end(), [](const auto &c) { return !c.holds(); }));
    const size_t unchecked = static_cast<size_t>(std::count_if(checks.begin(), checks.end(), [](const auto &c) { return c.checked == 0; }));
    pugi::xml_node section = element(body, "section");
    attribute(section, "id", "expectations");
    element(section, "h2", "Expectations");
    // Broken expectations decide the wording first, then unchecked ones. With 5 expectations, none
    // broken and 1 unchecked, the text reads "4 of 5 expectations hold. 1 not checked: none of its
    // runs is done."
    std::string verdict = broken == 0 && unchecked == 0 ? "Every expectation holds (" + std::to_string(checks.size()) + ")."
                          : broken == 0 ? std::to_string(checks.size() - unchecked) + " of " + std::to_string(checks.size()) + " expectations hold."
                                        : std::to_string(broken) + " of " + std::to_string(checks.size()) + " expectations broken.";
    if (unchecked > 0)
        verdict += " " + std::to_string(unchecked) + " not checked: none of " + (unchecked == 1 ? "its" : "their") + " runs is done.";
    element(section, "p", verdict, broken == 0 ? "holds" : "broken").append_attribute("id") = "expectations-verdict";
    pugi::xml_node table = element(section, "table", {}, "plain");
    pugi::xml_node head = element(table, "tr");
    for (const char *title : {"#", "finding", "runs checked", "result"})
        element(head, "th", title);
    // Caps the list of breaches under each expectation. With 53 breaches the page lists 50 and
    // closes with "and 3 more runs", while the result column still gives the full 53.
    constexpr size_t kShown = 50;
    for (size_t i = 0; i < checks.size(); ++i) {
        const ExpectationCheck &c = checks[i];
        // Zero checked runs is tested before holds(), so an expectation nobody could check is
        // greyed out rather than coloured as holding. The result column below uses the same order.
        pugi::xml_node tr = element(table, "tr", {}, c.checked == 0 ? "unchecked" : c.holds() ? "holds" : "broken");
        // Expectations are numbered from 0, here and in the first column, unlike the causes, which
        // start at 1.
        attribute(tr, "data-expect", std::to_string(i));
        element(tr, "td", std::to_string(i), "n");
        pugi::xml_node what = element(tr, "td");
        if (!c.expectation.finding.empty()) {
            element(what, "div", c.expectation.finding);
            element(what, "div", c.expectation.statement(), "statement");
        } else {
            element(what, "div", c.expectation.statement());
        }
        if (!c.holds()) {
            pugi::xml_node list = element(what, "ul", {}, "breaches");
            for (size_t b = 0; b < c.breaches.size() && b < kShown; ++b)
                element(list, "li", "run " + std::to_string(c.breaches[b].run) + " (" + c.breaches[b].label + "): " + c.breaches[b].instead);
            if (c.breaches.size() > kShown)
                element(list, "li", "and " + std::to_string(c.breaches.size() - kShown) + " more runs (runs.jsonl holds them all)");
        }
        element(tr, "td", std::to_string(c.checked), "n");
        element(tr, "td", c.checked == 0 ? "not checked"
                          : c.holds()   ? "holds"
                                        : "BROKEN by " + std::to_string(c.breaches.size()) + (c.breaches.size() == 1 ? " run" : " runs"));
    }
}

void totals_section(pugi::xml_node body, const PageData &d)
{
    // Three independent counts: a run with a non-zero exit status that also stopped adds to both,
    // so the rows may sum to more than the number of runs.
    size_t failed_runs = 0, detected_runs = 0, stopped_runs = 0;
    for (const ojson &r : d.records) {
        failed_runs += r.at("exit_status").get<int>() != 0 ? 1 : 0;
        detected_runs += r.at("detected").is_null() ? 0 : 1;
        stopped_runs += r.at("stop").is_null() ? 0 : 1;
    }
    pugi::xml_node section = element(body, "section");
    attribute(section, "id", "totals-section");
    element(section, "h2", "Totals");
    pugi::xml_node totals = element(section, "table", {}, "plain");
    attribute(totals, "id", "totals");
    for (const auto &[what, n] : std::vector<std::pair<const char *, size_t>>{{"runs", d.records.size()},
                                                                             {"runs with a failure", failed_runs},
                                                                             {"runs ended on the detect text", detected_runs},
                                                                             {"runs whose core stopped", stopped_runs}}) {
        pugi::xml_node tr = element(totals, "tr");
        element(tr, "th", what);
        element(tr, "td", std::to_string(n), "n");
    }
    element(section, "h3", "Each test");
    pugi::xml_node tests = element(section, "table", {}, "plain");
    attribute(tests, "id", "tests");
    pugi::xml_node head = element(tests, "tr");
    for (const char *title : {"test", "runs it was requested in", "failed or detected", "share"})
        element(head, "th", title);
    for (const Column &c : d.columns) {
        // The share is taken over the runs that hold the test, not over all runs. A test found in
        // 12 runs and failed or detected in 3 of them shows 25 %, however many other runs the
        // campaign has.
        size_t requested = 0, caught = 0;
        for (const ojson &r : d.records) {
            const Verdict v = verdict_in(test_of(r, c));
            requested += test_of(r, c) ? 1 : 0;
            caught += v == Verdict::Failed || v == Verdict::Detected ? 1 : 0;
        }
        pugi::xml_node tr = element(tests, "tr");
        element(tr, "td", column_name(c, d.batched));
        element(tr, "td", std::to_string(requested), "n");
        element(tr, "td", std::to_string(caught), "n");
        element(tr, "td", percent(caught, requested), "n");
    }
}

void provenance_section(pugi::xml_node body, const ojson &definition)
{
    // A definition without provenance, or with a null one, gets no section.
    const auto it = definition.find("provenance");
    if (it == definition.end() || it->is_null())
        return;
    pugi::xml_node section = element(body, "section");
    attribute(section, "id", "provenance");
    element(section, "h2", "What produced this report");
    pugi::xml_node table = element(section, "table", {}, "plain");
    // flatten turns nested fields into one level keyed by JSON pointers such as /build/type. The
    // result is kept in a variable because items() refers to it for as long as the loop runs.
    const ojson fields = it->flatten();
    for (const auto &[key, value] : fields.items()) {
        pugi::xml_node tr = element(table, "tr");
        // Drops the pointer's leading slash, so /build/type is shown as build/type.
        element(tr, "th", key.substr(1));
        element(tr, "td", provenance_field_text(key, value));
    }
}

} // namespace

std::string report_html(const ojson &definition, const std::vector<ojson> &records)
{
    // The page data holds a reference to `records`, so the caller's vector has to stay alive and
    // unchanged until this function returns.
    const PageData d = page_data_of(definition, records);

    pugi::xml_document doc;
    doc.append_child(pugi::node_doctype).set_value("html");
    pugi::xml_node html = doc.append_child("html");
    attribute(html, "xmlns", "http://www.w3.org/1999/xhtml");
    attribute(html, "lang", "en");
    pugi::xml_node head = element(html, "head");
    attribute(element(head, "meta"), "charset", "utf-8");
    element(head, "title", "tqb710-sim campaign");
    element(head, "style", kStyle);
    pugi::xml_node body = element(html, "body");
    element(body, "h1", "Fault campaign");
    attribute(element(body, "p", definition.at("description").get<std::string>()), "id", "description");

    // The size of the whole campaign, which may be larger than records.size() for a sample or an
    // interrupted campaign.
    const size_t total = definition.at("runs").get<size_t>();
    if (const auto it = definition.find("incomplete"); it != definition.end()) {
        // Missing counts fall back to the number of records and to zero. The total in the banner
        // is their sum: 40 done and 24 missing read "Interrupted after 40 of 64 runs".
        const size_t done = it->value("runs_done", records.size());
        const size_t missing = it->value("runs_missing", size_t{0});
        std::string missing_runs;
        for (const auto &range : it->value("missing", ojson::array()))
            missing_runs += (missing_runs.empty() ? "" : ", ") + range.get<std::string>();
        pugi::xml_node banner = element(body, "p",
                                        "Interrupted after " + std::to_string(done) + " of " + std::to_string(done + missing) +
                                            " runs (" + it->value("state", std::string("interrupted")) + "). Missing: runs " +
                                            missing_runs + ". tqb710-sim --resume on this folder runs only those.",
                                        "banner");
        attribute(banner, "id", "incomplete");
    }
    if (const auto it = definition.find("sample"); it != definition.end()) {
        // The number taken comes from the list of runs, not from dividing the total by `every`,
        // because the sample also holds runs added for the sake of expectations.
        const size_t every = it->at("every").get<size_t>(), taken = it->at("runs").size();
        attribute(element(body, "p",
                          "A sample: " + std::to_string(taken) + " of the campaign's " + std::to_string(total) +
                              " runs, every " + std::to_string(every) + (every == 2 ? "nd" : every == 3 ? "rd" : "th") +
                              " run and the first of each expectation's runs that those miss. Dashed cells are runs left out."),
                  "id", "sample");
    }
    // An empty detect text means there is no such line to explain, so the sentence is left out.
    if (!definition.at("detect").get<std::string>().empty())
        element(body, "p", "A run ends as detected at the first console line holding \"" + definition.at("detect").get<std::string>() + "\".");

    // The order matters beyond looks: the legend of the grids speaks of the table of causes below,
    // so the causes have to follow the grids.
    expectations_section(body, definition, records);
    totals_section(body, d);
    grids_section(body, d);
    causes_section(body, d);
    values_section(body, d);
    provenance_section(body, definition);

    std::ostringstream out;
    // Raw output adds no indentation or line breaks, which could show as spaces between inline
    // elements. Empty elements get a closing tag, because an HTML parser would take a self-closed
    // td or div for one left open. The XML declaration is dropped so that the doctype comes first.
    doc.save(out, "", pugi::format_raw | pugi::format_no_empty_element_tags | pugi::format_no_declaration);
    return out.str() + "\n";
}

} // namespace vboard::campaign

