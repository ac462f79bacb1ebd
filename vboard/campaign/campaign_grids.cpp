// The campaign page's grids: a cell per run and test, laid out along the varied values.
#include "campaign/campaign_grids.h"

#include "campaign/campaign_expect.h"
#include "report/page_element.h"

#include <algorithm>
#include <map>

namespace vboard::campaign {

namespace {

using ojson = nlohmann::ordered_json;

// A cell: the verdict's letter, the cause's number, the whole story on hover.
void cell(pugi::xml_node parent, const char *tag, Verdict v, size_t cause, const std::string &title)
{
    // The class, word and letter all come from one look, so a cell and its key in the legend match
    // for the same verdict.
    const Look l = look(v);
    pugi::xml_node c = parent.append_child(tag);
    attribute(c, "class", std::string("cell ") + l.css);
    attribute(c, "data-verdict", l.word);
    // An empty title leaves the attribute out; legend cells and cells without a record have
    // nothing to tell on hover.
    if (!title.empty())
        attribute(c, "title", title);
    // A verdict whose letter is the empty string gets no text node, and its cell is told apart by
    // its class alone.
    if (*l.letter)
        c.append_child(pugi::node_pcdata).set_value(l.letter);
    // Cause numbers start at 1 here: 0 means that the cell has no line in the table of causes.
    if (cause > 0)
        element(c, "sub", std::to_string(cause));
}

// `r` is a place in d.records, not a run number; the number shown is read from the record. They
// differ once a sample or an interruption leaves runs out: the record at place 1 may be run 10.
std::string cell_title(const PageData &d, size_t r, size_t k)
{
    // This can be null when the record holds no such test. The verdict is still worked out from
    // it, but the cause is read only after the null check.
    const ojson *t = test_of(d.records[r], d.columns[k]);
    std::string title = "run " + std::to_string(d.records[r].at("run").get<size_t>()) + ": " + record_label(d.records[r]) +
                        " | " + column_name(d.columns[k], d.batched) + ": " + look(verdict_in(t)).word;
    if (t && !t->at("cause").get<std::string>().empty())
        title += " | " + t->at("cause").get<std::string>();
    return title;
}

void run_cell(pugi::xml_node parent, const char *tag, const PageData &d, std::optional<size_t> r, size_t k,
              const std::string &key = {})
{
    // Without a record there are two cases: the campaign has this combination but no result for
    // it, or the combination is not one of the campaign's at all. The key decides between them, so
    // a caller that may pass no record must pass the key.
    if (!r) {
        cell(parent, tag, d.campaign.count(key) ? Verdict::None : Verdict::Absent, 0, "");
        return;
    }
    // Looked up by record place and column, the same pair that selects the test. A pair that is
    // not found gives 0, so no number is drawn.
    const auto n = d.causes.number.find({*r, k});
    cell(parent, tag, verdict_in(test_of(d.records[*r], d.columns[k])), n == d.causes.number.end() ? 0 : n->second,
         cell_title(d, *r, k));
}

// One path: a row of boxes, each its value's label over its cell, wrapping at the page's edge.
void row_of_boxes(pugi::xml_node parent, const PageData &d, size_t k, const std::map<std::string, size_t> &by_key)
{
    const Axis &a = d.axes[0];
    size_t longest = 1;
    for (const std::string &l : a.labels)
        longest = std::max(longest, l.size());
    // All boxes share one width, taken from the longest label and held between 4 and 11
    // characters, plus one to spare: a longest label of 6 gives 7ch, one of 2 gives 5ch and one of
    // 30 gives 12ch.
    const size_t width_ch = std::clamp<size_t>(longest, 4, 11);
    pugi::xml_node row = element(parent, "div", {}, "row");
    attribute(row, "data-axis", a.path);
    // Goes through the axis's values and not the records, so a value without a record keeps its
    // box and the row shows the gap.
    for (size_t i = 0; i < a.values.size(); ++i) {
        pugi::xml_node box = element(row, "div", {}, "box");
        attribute(box, "style", "width: " + std::to_string(width_ch + 1) + "ch");
        element(box, "div", a.labels[i], "label");
        // The key is built by the same key_of as the map's, from the index of the value; labels
        // play no part, so two values with the same label stay apart.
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
    // One label longer than three characters turns every column heading tall, so that the headings
    // stay alike: "100" leaves them flat, "1000" does not.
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
            // A fresh copy for each cell, with the two open places filled in. With three axes,
            // `fixed` holding 1 for the third, across 0 and down 1, the cell at x = 3, y = 2 looks
            // up the indices 3, 2, 1.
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
    // Here the varied values are row headings and the tests are columns, so a single table serves
    // all tests, where the grids need a set for each test.
    pugi::xml_node table = element(parent, "table", {}, "grid runs");
    pugi::xml_node head = element(table, "tr");
    element(element(head, "th"), "span", "run", "label");
    for (const Axis &a : d.axes)
        element(element(head, "th"), "span", a.name, "label");
    for (const Column &c : d.columns)
        element(element(head, "th", {}, "across tall"), "span", column_name(c, d.batched), "label");
    for (size_t r = 0; r < d.records.size(); ++r) {
        pugi::xml_node tr = element(table, "tr");
        element(element(tr, "th", {}, "down"), "span", std::to_string(d.records[r].at("run").get<size_t>()), "label");
        // A run without an index on some axis gets an empty heading, which keeps the columns after
        // it in line.
        for (size_t a = 0; a < d.axes.size(); ++a)
            element(element(tr, "th", {}, "down"), "span", d.at[r][a] ? d.axes[a].labels[*d.at[r][a]] : "", "label");
        // Every row comes from a record, so there is always one to pass and no key is needed.
        for (size_t k = 0; k < d.columns.size(); ++k)
            run_cell(tr, "td", d, r, k);
    }
}

// The most grids drawn for one test. The test is for more than this, so 64 combinations of the
// other paths still get grids and 65 get the table of runs.
constexpr size_t kMostGrids = 64;

} // namespace

void grids_section(pugi::xml_node body, const PageData &d)
{
    pugi::xml_node section = element(body, "section");
    attribute(section, "id", "grids");
    // The last wording serves both no varied path and three or more.
    element(section, "h2", d.axes.size() == 2 ? "Each test, one varied path against the other"
                                              : d.axes.size() == 1 ? "Each test along the varied path"
                                                                   : "Each test by the varied values");
    pugi::xml_node legend = element(section, "div");
    attribute(legend, "id", "legend");
    for (const Verdict v : {Verdict::Passed, Verdict::Completed, Verdict::Failed, Verdict::Detected, Verdict::Stopped,
                            Verdict::NotRun, Verdict::None}) {
        // The key for runs without a result is shown only while there are fewer records than
        // campaign runs; on a complete page no cell would need it.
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
            // An axis may follow a single element of the lists a path is given. It then names the
            // element and the path varied in the file, as its own path alone would not be found
            // there.
            element(tr, "td", a.path + (a.element ? " (element " + std::to_string(*a.element) + " of each of " + a.vary_path + "'s lists)" : ""));
            // axis_values_body describes a chosen set of indices; here the set holds each index,
            // so the whole axis is listed.
            std::set<size_t> all;
            for (size_t i = 0; i < a.values.size(); ++i)
                all.insert(i);
            element(tr, "td", std::to_string(a.values.size()) + ": " + axis_values_body(a, all));
        }
    }

