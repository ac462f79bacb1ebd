// Campaign files and the expansion of their runs.
#include "campaign/campaign_file.h"

#include "campaign/campaign_expect.h"
#include "input/scenario_reader.h"
#include "input/usage_error.h"
#include "scenario/scenario_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vboard::campaign {

namespace {

using json = nlohmann::json;

// A path's steps: keys, and list indices as numbers.
std::vector<json> path_steps(const std::string &path, const std::string &origin)
{
    // Splits the path from left to right: "ddr.faults[0].bits[1]" gives "ddr", "faults", 0,
    // "bits", 1. Keys are stored as JSON strings and indices as JSON numbers, and callers tell
    // them apart with is_string(). Each call of `bad` throws, so the code after it can rely on the
    // condition it tested.
    std::vector<json> steps;
    size_t i = 0;
    const auto bad = [&](const std::string &why) {
        throw UsageError(origin + ": '" + path + "' is not a scenario path: " + why);
    };
    while (i < path.size()) {
        if (path[i] == '[') {
            const size_t close = path.find(']', i);
            if (close == std::string::npos || close == i + 1)
                bad("a '[' without an index and ']'");
            const std::string digits = path.substr(i + 1, close - i - 1);
            // At most six digits are let through, which keeps std::stoul from throwing
            // out_of_range on a long index.
            if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
                bad("'[" + digits + "]' is not a list index");
            steps.push_back(std::stoul(digits));
            // The dot after ']' is skipped here so that the next key doesn't start with it and
            // come out empty.
            i = close + 1;
            if (i < path.size() && path[i] == '.')
                ++i;
            continue;
        }
        const size_t end = path.find_first_of(".[", i);
        const std::string key = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (key.empty())
            bad("an empty key");
        steps.push_back(key);
        // A dot is stepped over, but a '[' is left in place for the next turn to read as an index.
        // An empty key therefore means a leading or doubled dot, as in "a..b".
        i = end == std::string::npos ? path.size() : end + (path[end] == '.' ? 1 : 0);
        if (end != std::string::npos && path[end] == '.' && i == path.size())
            bad("it ends with '.'");
    }
    if (steps.empty())
        bad("it is empty");
    return steps;
}

// Turns a variation into its explicit values: a list is taken as it is, duplicates included, and a
// range is expanded with both ends included. The result is never empty, and load_campaign_file
// relies on that when it divides by its size.
std::vector<json> values_of_variation(const ScenarioReader &r, const json &spec, const std::string &key)
{
    std::vector<json> values;
    if (spec.is_array()) {
        if (spec.empty())
            r.fail(key, "must list at least one value");
        values.assign(spec.begin(), spec.end());
        return values;
    }
    if (!spec.is_object())
        r.fail(key, "must be a list of values or a range {\"from\": a, \"to\": b, \"step\": s}");
    uint64_t from = 0, to = 0, step = 1;
    bool has_from = false, has_to = false;
    r.object(spec, key, {
        {"from", [&](const json &v, const std::string &k) { from = r.number(v, k, 0xFFFFFFFFFFFF); has_from = true; }},
        {"to", [&](const json &v, const std::string &k) { to = r.number(v, k, 0xFFFFFFFFFFFF); has_to = true; }},
        {"step", [&](const json &v, const std::string &k) {
             step = r.number(v, k, 0xFFFFFFFFFFFF);
             if (step == 0)
                 r.fail(k, "must be at least 1");
         }},
    });
    if (!has_from || !has_to)
        r.fail(key, "needs 'from' and 'to'");
    if (to < from)
        r.fail(key + ".to", "is below 'from'");
    // The range holds (to - from) / step + 1 values, hence >= and not >. From 1 to 512 in steps of
    // 1 the quotient is 511 for 512 values. Checking before the loop keeps a huge range from being
    // built.
    if ((to - from) / step >= Campaign::kMaxRuns)
        r.fail(key, "holds more than " + std::to_string(Campaign::kMaxRuns) + " values");
    for (uint64_t v = from; v <= to; v += step) {
        values.push_back(v);
        // Stops once the next step would pass `to`. From 0 to 10 in steps of 4 the values are 0, 4
        // and 8, and at 8 the remaining 2 is less than 4.
        if (to - v < step)
            break;
    }
    return values;
}

} // namespace

