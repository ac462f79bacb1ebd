// The campaign's matrix and its page.
#include "campaign/campaign_report.h"

#include "campaign/campaign_expect.h"
#include "campaign/campaign_folder.h"
#include "input/numbers.h"
#include "report/failure_cause.h"
#include "report/page_element.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace vboard::campaign {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------
// Tests and verdicts
// ---------------------------------------------------------------------------------------

// How one test fared in one run. Blue for a test that passed, orange for one that caught
// the fault: colours that readers with any common colour blindness tell apart (the
// Okabe-Ito palette), and the verdict's letter in every cell besides.
// None: a run of the campaign with no record (left out of a sample, or not run yet);
// Absent: no run of the campaign has these values.
enum class Verdict { Passed, Completed, Failed, Detected, Stopped, NotRun, None, Absent };

// How a verdict appears on the page. The word goes into the legend, the hover text and the
// data-verdict attribute, the letter into the cell, and the class picks the colour from kStyle.
// The pointers refer to string literals, so a Look can be copied and kept freely.
struct Look {
    const char *word;
    const char *letter;
    const char *css; // class
};

Look look(Verdict v)
{
    // Absent leaves the switch and shares the final return, which also covers a value outside the
    // enum. None and Absent have an empty letter, and cell() then writes no text, so their border
    // alone tells them apart.
    switch (v) {
    case Verdict::Passed: return {"passed", "P", "v-passed"};
    case Verdict::Completed: return {"completed", "C", "v-completed"};
    case Verdict::Failed: return {"failed", "F", "v-failed"};
    case Verdict::Detected: return {"detected", "D", "v-detected"};
    case Verdict::Stopped: return {"stopped", "S", "v-stopped"};
    case Verdict::NotRun: return {"not run", "N", "v-notrun"};
    case Verdict::None: return {"not run yet, or left out of the sample", "", "v-none"};
    case Verdict::Absent: break;
    }
    return {"no such run", "", "v-absent"};
}

// The class names here are set by look() and by the section writers, so a rename has to be made on
// both sides. The rules do without angle brackets and ampersands: pugixml escapes those in a text
// node, and an HTML parser does not decode them again inside a style element.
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

// A test is identified by its batch together with its name, so the same test requested in two
// batches gets two columns. batch counts from 0 and is shown counting from 1.
struct Column {
    size_t batch;
    std::string test;
};

// Collects the distinct tests in the order they first appear, scanning runs, then batches, then
// tests. If the first run has A and B and the second B and C, the columns are A, B, C. A position
// in this list is the `k` used by the causes and the grids, so the list must not be reordered once
// those have been built.
std::vector<Column> columns_of(const std::vector<ojson> &records)
{
    std::vector<Column> columns;
    for (const ojson &r : records) {
        const ojson &batches = r.at("batches");
        for (size_t b = 0; b < batches.size(); ++b) {
            for (const ojson &t : batches[b].at("tests")) {
                const std::string name = t.at("name").get<std::string>();
                if (std::none_of(columns.begin(), columns.end(), [&](const Column &c) { return c.batch == b && c.test == name; }))
                    columns.push_back(Column{b, name});
            }
        }
    }
    return columns;
}

// Batches count from 0, so one column with a higher index is enough to show that names need their
// batch. A campaign with a single batch keeps plain test names.
bool several_batches(const std::vector<Column> &columns)
{
    return std::any_of(columns.begin(), columns.end(), [](const Column &c) { return c.batch > 0; });
}

// The batch is part of the name just when there are several: batch 1 with test A reads "batch 2:
// A".
std::string column_name(const Column &c, bool batched)
{
    return batched ? "batch " + std::to_string(c.batch + 1) + ": " + c.test : c.test;
}

// Finds a column's test in one run, or gives null when the run has no such batch or no such test
// in it. The pointer leads into the record itself, so it is good for as long as the record lives
// unchanged.
const ojson *test_of(const ojson &record, const Column &c)
{
    const ojson &batches = record.at("batches");
    // Records may differ in their number of batches. Indexing a const JSON array past its end is
    // undefined, so the bound is checked first.
    if (c.batch >= batches.size())
        return nullptr;
    for (const ojson &t : batches[c.batch].at("tests")) {
        if (t.at("name") == c.test)
            return &t;
    }
    return nullptr;
}

// Translates the recorded word into the enum. "unfinished" becomes Stopped, while a null test and
// a word not listed here both become NotRun. None and Absent do not come from here, since they
// describe places on a grid without a record; run_cell picks those.
Verdict verdict_of(const ojson *test)
{
    if (!test)
        return Verdict::NotRun;
    const std::string verdict = test->at("verdict").get<std::string>();
    if (verdict == "passed")
        return Verdict::Passed;
    if (verdict == "completed")
        return Verdict::Completed;
    if (verdict == "failed")
        return Verdict::Failed;
    if (verdict == "detected")
        return Verdict::Detected;
    if (verdict == "unfinished")
        return Verdict::Stopped;
    return Verdict::NotRun;
}

