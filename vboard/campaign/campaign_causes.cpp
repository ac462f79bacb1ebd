// The causes of a campaign's failures grouped by failed step, and the values behind each.
#include "campaign/campaign_causes.h"

#include "campaign/campaign_expect.h"
#include "report/failure_cause.h"

namespace vboard::campaign {

namespace {

using ojson = nlohmann::ordered_json;

} // namespace

// Walks the records in order and the columns within each, so groups come out in order of first
// appearance. by_step keeps a group's position in c.groups rather than a pointer, which push_back
// could leave dangling when the vector grows.
Causes causes_of(const std::vector<ojson> &records, const std::vector<Column> &columns)
{
    Causes c;
    std::map<std::pair<std::string, std::string>, size_t> by_step;
    for (size_t r = 0; r < records.size(); ++r) {
        for (size_t k = 0; k < columns.size(); ++k) {
            const ojson *t = test_of(records[r], columns[k]);
            const Verdict v = verdict_in(t);
            if (v != Verdict::Failed && v != Verdict::Detected && v != Verdict::Stopped)
                continue;
            const std::string line = first_cause_line(t->at("cause").get<std::string>());
            // A stopped test keeps its whole first line as the step; only failures and detections
            // go through failure_step.
            const std::string step = v == Verdict::Stopped ? line : failure_step(line, columns[k].test);
            const auto key = std::make_pair(columns[k].test, step);
            auto it = by_step.find(key);
            if (it == by_step.end()) {
                it = by_step.emplace(key, c.groups.size()).first;
                c.groups.push_back(CauseGroup{columns[k].test, step, line, {}});
            }
            CauseGroup &g = c.groups[it->second];
            // If two columns share a test name, one run can reach the same group twice. Records
            // arrive in ascending order, so comparing with the last entry is enough.
            if (g.records.empty() || g.records.back() != r)
                g.records.push_back(r);
            c.number[{r, k}] = it->second + 1;
        }
    }
    return c;
}

std::string group_values_text(const CauseGroup &g, const std::vector<Axis> &axes, const std::vector<std::vector<std::optional<size_t>>> &at)
{
    if (axes.empty())
        return "";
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
    // Counts every run whose values all lie in the sets, not just the group's own. Runs (0, A) and
    // (1, B) also match (0, B) and (1, A); if all four ran, the text adds "2 of the 4 runs with
    // these values".
    size_t alike = 0;
    for (const auto &indices : at) {
        bool in = true;
        for (size_t a = 0; a < axes.size() && in; ++a)
            in = indices[a] && sets[a].count(*indices[a]);
        alike += in ? 1 : 0;
    }
    if (alike > g.records.size())
        out += " (" + std::to_string(g.records.size()) + " of the " + std::to_string(alike) + " runs with these values)";
    return out;
}

} // namespace vboard::campaign