// Walks down the path, creating what is missing, and overwrites whatever is at its end. The
// scenario is changed in place, so a throw partway can leave containers already created; callers
// here pass a copy of the base.
void set_at_path(json &scenario, const std::string &path, const json &value, const std::string &origin)
{
    json *at = &scenario;
    std::string walked;
    for (const json &step : path_steps(path, origin)) {
        if (step.is_string()) {
            const std::string key = step.get<std::string>();
            walked += (walked.empty() ? "" : ".") + key;
            // A null on the way, whether in the base or just created by the previous step, becomes
            // the container this step needs. Any other type is an error rather than being
            // replaced.
            if (at->is_null())
                *at = json::object();
            if (!at->is_object())
                throw UsageError(origin + ": '" + path + "': the base scenario's '" + walked.substr(0, walked.rfind('.')) +
                                 "' is not an object");
            // operator[] adds a missing key with a null value, which the next step or the final
            // assignment fills.
            at = &(*at)[key];
        } else {
            const size_t index = step.get<size_t>();
            const std::string list = walked;
            walked += "[" + std::to_string(index) + "]";
            if (at->is_null())
                *at = json::array();
            if (!at->is_array())
                throw UsageError(origin + ": '" + path + "': the base scenario's '" + list + "' is not a list");
            // An index equal to the size is allowed and appends one element; anything beyond would
            // leave elements nobody defined. With an empty list, faults[0] works but faults[1]
            // fails, unless a path set earlier has added faults[0].
            if (index > at->size())
                throw UsageError(origin + ": '" + path + "': the base scenario's '" + list + "' holds " +
                                 std::to_string(at->size()) + (at->size() == 1 ? " value" : " values") + ", so index " +
                                 std::to_string(index) + " leaves a gap");
            if (index == at->size())
                at->push_back(nullptr);
            at = &(*at)[index];
        }
    }
    *at = value;
}

// The reading counterpart of set_at_path: it never creates anything and returns null where the
// scenario lacks the path or has another type there. Only a malformed path throws. The pointer
// refers into `scenario`, so it must not outlive it or be kept across changes to it.
const json *value_at_path(const json &scenario, const std::string &path, const std::string &origin)
{
    const json *at = &scenario;
    for (const json &step : path_steps(path, origin)) {
        if (step.is_string()) {
            if (!at->is_object())
                return nullptr;
            const auto it = at->find(step.get<std::string>());
            if (it == at->end())
                return nullptr;
            at = &*it;
        } else {
            if (!at->is_array() || step.get<size_t>() >= at->size())
                return nullptr;
            at = &(*at)[step.get<size_t>()];
        }
    }
    return at;
}

// Does for a stored definition what Campaign::selected_runs does for a loaded campaign: the
// sampled run numbers if a sample was taken, otherwise every number from 0 up to `runs`. The two
// must stay in agreement.
std::vector<size_t> selected_runs_of(const nlohmann::ordered_json &definition)
{
    std::vector<size_t> runs;
    const auto sample = definition.find("sample");
    if (sample != definition.end() && sample->is_object()) {
        for (const auto &run : sample->at("runs"))
            runs.push_back(run.get<size_t>());
        return runs;
    }
    for (size_t run = 0; run < definition.at("runs").get<size_t>(); ++run)
        runs.push_back(run);
    return runs;
}

std::vector<size_t> Campaign::selected_runs() const
{
    if (sample)
        return sample->runs;
    std::vector<size_t> runs(run_count());
    for (size_t run = 0; run < runs.size(); ++run)
        runs[run] = run;
    return runs;
}