// A text free of commas, quotes and line breaks passes through unchanged. Any other is wrapped in
// quotes with its own quotes doubled, so the text a,"b" is written as "a,""b""".
std::string csv_field(const std::string &text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A whole of zero is turned into 0 before the division, so a test no run holds shows "0 %".
// Otherwise the share is rounded to a whole number: 2 of 3 gives "67 %".
std::string percent(size_t part, size_t whole)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.0f %%", whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// ---------------------------------------------------------------------------------------
// The axes of the grids: the varied paths, a list value of equal-length lists of numbers
// or names split into one axis per element (a pair of shorted address lines becomes line
// against line)
// ---------------------------------------------------------------------------------------

struct Axis {
    std::string vary_path;          // the key in `vary`
    // Unset when the axis stands for the whole value of its path. When set, value_in takes just
    // this element of the run's list.
    std::optional<size_t> element;  // an element of the varied lists
    std::string path;               // full: "ddr.faults[0].bits[1]"
    std::string name;               // short: "bits[1]"
    std::vector<json> values;       // distinct
    // One label per value at the same position, filled by label_axis once the values are final.
    std::vector<std::string> labels;
    bool abbreviated = false; // a label is not the value's full text: the legend gives it
    // Built from the final order of `values`. Sorting or adding values later without rebuilding it
    // would place runs in the wrong cells.
    std::map<std::string, size_t> index; // value.dump() -> position

    // The run's value on this axis: the whole value of the path, or one element of it. For a run
    // with [3, 5], element 1 gives 5. A path the run lacks, or an element its list does not reach,
    // gives null, and index_in then finds a position just if null is itself one of the axis's
    // values.
    json value_in(const ojson &record) const
    {
        const auto &values_of_run = record.at("values");
        if (!values_of_run.contains(vary_path))
            return nullptr;
        // The round trip through text turns ordered_json into json, which sorts object keys. Both
        // this value and the axis's values go through it, so two objects that differ in key order
        // alone still print the same and match in `index`.
        json v = json::parse(values_of_run.at(vary_path).dump());
        if (element)
            return v.is_array() && *element < v.size() ? v[*element] : json(nullptr);
        return v;
    }
    // Looks the value up by its printed text. An empty result means the run has no place on this
    // axis; key_of writes it as a dash.
    std::optional<size_t> index_in(const ojson &record) const
    {
        const auto it = index.find(value_in(record).dump());
        return it == index.end() ? std::nullopt : std::optional<size_t>(it->second);
    }
    // Whole numbers throughout. A single fraction, string or object among the values makes
    // axis_values_body list labels or keys instead of number ranges.
    bool numeric() const
    {
        return std::all_of(values.begin(), values.end(), [](const json &v) { return v.is_number_unsigned() || v.is_number_integer(); });
    }
};

// Null is left out on purpose of the tests that use it: a list holding null is not split into
// axes, and an object holding null does not count as flat.
bool is_scalar(const json &v) { return v.is_number() || v.is_string() || v.is_boolean(); }

// A value as a short label: a list's elements joined, an object's values (or, where those
// do not tell the values apart, its key=value pairs).
std::string compact(const json &v, bool with_keys)
{
    // Works down through nested values, joining list elements with commas and object fields with
    // spaces. The object {after: program, nth: 3} gives "program 3", or "after=program nth=3" with
    // keys. with_keys is passed down, so inner objects are written in the same style.
    if (v.is_array()) {
        std::string out;
        for (const json &e : v)
            out += (out.empty() ? "" : ",") + compact(e, with_keys);
        return out;
    }
    if (v.is_object()) {
        std::string out;
        for (const auto &[key, value] : v.items())
            out += (out.empty() ? "" : " ") + (with_keys ? key + "=" : std::string()) + compact(value, with_keys);
        return out;
    }
    return value_text(v);
}

// Counted in bytes, as std::string::size gives them, so a label with non-ASCII characters reaches
// the limit with fewer characters on screen.
constexpr size_t kLongestLabel = 40;

// Chooses one style of label for the whole axis and notes whether the reader needs the full values
// listed. It needs `values` in their final order, because labels are matched to them by position.
void label_axis(Axis &a)
{
    const auto unique = [](const std::vector<std::string> &labels) {
        return std::set<std::string>(labels.begin(), labels.end()).size() == labels.size();
    };
    const auto fits = [](const std::vector<std::string> &labels) {
        return std::all_of(labels.begin(), labels.end(), [](const std::string &l) { return l.size() <= kLongestLabel; });
    };
    // An object's values alone, unless they do not tell the values apart; then with their
    // keys; then, too long, numbers. The legend gives the full value of any but the keyed
    // labels of flat objects, which say it all.
    bool keyed = false;
    // Tries labels without keys, then with them, and stops at the first set that is distinct and
    // short enough. The values {a: 1, b: 2} and {a: 1, c: 2} both read "1 2" without keys, so they
    // go on to "a=1 b=2" and "a=1 c=2".
    for (const bool with_keys : {false, true}) {
        a.labels.clear();
        for (const json &v : a.values)
            a.labels.push_back(compact(v, with_keys));
        keyed = with_keys;
        if (unique(a.labels) && fits(a.labels))
            break;
    }
    // The loop may also end with its second attempt failed, so the last labels are tested again.
    // One clash or one long label is enough to number the whole axis #1, #2 and so on, which keeps
    // the labels distinct; values_section then explains them.
    if (!unique(a.labels) || !fits(a.labels)) {
        for (size_t i = 0; i < a.labels.size(); ++i)
            a.labels[i] = "#" + std::to_string(i + 1);
        a.abbreviated = true;
        return;
    }
    const auto flat = [](const json &v) {
        return v.is_object() && std::all_of(v.begin(), v.end(), [](const json &e) { return is_scalar(e); });
    };
    // A label is complete if it equals the value's full text, or if it names the keys of an object
    // without nested values. One incomplete label marks the whole axis as abbreviated, and the
    // flag is not cleared by later labels.
    for (size_t i = 0; i < a.values.size(); ++i) {
        const bool says_it_all = a.labels[i] == value_text(a.values[i]) || (keyed && flat(a.values[i]));
        a.abbreviated = a.abbreviated || !says_it_all;
    }
}

// What follows the last dot: ddr.faults[0].bits[1] becomes bits[1]. A path without a dot is its
// own short name.
std::string short_name(const std::string &path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

// Builds the axes in the order of `vary`, in steps that depend on one another: split and
// deduplicate the values, sort where that applies, then label, index and name them. Positions in
// the result are used throughout the page, in the keys of the runs as well as in the grids.
std::vector<Axis> axes_of(const ojson &definition)
{
    std::vector<Axis> axes;
    for (const auto &[path, list] : definition.at("vary").items()) {
        const json values = json::parse(list.dump());
        // A path with fewer than two values does not vary, so it would add a grid dimension with
        // nothing to compare.
        if (values.size() < 2)
            continue;
        // Lists of 2 to 4 numbers or names, all of one length: an axis per element.
        const size_t length = values[0].is_array() ? values[0].size() : 0;
        // The first value sets the length the others must share, and one nested or null element
        // rules the split out. The lists [1,2], [1,3] and [2,3] become one axis with 1 and 2 and
        // another with 2 and 3. The pair 2 and 2 then has a cell but no run, which is what
        // Verdict::Absent marks.
        const bool split = length >= 2 && length <= 4 && std::all_of(values.begin(), values.end(), [&](const json &v) {
            return v.is_array() && v.size() == length && std::all_of(v.begin(), v.end(), is_scalar);
        });
        if (split) {
            for (size_t e = 0; e < length; ++e) {
                Axis a{path, e, path + "[" + std::to_string(e) + "]", {}, {}, {}, false, {}};
                std::vector<json> seen;
                for (const json &v : values) {
                    if (std::find(seen.begin(), seen.end(), v[e]) == seen.end())
                        seen.push_back(v[e]);
                }
                // Splitting takes elements out of their lists, so numbers are put in ascending
                // order to make the axis readable. If any element is a string or a boolean, the
                // order of first appearance stays, as it does for paths that are not split.
                if (std::all_of(seen.begin(), seen.end(), [](const json &v) { return v.is_number(); }))
                    std::sort(seen.begin(), seen.end());
                a.values = seen;
                // An element that is the same in every list gives no axis: [0,1] and [0,2] leave
                // just the second element as one.
                if (a.values.size() >= 2)
                    axes.push_back(std::move(a));
            }
            continue;
        }
        Axis a{path, std::nullopt, path, {}, {}, {}, false, {}};
        for (const json &v : values) {
            // Repeated values share one row or column, because runs are placed by value and not by
            // position in `vary`.
            if (std::find(a.values.begin(), a.values.end(), v) == a.values.end())
                a.values.push_back(v);
        }
        axes.push_back(std::move(a));
    }
    // Labels and index both rely on positions, so this comes after the sorting and the removal of
    // duplicates above.
    for (Axis &a : axes) {
        label_axis(a);
        for (size_t i = 0; i < a.values.size(); ++i)
            a.index.emplace(a.values[i].dump(), i);
        a.name = short_name(a.path);
    }
    // Two axes with the same short name would be impossible to tell apart, so each of them takes
    // its full path. The comparison uses short_name(path) rather than `name`, since earlier turns
    // of this loop may have replaced names already. The count includes the axis itself, hence more
    // than one.
    for (Axis &a : axes) {
        const bool shared = std::count_if(axes.begin(), axes.end(), [&](const Axis &b) { return short_name(b.path) == short_name(a.path); }) > 1;
        if (shared)
            a.name = a.path;
    }
    return axes;
}

// ---------------------------------------------------------------------------------------
// Causes: the distinct lines the runs end in, a line's numbers left out so that the lines
// of one failed step group together (failure_step)
// ---------------------------------------------------------------------------------------

struct CauseGroup {
    // The name without its batch, so the same failed step in two batches falls into one group.
    std::string test;
    // Together with `test` this is what makes a group: the line as failure_step reduces it, or the
    // line unchanged for a stopped test.
    std::string step;
    std::string example; // the first run's own line
    // Ascending and without repeats, as causes_of walks the records in order. At least one is
    // present, which causes_section relies on when it takes the first.
    std::vector<size_t> records; // indices into the records
};

// Groups stand in the order they are first met, going through the runs and, within a run, through
// the columns. `number` leads from a cell back to its group; a cell that neither failed, was
// detected nor stopped has no entry.
struct Causes {
    std::vector<CauseGroup> groups;
    std::map<std::pair<size_t, size_t>, size_t> number; // (record, column) -> 1-based group
};

// Groups the failed, detected and stopped tests by test name and step. The result depends on the
// order of both arguments: its record and column numbers are positions in them, so the page has to
// use the same two lists.
Causes causes_of(const std::vector<ojson> &records, const std::vector<Column> &columns)
{
    Causes c;
    std::map<std::pair<std::string, std::string>, size_t> by_step;
    for (size_t r = 0; r < records.size(); ++r) {
        for (size_t k = 0; k < columns.size(); ++k) {
            const ojson *t = test_of(records[r], columns[k]);
            const Verdict v = verdict_of(t);
            // A null test has the verdict NotRun and is skipped here, so `t` can be dereferenced
            // below.
            if (v != Verdict::Failed && v != Verdict::Detected && v != Verdict::Stopped)
                continue;
            const std::string line = first_cause_line(t->at("cause").get<std::string>());
            // A stopped test keeps its line whole, so stops whose lines differ in any way form
            // separate groups. The other two verdicts go through failure_step, which brings lines
            // of one step together.
            const std::string step = v == Verdict::Stopped ? line : failure_step(line, columns[k].test);
            const auto key = std::make_pair(columns[k].test, step);
            auto it = by_step.find(key);
            if (it == by_step.end()) {
                // The group's position is taken from the size before the push, so the map and the
                // list have to grow together in this order.
                it = by_step.emplace(key, c.groups.size()).first;
                c.groups.push_back(CauseGroup{columns[k].test, step, line, {}});
            }
            CauseGroup &g = c.groups[it->second];
            // One run can reach the same group twice, through the same test in two batches.
            // Records come in ascending order, so comparing with the last entry is enough to keep
            // each run in the group once.
            if (g.records.empty() || g.records.back() != r)
                g.records.push_back(r);
            // Stored from 1 so that cell() can take 0 to mean that there is no cause to print.
            c.number[{r, k}] = it->second + 1;
        }
    }
    return c;
}

// Whole numbers as "1-3, 7", or "12 values from 1 to 512" when there are many gaps.
std::string numbers_text(std::vector<uint64_t> n)
{
    // The argument is a copy, so sorting it and dropping repeats leaves the caller's list alone.
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
    const std::vector<std::string> parts = consecutive_ranges(n, "\u2013");
    // More than six separate ranges would be tiring to read, so the count and the bounds stand in
    // for them. The numbers 1, 3, 5, 7, 9, 11, 13 give seven ranges and become "7 values from 1 to
    // 13".
    if (parts.size() > 6)
        return std::to_string(n.size()) + " values from " + std::to_string(n.front()) + " to " + std::to_string(n.back());
    std::string out;
    for (const std::string &p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

// Names at most eight texts and counts the rest: ten texts give the first eight followed by "and 2
// more". The order is the caller's, and repeats are not removed.
std::string texts_text(const std::vector<std::string> &texts)
{
    constexpr size_t kShown = 8;
    std::string out;
    for (size_t i = 0; i < texts.size() && i < kShown; ++i)
        out += (i == 0 ? "" : ", ") + texts[i];
    if (texts.size() > kShown)
        out += " and " + std::to_string(texts.size() - kShown) + " more";
    return out;
}

// Declared ahead because axis_values_text calls it before its definition.
std::string axis_values_body(const Axis &a, const std::set<size_t> &indices);

// The values of one axis among some runs, as short as says them: "bit 0-31",
// "faults[0]: after=program kind=never_ready nth 12 values from 1 to 512".
std::string axis_values_text(const Axis &a, const std::set<size_t> &indices)
{
    // Happens when none of the runs has a place on this axis. It also protects the line below,
    // which reads the first index.
    if (indices.empty())
        return a.name + " none";
    // Objects are written as a list of keys and values, so a colon sets the axis's name apart from
    // them. The first value decides for the whole set.
    const bool objects = a.values[*indices.begin()].is_object();
    return a.name + (objects ? ": " : " ") + axis_values_body(a, indices);
}

// The same without the axis's name.
std::string axis_values_body(const Axis &a, const std::set<size_t> &indices)
{
    // A std::set is walked in ascending order, so the values come in the order of the axis
    // whatever order the runs were met in.
    std::vector<json> values;
    for (const size_t i : indices)
        values.push_back(a.values[i]);
    if (a.numeric()) {
        std::vector<uint64_t> n;
        for (const json &v : values)
            n.push_back(v.get<uint64_t>());
        return numbers_text(n);
    }
    if (std::all_of(values.begin(), values.end(), [](const json &v) { return v.is_object(); }) && values.size() > 1) {
        std::vector<std::string> keys;
        for (const json &v : values) {
            for (const auto &[key, value] : v.items()) {
                // Gathers the union of the keys, since the objects need not have the same ones;
                // the order is that of first appearance.
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
            }
        }
        std::string out;
        for (const std::string &key : keys) {
            std::vector<json> seen;
            size_t holding = 0;
            for (const json &v : values) {
                if (!v.contains(key))
                    continue;
                ++holding;
                if (std::find(seen.begin(), seen.end(), v.at(key)) == seen.end())
                    seen.push_back(v.at(key));
            }
            // A key that some of the objects lack is followed by the number that have it: in 3 of
            // 5 objects it reads "(in 3)". Without this the text would suggest that the values
            // apply to all five.
            const bool everywhere = holding == values.size();
            const std::string in = everywhere ? "" : " (in " + std::to_string(holding) + ")";
            std::string part;
            // The key=value form is kept for a key that every object has with the same value. A
            // single value held by just some objects takes one of the forms below, which carry the
            // count.
            if (seen.size() == 1 && everywhere) {
                part = key + "=" + compact(seen[0], true);
            } else if (std::all_of(seen.begin(), seen.end(), [](const json &v) { return v.is_number_unsigned(); })) {
                std::vector<uint64_t> n;
                for (const json &v : seen)
                    n.push_back(v.get<uint64_t>());
                part = key + " " + numbers_text(n) + in;
            } else {
                std::vector<std::string> texts;
                // Values that are not all unsigned numbers are written one by one, nested objects
                // with their keys, and shortened after eight.
                for (const json &v : seen)
                    texts.push_back(compact(v, true));
                part = key + " " + texts_text(texts) + in;
            }
            out += (out.empty() ? "" : "; ") + part;
        }
        return out;
    }
    std::vector<std::string> texts;
    for (const size_t i : indices)
        texts.push_back(a.labels[i]);
    return texts_text(texts);
}

// Which values end in a cause: per axis the values its runs have, and how many of the runs
// with all those values end in it when not all do.
std::string group_values_text(const CauseGroup &g, const std::vector<Axis> &axes, const std::vector<std::vector<std::optional<size_t>>> &at)
{
    // Without axes there are no values to name, and the column of the causes table stays empty.
    if (axes.empty())
        return "";
    // One set of positions per axis, gathered over the group's runs. A run without a place on an
    // axis adds nothing to that axis's set.
    std::vector<std::set<size_t>> sets(axes.size());
    for (const size_t r : g.records) {
        for (size_t a = 0; a < axes.size(); ++a) {
            if (at[r][a])
                sets[a].insert(*at[r][a]);
        }
    }
    std::string out;
    for (size_t a = 0; a < axes.size(); ++a)
        out += (out.empty() ? "" : "; ") + axis_values_text(axes[a], sets[a]);
    // Naming the values axis by axis loses which ones occurred together, so this counts the
    // records that fit all the sets. If the runs at (0,0) and (1,1) share a cause, (0,1) and (1,0)
    // fit as well, and the text adds "2 of the 4 runs with these values". Runs without a record
    // are not part of the count.
    size_t alike = 0;
    for (const auto &indices : at) {
        bool in = true;
        // The loop stops at the first axis that does not fit, and a run without a place on an axis
        // does not fit it.
        for (size_t a = 0; a < axes.size() && in; ++a)
            in = indices[a] && sets[a].count(*indices[a]);
        alike += in ? 1 : 0;
    }
    if (alike > g.records.size())
        out += " (" + std::to_string(g.records.size()) + " of the " + std::to_string(alike) + " runs with these values)";
    return out;
}

// ---------------------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------------------

void attribute(pugi::xml_node node, const char *name, const std::string &value) { node.append_attribute(name) = value.c_str(); }

// A cell: the verdict's letter, the cause's number, the whole story on hover.
void cell(pugi::xml_node parent, const char *tag, Verdict v, size_t cause, const std::string &title)
{
    const Look l = look(v);
    pugi::xml_node c = parent.append_child(tag);
    attribute(c, "class", std::string("cell ") + l.css);
    attribute(c, "data-verdict", l.word);
    if (!title.empty())
        attribute(c, "title", title);
    // The letter is added before the number, so the two read as a letter with its subscript. An
    // empty letter adds no text node.
    if (*l.letter)
        c.append_child(pugi::node_pcdata).set_value(l.letter);
    if (cause > 0)
        element(c, "sub", std::to_string(cause));
}

// Writes positions with a comma after each, as in "3,-,0,", where the dash is an axis the run has
// no place on. The closing commas keep 1,12 apart from 11,2. The records, the campaign's runs and
// the grid cells are all matched by this text, so they must list the axes in the same order.
std::string key_of(const std::vector<std::optional<size_t>> &indices)
{
    std::string key;
    for (const auto &i : indices)
        key += (i ? std::to_string(*i) : std::string("-")) + ",";
    return key;
}

// The indices on the axes of every run of the campaign, as key_of gives them.
std::set<std::string> campaign_keys(const ojson &definition, const std::vector<Axis> &axes)
{
    std::vector<std::pair<std::string, json>> vary;
    for (const auto &[path, values] : definition.at("vary").items())
        vary.emplace_back(path, json::parse(values.dump()));
    const size_t runs = definition.at("runs").get<size_t>();
    std::set<std::string> keys;
    // Works out the values of each run number from `vary` alone, so that a cell without a record
    // can still be told apart from a combination the campaign does not have.
    for (size_t run = 0; run < runs; ++run) {
        ojson values = ojson::object();
        size_t left = run;
        std::vector<json> chosen(vary.size());
        // The run number is split like a number with mixed bases, from the last path to the first.
        // With 3 and 4 values, run 6 gives 6 % 4 = 2 for the last path and 6 / 4 = 1 for the
        // first, so the last path changes from run to run and the first every 4 runs.
        for (size_t i = vary.size(); i-- > 0;) {
            chosen[i] = vary[i].second[left % vary[i].second.size()];
            left /= vary[i].second.size();
        }
        for (size_t i = 0; i < vary.size(); ++i)
            values[vary[i].first] = chosen[i];
        // Shaped like a real record so that index_in can read it, which keeps these keys equal to
        // those of the recorded runs.
        const ojson record = {{"values", values}};
        std::vector<std::optional<size_t>> indices;
        for (const Axis &a : axes)
            indices.push_back(a.index_in(record));
        keys.insert(key_of(indices));
    }
    return keys;
}

// What the section writers share, filled once by report_html and passed on as const. `records` is
// a reference, so the caller's vector must outlive it. The struct is initialised by position, so
// moving a field means changing that initialiser too.
struct PageData {
    const std::vector<ojson> &records;
    std::vector<Column> columns;
    bool batched;
    std::vector<Axis> axes;
    std::vector<std::vector<std::optional<size_t>>> at; // per record, its index on each axis
    Causes causes;
    std::set<std::string> campaign; // the keys of every run of the campaign
    size_t campaign_runs = 0;
};

// The hover text of a cell, its parts separated by bars: the run with its label, then the test
// with its verdict, then the cause if there is one. The cause is given in full here, unlike the
// grouped line in the table. `r` and `k` are positions in the records and the columns.
std::string cell_title(const PageData &d, size_t r, size_t k)
{
    const ojson *t = test_of(d.records[r], d.columns[k]);
    std::string title = "run " + std::to_string(d.records[r].at("run").get<size_t>()) + ": " + record_label(d.records[r]) +
                        " | " + column_name(d.columns[k], d.batched) + ": " + look(verdict_of(t)).word;
    if (t && !t->at("cause").get<std::string>().empty())
        title += " | " + t->at("cause").get<std::string>();
    return title;
}

// Draws the cell for one run and one test. Without a record `key` decides between a run that
// belongs to the campaign but is not recorded and a combination no run has. Callers that pass a
// record may leave `key` out, as it is not read then.
void run_cell(pugi::xml_node parent, const char *tag, const PageData &d, std::optional<size_t> r, size_t k,
              const std::string &key = {})
{
    if (!r) {
        cell(parent, tag, d.campaign.count(key) ? Verdict::None : Verdict::Absent, 0, "");
        return;
    }
    // A cell without a cause has no entry in the map and passes 0, for which cell() prints no
    // number.
    const auto n = d.causes.number.find({*r, k});
    cell(parent, tag, verdict_of(test_of(d.records[*r], d.columns[k])), n == d.causes.number.end() ? 0 : n->second,
         cell_title(d, *r, k));
}

// One path: a row of boxes, each its value's label over its cell, wrapping at the page's edge.
void row_of_boxes(pugi::xml_node parent, const PageData &d, size_t k, const std::map<std::string, size_t> &by_key)
{
    // Called with a single axis, so the keys below are made of one index.
    const Axis &a = d.axes[0];
    size_t longest = 1;
    for (const std::string &l : a.labels)
        longest = std::max(longest, l.size());
    // All boxes share one width so that they line up when the row wraps. It follows the longest
    // label between 4 and 11 and adds one: a longest label of 7 gives 8ch, one of 20 gives 12ch,
    // and the longer labels break inside their box.
    const size_t width_ch = std::clamp<size_t>(longest, 4, 11);
    pugi::xml_node row = element(parent, "div", {}, "row");
    attribute(row, "data-axis", a.path);
    for (size_t i = 0; i < a.values.size(); ++i) {
        pugi::xml_node box = element(row, "div", {}, "box");
        attribute(box, "style", "width: " + std::to_string(width_ch + 1) + "ch");
        element(box, "div", a.labels[i], "label");
        const auto it = by_key.find(key_of({i}));
        run_cell(box, "div", d, it == by_key.end() ? std::nullopt : std::optional<size_t>(it->second), k, key_of({i}));
    }
}

// Two paths: one across, one down; `fixed` gives the other axes' values.
void grid(pugi::xml_node parent, const PageData &d, size_t k, size_t across, size_t down,
          const std::vector<std::optional<size_t>> &fixed, const std::string &caption,
          const std::map<std::string, size_t> &by_key)
{
    const Axis &ax = d.axes[across], &dn = d.axes[down];
    pugi::xml_node table = element(parent, "table", {}, "grid");
    attribute(table, "data-across", ax.path);
    attribute(table, "data-down", dn.path);
    if (!caption.empty())
        element(table, "caption", caption);
    // One heading longer than three bytes turns them all on their side, which keeps the columns
    // about as narrow as their cells.
    const bool tall = std::any_of(ax.labels.begin(), ax.labels.end(), [](const std::string &l) { return l.size() > 3; });
    pugi::xml_node head = element(table, "tr");
    pugi::xml_node corner = element(head, "th", {}, "corner");
    element(corner, "span", dn.name + " \u2193 / " + ax.name + " \u2192", "label");
    for (const std::string &l : ax.labels) {
        pugi::xml_node th = element(head, "th", {}, tall ? "across tall" : "across");
        element(th, "span", l, "label");
    }
    for (size_t y = 0; y < dn.values.size(); ++y) {
        pugi::xml_node tr = element(table, "tr");
        pugi::xml_node th = element(tr, "th", {}, "down");
        element(th, "span", dn.labels[y], "label");
        for (size_t x = 0; x < ax.values.size(); ++x) {
            // Starts from the fixed positions of the other axes and fills in the two this grid
            // runs over, which `fixed` leaves unset. The completed key finds the record, or tells
            // run_cell why there is none.
            std::vector<std::optional<size_t>> indices = fixed;
            indices[across] = x;
            indices[down] = y;
            const auto it = by_key.find(key_of(indices));
            run_cell(tr, "td", d, it == by_key.end() ? std::nullopt : std::optional<size_t>(it->second), k, key_of(indices));
        }
    }
}

// Too many combinations of the other paths for a grid each: a row per run.
void run_table(pugi::xml_node parent, const PageData &d)
{
    pugi::xml_node table = element(parent, "table", {}, "grid runs");
    pugi::xml_node head = element(table, "tr");
    element(element(head, "th"), "span", "run", "label");
    for (const Axis &a : d.axes)
        element(element(head, "th"), "span", a.name, "label");
    for (const Column &c : d.columns)
        element(element(head, "th", {}, "across tall"), "span", column_name(c, d.batched), "label");
    // One row per record, so runs without a record do not appear at all and the cells need no key.
    for (size_t r = 0; r < d.records.size(); ++r) {
        pugi::xml_node tr = element(table, "tr");
        element(element(tr, "th", {}, "down"), "span", std::to_string(d.records[r].at("run").get<size_t>()), "label");
        // A run without a place on this axis gets an empty heading instead of a label.
        for (size_t a = 0; a < d.axes.size(); ++a)
            element(element(tr, "th", {}, "down"), "span", d.at[r][a] ? d.axes[a].labels[*d.at[r][a]] : "", "label");
        for (size_t k = 0; k < d.columns.size(); ++k)
            run_cell(tr, "td", d, r, k);
    }
}

// The limit on grids per test. Other axes of 4 and 16 values make 64 combinations and are still
// drawn as grids; 5 and 13 make 65 and fall back to the table of runs.
constexpr size_t kMostGrids = 64;

// Writes the legend and the table of axes, then picks a layout by the number of axes: a box per
// run without any, a row of boxes for one, a grid for two, and for more a grid per combination of
// the remaining ones or a single table when there are too many.
void grids_section(pugi::xml_node body, const PageData &d)
{
    pugi::xml_node section = element(body, "section");
    attribute(section, "id", "grids");
    element(section, "h2", d.axes.size() == 2 ? "Each test, one varied path against the other"
                                              : d.axes.size() == 1 ? "Each test along the varied path"
                                                                   : "Each test by the varied values");
    pugi::xml_node legend = element(section, "div");
    attribute(legend, "id", "legend");
    for (const Verdict v : {Verdict::Passed, Verdict::Completed, Verdict::Failed, Verdict::Detected, Verdict::Stopped,
                            Verdict::NotRun, Verdict::None}) {
        // The dashed cell is explained just when fewer runs are recorded than the campaign has.
        if (v == Verdict::None && d.records.size() >= d.campaign_runs)
            continue;
        pugi::xml_node key = element(legend, "span", {}, "key");
        cell(key, "span", v, 0, "");
        element(key, "span", look(v).word);
    }
    element(legend, "span", "A number in a cell: the run's line in the table of causes below. Hover a cell for its run.");

    if (!d.axes.empty()) {
        pugi::xml_node axes = element(section, "table", {}, "plain");
        attribute(axes, "id", "axes");
        pugi::xml_node head = element(axes, "tr");
        for (const char *title : {"name", "path", "values"})
            element(head, "th", title);
        for (const Axis &a : d.axes) {
            pugi::xml_node tr = element(axes, "tr");
            element(tr, "td", a.name);
            element(tr, "td", a.path + (a.element ? " (element " + std::to_string(*a.element) + " of each of " + a.vary_path + "'s lists)" : ""));
            // Passing every position gives the whole range of the axis, in the same short wording
            // as the table of causes. The name is left out because it has its own column.
            std::set<size_t> all;
            for (size_t i = 0; i < a.values.size(); ++i)
                all.insert(i);
            element(tr, "td", std::to_string(a.values.size()) + ": " + axis_values_body(a, all));
        }
    }

    // The runs by their indices on the axes.
    std::map<std::string, size_t> by_key;
    // emplace keeps the first record for a key, so if two runs share all their axis values, the
    // earlier one is shown in the cell.
    for (size_t r = 0; r < d.records.size(); ++r)
        by_key.emplace(key_of(d.at[r]), r);

    // The grid's axes: across the one with more values, unless it has too many to fit.
    size_t across = 0, down = 1;
    std::vector<size_t> rest;
    if (d.axes.size() >= 2) {
        std::vector<size_t> order(d.axes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Puts the axes with more values first. The sort is stable, so axes of equal size keep the
        // order of `vary` and the layout does not change from one writing to the next.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return d.axes[a].values.size() > d.axes[b].values.size(); });
        across = order[0];
        down = order[1];
        // A wide grid is harder to read than a long one. With 100 and 20 values the 100 go down;
        // with 100 and 50 neither fits, and the larger stays across.
        if (d.axes[across].values.size() > 40 && d.axes[down].values.size() <= 40)
            std::swap(across, down);
        for (size_t i = 0; i < d.axes.size(); ++i) {
            if (i != across && i != down)
                rest.push_back(i);
        }
    }
    // With two axes nothing is left over and the product stays 1, which makes the loop below draw
    // a single grid without a caption.
    size_t combinations = 1;
    for (const size_t i : rest)
        combinations *= d.axes[i].values.size();
    if (d.axes.size() > 2 && combinations > kMostGrids) {
        element(section, "p", "More combinations of the other varied paths (" + std::to_string(combinations) +
                                  ") than grids to read: a row per run.");
        // This one table holds the columns of all tests, so it takes the place of the sections per
        // test.
        run_table(section, d);
    } else {
        for (size_t k = 0; k < d.columns.size(); ++k) {
            pugi::xml_node test = element(section, "div", {}, "test");
            attribute(test, "data-test", column_name(d.columns[k], d.batched));
            element(test, "h3", column_name(d.columns[k], d.batched));
            // Nothing varies, so the runs have no places to be found by, and they are shown one
            // after another with their run number.
            if (d.axes.empty()) {
                pugi::xml_node row = element(test, "div", {}, "row");
                for (size_t r = 0; r < d.records.size(); ++r) {
                    pugi::xml_node box = element(row, "div", {}, "box");
                    attribute(box, "style", "width: 6ch");
                    element(box, "div", "run " + std::to_string(d.records[r].at("run").get<size_t>()), "label");
                    run_cell(box, "div", d, r, k);
                }
            } else if (d.axes.size() == 1) {
                row_of_boxes(test, d, k, by_key);
            } else {
                for (size_t c = 0; c < combinations; ++c) {
                    // Sized for all axes so that positions match the keys. The entries for
                    // `across` and `down` stay unset until grid() fills them.
                    std::vector<std::optional<size_t>> fixed(d.axes.size());
                    std::string caption;
                    size_t left = c;
                    // Splits the number of the combination into one position per remaining axis,
                    // the last changing fastest. With 2 and 3 values, combination 4 gives 4 % 3 =
                    // 1 for the last and 4 / 3 = 1 for the first, so both stand at their second
                    // value.
                    for (size_t i = rest.size(); i-- > 0;) {
                        fixed[rest[i]] = left % d.axes[rest[i]].values.size();
                        left /= d.axes[rest[i]].values.size();
                    }
                    // A separate loop because the one above runs backwards; the caption names the
                    // axes in their own order.
                    for (const size_t i : rest)
                        caption += (caption.empty() ? "" : ", ") + d.axes[i].name + " = " + d.axes[i].labels[*fixed[i]];
                    grid(test, d, k, across, down, fixed, caption, by_key);
                }
            }
        }
    }

}

// The full values behind abbreviated labels.
void values_section(pugi::xml_node body, const PageData &d)
{
    // Without an abbreviated label there is nothing to explain, and the section is left out
    // entirely.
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
        // The position ties each label to its value, which is what makes a label such as #2
        // readable.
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
        // The same numbering from 1 that causes_of stored for the cells, so a cell's number finds
        // its row here.
        attribute(tr, "data-cause", std::to_string(i + 1));
        element(tr, "td", std::to_string(i + 1), "n");
        element(tr, "td", g.test);
        element(tr, "td", g.step, "line");
        element(tr, "td", std::to_string(g.records.size()), "n");
        element(tr, "td", group_values_text(g, d.axes, d.at));
        // The group's first record gave the example line, so its run number is the one to show
        // beside it. It is read from the record, as positions and run numbers can differ.
        element(tr, "td", "run " + std::to_string(d.records[g.records.front()].at("run").get<size_t>()) + ": " + g.example, "line");
    }
}

void expectations_section(pugi::xml_node body, const ojson &definition, const std::vector<ojson> &records)
{
    // The checks are made from the definition and the records directly; this section does not use
    // the page data.
    const std::vector<ExpectationCheck> checks = check_expectations(definition, records);
    if (checks.empty())
        return;
    const size_t broken = static_cast<size_t>(std::count_if(checks.begin(), checks.end(), [](const auto &c) { return !c.holds(); }));
    const size_t unchecked = static_cast<size_t>(std::count_if(checks.begin(), checks.end(), [](const auto &c) { return c.checked == 0; }));
    pugi::xml_node section = element(body, "section");
    attribute(section, "id", "expectations");
    element(section, "h2", "Expectations");
    // With 6 expectations, 2 of them broken, the sentence is "2 of 6 expectations broken.", and
    // unchecked ones are added after it. The claim that every expectation holds needs both counts
    // at zero.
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
    // Limits the list on the page, not the count: with 60 breaches it shows 50 lines and "and 10
    // more runs", and the result still says "BROKEN by 60 runs".
    constexpr size_t kShown = 50;
    for (size_t i = 0; i < checks.size(); ++i) {
        const ExpectationCheck &c = checks[i];
        // Tests for no checked runs first, so that such a row is not coloured as one that holds.
        pugi::xml_node tr = element(table, "tr", {}, c.checked == 0 ? "unchecked" : c.holds() ? "holds" : "broken");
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
    // A run can add to more than one of these, so they are not parts of a whole.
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
        // requested counts the runs that hold this test at all, and the share is taken over those.
        // 5 caught of 20 requested show 25 %, even in a campaign of 100 runs.
        size_t requested = 0, caught = 0;
        for (const ojson &r : d.records) {
            const Verdict v = verdict_of(test_of(r, c));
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
    const auto it = definition.find("provenance");
    if (it == definition.end() || it->is_null())
        return;
    pugi::xml_node section = element(body, "section");
    attribute(section, "id", "provenance");
    element(section, "h2", "What produced this report");
    pugi::xml_node table = element(section, "table", {}, "plain");
    // Flattening makes one row per leaf field, keyed by its JSON pointer. The variable keeps the
    // flattened object alive while items() walks it.
    const ojson fields = it->flatten();
    for (const auto &[key, value] : fields.items()) {
        pugi::xml_node tr = element(table, "tr");
        element(tr, "th", key.substr(1));
        // Strings are taken as they are, because dump() would put quotes around them.
        element(tr, "td", value.is_string() ? value.get<std::string>() : value.dump());
    }
}

} // namespace

// The columns are fixed before the first line is written, so each line has the same number of
// fields. Like the page, the table takes its tests from columns_of, and both list them in the same
// order.
std::string matrix_csv(const std::vector<ojson> &records)
{
    const std::vector<Column> columns = columns_of(records);
    const bool batched = several_batches(columns);
    std::string out = "run";
    std::vector<std::string> paths;
    if (!records.empty()) {
        // The first record stands for all of them: at() below throws if a later record lacks one
        // of its paths, and a path found just in later records would get no column.
        for (const auto &[path, value] : records.front().at("values").items())
            paths.push_back(path);
    }
    for (const std::string &p : paths)
        out += "," + csv_field(p);
    out += ",exit_status";
    for (const Column &c : columns)
        out += "," + csv_field(column_name(c, batched));
    out += ",cause\n";
    for (const ojson &r : records) {
        out += std::to_string(r.at("run").get<size_t>());
        for (const std::string &p : paths)
            out += "," + csv_field(value_text(json::parse(r.at("values").at(p).dump())));
        out += "," + std::to_string(r.at("exit_status").get<int>());
        for (const Column &c : columns) {
            const ojson *t = test_of(r, c);
            // A run without the test leaves the field empty instead of dropping it, which would
            // shift the fields after it.
            out += "," + std::string(t ? t->at("verdict").get<std::string>() : "");
        }
        out += "," + csv_field(r.at("cause").get<std::string>()) + "\n";
    }
    return out;
}

std::string report_html(const ojson &definition, const std::vector<ojson> &records)
{
    // batched is a placeholder until the columns can be asked. The empty braces stand for the
    // places, the causes and the campaign's keys, which are filled below because they need the
    // columns or the axes.
    PageData d{records, columns_of(records), false, axes_of(definition), {}, {}, {}};
    d.campaign = campaign_keys(definition, d.axes);
    d.campaign_runs = definition.at("runs").get<size_t>();
    d.batched = several_batches(d.columns);
    for (const ojson &r : records) {
        std::vector<std::optional<size_t>> indices;
        // Positions are taken in the order of d.axes, the same order campaign_keys uses, so that
        // the two sets of keys can be compared.
        for (const Axis &a : d.axes)
            indices.push_back(a.index_in(r));
        d.at.push_back(indices);
    }
    d.causes = causes_of(records, d.columns);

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

    const size_t total = definition.at("runs").get<size_t>();
    if (const auto it = definition.find("incomplete"); it != definition.end()) {
        // Both counts have a fallback for a definition that does not give them. 10 done and 6
        // missing read "Interrupted after 10 of 16 runs".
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
        // The size of the sample is counted from its list, as it may hold more runs than the
        // regular step alone would pick.
        const size_t every = it->at("every").get<size_t>(), taken = it->at("runs").size();
        attribute(element(body, "p",
                          "A sample: " + std::to_string(taken) + " of the campaign's " + std::to_string(total) +
                              " runs, every " + std::to_string(every) + (every == 2 ? "nd" : every == 3 ? "rd" : "th") +
                              " run and the first of each expectation's runs that those miss. Dashed cells are runs left out."),
                  "id", "sample");
    }
    if (!definition.at("detect").get<std::string>().empty())
        element(body, "p", "A run ends as detected at the first console line holding \"" + definition.at("detect").get<std::string>() + "\".");

    // The verdict on the expectations opens the page. The causes come after the grids, whose
    // legend points to them as below.
    expectations_section(body, definition, records);
    totals_section(body, d);
    grids_section(body, d);
    causes_section(body, d);
    values_section(body, d);
    provenance_section(body, definition);

    std::ostringstream out;
    // Written without indentation, so no stray spaces appear between inline elements. Empty cells
    // keep a closing tag, since an HTML parser does not accept the self-closed form for them, and
    // without an XML declaration the doctype is the first thing in the text.
    doc.save(out, "", pugi::format_raw | pugi::format_no_empty_element_tags | pugi::format_no_declaration);
    return out.str() + "\n";
}

} // namespace vboard::campaign