    // The runs by their indices on the axes.
    std::map<std::string, size_t> by_key;
    // The values are places in d.records, as run_cell expects. Should two records have the same
    // indices, emplace keeps the earlier one.
    for (size_t r = 0; r < d.records.size(); ++r)
        by_key.emplace(key_of(d.at[r]), r);

    // The grid's axes: across the one with more values, unless it has too many to fit.
    size_t across = 0, down = 1;
    // The axes that are neither across nor down. It stays empty for two axes or fewer.
    std::vector<size_t> rest;
    if (d.axes.size() >= 2) {
        std::vector<size_t> order(d.axes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorted by number of values, most first. Being stable, the sort leaves axes of equal size
        // in their order on the page, so the layout does not vary between pages.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return d.axes[a].values.size() > d.axes[b].values.size(); });
        across = order[0];
        down = order[1];
        // Up to 40 columns are taken to fit. With 50 and 8 values the 50 go down and the 8 across;
        // with 60 and 50 neither fits, and the larger stays across.
        if (d.axes[across].values.size() > 40 && d.axes[down].values.size() <= 40)
            std::swap(across, down);
        for (size_t i = 0; i < d.axes.size(); ++i) {
            if (i != across && i != down)
                rest.push_back(i);
        }
    }
    // The product over no axes is 1, so two varied paths give one grid per test through the same
    // loop as more paths.
    size_t combinations = 1;
    for (const size_t i : rest)
        combinations *= d.axes[i].values.size();
    // Other paths of 4 and 16 values make 64 combinations and still get grids; 5 and 13 make 65
    // and get the table.
    if (d.axes.size() > 2 && combinations > kMostGrids) {
        element(section, "p", "More combinations of the other varied paths (" + std::to_string(combinations) +
                                  ") than grids to read: a row per run.");
        run_table(section, d);
    } else {
        for (size_t k = 0; k < d.columns.size(); ++k) {
            pugi::xml_node test = element(section, "div", {}, "test");
            attribute(test, "data-test", column_name(d.columns[k], d.batched));
            element(test, "h3", column_name(d.columns[k], d.batched));
            // With nothing varied there are no indices to lay runs out by, so the boxes follow the
            // records directly and are labelled by run number.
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
                    // Starts with every place unset. Those of the across and down axes stay so
                    // until grid fills them for each cell.
                    std::vector<std::optional<size_t>> fixed(d.axes.size());
                    std::string caption;
                    size_t left = c;
                    // Splits the combination's number into one index per remaining axis, the last
                    // changing fastest. With axes of 2 and 3 values, combination 4 gives 4 % 3 = 1
                    // for the last, then 4 / 3 = 1 gives 1 for the first.
                    for (size_t i = rest.size(); i-- > 0;) {
                        fixed[rest[i]] = left % d.axes[rest[i]].values.size();
                        left /= d.axes[rest[i]].values.size();
                    }
                    // Names what the grid holds constant, in axis order. With two axes nothing is
                    // held, the caption stays empty and grid leaves it out.
                    for (const size_t i : rest)
                        caption += (caption.empty() ? "" : ", ") + d.axes[i].name + " = " + d.axes[i].labels[*fixed[i]];
                    grid(test, d, k, across, down, fixed, caption, by_key);
                }
            }
        }
    }
}

} // namespace vboard::campaign