// Takes runs 0, every, 2 * every and so on, then adds runs so that an expectation the sample would
// miss is still checked. With 250 runs and every 100 these are 0, 100 and 200; an expectation that
// selects only runs 130 to 140 adds 130.
void Campaign::take_sample(size_t every)
{
    // A step of 0 would keep the loop below at run 0 forever.
    if (every == 0)
        throw UsageError("a sample of every 0th run holds no run");
    Sample s{every, {}};
    const size_t runs = run_count();
    std::vector<bool> taken(runs, false);
    for (size_t run = 0; run < runs; run += every)
        taken[run] = true;
    if (!expect.is_null()) {
        const ScenarioReader r("campaign");
        const std::vector<Expectation> expectations = read_expectations(r, json::parse(expect.dump()), "expect");
        std::vector<bool> checked(expectations.size(), false);
        std::vector<std::optional<size_t>> first(expectations.size());
        for (size_t run = 0; run < runs; ++run) {
            // All runs are looked at, not only the taken ones, because the first run an
            // expectation selects may lie outside the sample.
            const json scenario = scenario_json_of(run);
            for (size_t e = 0; e < expectations.size(); ++e) {
                if (!expectations[e].selects(scenario))
                    continue;
                checked[e] = checked[e] || taken[run];
                if (!first[e])
                    first[e] = run;
            }
        }
        for (size_t e = 0; e < expectations.size(); ++e) {
            // Only the lowest selected run is added, and only if no sampled run was selected.
            // Marking it in `taken` keeps a run that two expectations need from being listed
            // twice.
            if (!checked[e] && first[e])
                taken[*first[e]] = true;
        }
    }
    // Collecting from the flags gives the run numbers in ascending order, wherever the added ones
    // fall.
    for (size_t run = 0; run < runs; ++run) {
        if (taken[run])
            s.runs.push_back(run);
    }
    sample = s;
    // Written to the definition as well, since selected_runs_of reads the sample from there and
    // not from the `sample` member.
    definition["sample"] = {{"every", every}, {"runs", s.runs}};
}

// The product of the value counts, which is 1 with nothing varied. It has no overflow check of its
// own; load_campaign_file holds the product to kMaxRuns.
size_t Campaign::run_count() const
{
    size_t runs = 1;
    for (const Variation &v : vary)
        runs *= v.values.size();
    return runs;
}

// Reads the run number as digits, one per varied path, with the last path changing fastest. With 2
// and 3 values, run 4 gives 4 % 3 = 1 for the last path, then 4 / 3 = 1 and 1 % 2 = 1 for the
// first: the second value of each. Reordering the paths would renumber the runs.
std::vector<nlohmann::json> Campaign::values_of(size_t run) const
{
    std::vector<json> values(vary.size());
    for (size_t i = vary.size(); i-- > 0;) {
        values[i] = vary[i].values[run % vary[i].values.size()];
        run /= vary[i].values.size();
    }
    return values;
}

std::string Campaign::label_of(size_t run) const
{
    const std::vector<json> values = values_of(run);
    std::string label;
    for (size_t i = 0; i < vary.size(); ++i)
        label += (i == 0 ? "" : ", ") + vary[i].path + "=" + (values[i].is_string() ? values[i].get<std::string>() : values[i].dump());
    return label;
}

// Sets the values in the order of `vary`, so a path may build on a list element that an earlier
// one appended. The label in the origin lets an error name the run and its values.
nlohmann::json Campaign::scenario_json_of(size_t run) const
{
    json scenario = base;
    const std::vector<json> values = values_of(run);
    const std::string origin = "campaign run " + std::to_string(run) + " (" + label_of(run) + ")";
    for (size_t i = 0; i < vary.size(); ++i)
        set_at_path(scenario, vary[i].path, values[i], origin);
    return scenario;
}

Scenario Campaign::scenario_of(size_t run) const
{
    const json scenario = scenario_json_of(run);
    const std::string origin = "campaign run " + std::to_string(run) + " (" + label_of(run) + ")";
    Scenario s;
    apply_scenario_json(scenario, s, origin);
    // The campaign's `detect` replaces the scenario's only when it is given, whereas the image is
    // always the campaign's.
    if (!detect.empty())
        s.detect = detect;
    s.image = image;
    return s;
}

// Reads the keys first, then makes the checks that need several of them: the number of runs, each
// run's scenario and the reach of each expectation. The definition is built last, from values that
// passed. Errors in the file end in an exception, so no half-read campaign is returned.
Campaign load_campaign_file(const std::string &path)
{
    const std::string origin = "campaign " + path;
    std::ifstream in(path);
    if (!in) {
        std::error_code error;
        throw UsageError(origin + (std::filesystem::exists(path, error) ? ": cannot be read" : ": does not exist"));
    }
    nlohmann::ordered_json root;
    try {
        // Parsed as ordered_json because the order of `vary` decides how runs are numbered; plain
        // json would sort the paths by name.
        root = nlohmann::ordered_json::parse(in);
    } catch (const std::exception &error) {
        throw UsageError(origin + ": not valid JSON (" + error.what() + ")");
    }
    if (!root.is_object())
        throw UsageError(origin + ": must be an object with 'description', 'base' and 'vary'");
    const ScenarioReader r(origin);
    Campaign c;
    bool has_base = false;
    bool has_vary = false;
    for (const auto &[key, value] : root.items()) {
        const json v = json::parse(value.dump()); // the scenario reader's kind of JSON
        if (key == "description") {
            c.description = r.text(v, key);
        } else if (key == "base") {
            has_base = true;
            if (v.is_string()) {
                // A scenario file, beside the campaign file unless the path is absolute.
                const std::filesystem::path file = std::filesystem::path(path).parent_path() / v.get<std::string>();
                std::ifstream scenario(file);
                if (!scenario)
                    r.fail(key, "names " + file.string() + ", which cannot be read");
                try {
                    c.base = json::parse(scenario);
                } catch (const std::exception &error) {
                    r.fail(key, "names " + file.string() + ", which is not valid JSON (" + error.what() + ")");
                }
            } else if (v.is_object()) {
                c.base = v;
            } else {
                r.fail(key, "must be a scenario object or the path of a scenario file");
            }
        } else if (key == "vary") {
            has_vary = true;
            if (!value.is_object() || value.empty())
                r.fail(key, "must map at least one scenario path to its values");
            for (const auto &[varied, spec] : value.items())
                c.vary.push_back(Variation{varied, values_of_variation(r, json::parse(spec.dump()), key + "." + varied)});
        } else if (key == "expect") {
            (void)read_expectations(r, v, key);
            // The ordered original is kept, not the converted copy, so the definition shows the
            // keys in the order they were written.
            c.expect = value;
        } else if (key == "sample") {
            r.object(v, key, {{"every", [&](const json &n, const std::string &k) {
                                   // Only the wish for a sample is noted here; the runs are chosen
                                   // by take_sample, which needs the base and all the variations.
                                   c.sample_every = r.number(n, k, Campaign::kMaxRuns);
                                   if (*c.sample_every == 0)
                                       r.fail(k, "must be at least 1");
                               }}});
            if (!c.sample_every)
                r.fail(key, "needs 'every': the sample takes every N-th run");
        } else if (key == "detect") {
            c.detect = r.text(v, key);
            if (c.detect.empty())
                r.fail(key, "must hold some text: every line would hold an empty one");
        } else {
            throw UsageError(origin + ": unknown key '" + key + "'");
        }
    }
    if (!has_base)
        throw UsageError(origin + ": needs 'base', the scenario every run starts from");
    if (!has_vary)
        throw UsageError(origin + ": needs 'vary', the scenario paths to vary and their values");
    size_t runs = 1;
    for (const Variation &v : c.vary) {
        // Dividing the limit instead of multiplying first keeps the product from overflowing
        // before it is compared. No value list is empty, so the divisor is at least 1.
        if (runs > Campaign::kMaxRuns / v.values.size())
            throw UsageError(origin + ": more than " + std::to_string(Campaign::kMaxRuns) + " runs");
        runs *= v.values.size();
    }
    // Every run's scenario is read now: a bad value fails the campaign before any run.
    for (size_t i = 0; i < runs; ++i)
        (void)c.scenario_of(i);
    // An expectation that no run is subject to is a mistake in its `where`, not a finding.
    if (!c.expect.is_null()) {
        const std::vector<Expectation> expectations = read_expectations(r, json::parse(c.expect.dump()), "expect");
        std::vector<bool> selected(expectations.size(), false);
        // Every run of the campaign is tried, without regard to a sample, so an expectation is
        // refused only if no run at all could be subject to it.
        for (size_t i = 0; i < runs; ++i) {
            const json scenario = c.scenario_json_of(i);
            for (size_t e = 0; e < expectations.size(); ++e)
                selected[e] = selected[e] || expectations[e].selects(scenario);
        }
        const auto none = std::find(selected.begin(), selected.end(), false);
        if (none != selected.end())
            r.fail("expect[" + std::to_string(none - selected.begin()) + "]", "holds for no run of the campaign: no run's values are what its 'where' (and 'except') select");
    }
    // Holds the expanded values, so a range in the file appears in the definition as a plain list.
    nlohmann::ordered_json vary = nlohmann::ordered_json::object();
    for (const Variation &v : c.vary)
        vary[v.path] = v.values;
    // The base goes in as the loaded object even when the file named a path, so scenario_of_record
    // can rebuild a run without that file. `runs` is the full count; take_sample adds its choice
    // beside it.
    c.definition = {{"description", c.description}, {"base", c.base}, {"vary", vary}, {"detect", c.detect}, {"runs", runs}};
    if (!c.expect.is_null())
        c.definition["expect"] = c.expect;
    return c;
}

} // namespace vboard::campaign
