// Campaign expectations: read strictly, held against the run records.
#include "campaign/campaign_expect.h"

#include "campaign/campaign_file.h"
#include "devices/sc_agent.h"
#include "input/numbers.h"

#include <algorithm>
#include <optional>

namespace vboard::campaign {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Reads a value as a whole number when it is an unsigned JSON integer or a string that
// parse_number accepts, so "0x10" and 16 compare equal. Negative numbers, fractions, booleans,
// lists and objects give nullopt and can then match only as identical JSON.
std::optional<uint64_t> whole_number(const json &value)
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    if (value.is_string())
        return parse_number(value.get<std::string>(), UINT64_MAX);
    return std::nullopt;
}

// Each name a test answers to, for a message naming the tests.
std::vector<std::string> test_names()
{
    std::vector<std::string> names;
    // The set bit moves up through all 32 positions and is then shifted out, which leaves 0 and
    // ends the loop.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (ScAgent::names_a_test(bit))
            names.push_back(ScAgent::test_name(bit));
    }
    return names;
}

// Accepts either a non-empty list, kept as it stands, or a range with both ends included. A range
// is only stored, not expanded, so its size costs nothing here. The checks rely on r.fail not
// returning.
ValueChoice read_choice(const ScenarioReader &r, const json &spec, const std::string &key)
{
    ValueChoice c;
    if (spec.is_array()) {
        if (spec.empty())
            r.fail(key, "must list at least one value");
        c.values.assign(spec.begin(), spec.end());
        return c;
    }
    if (!spec.is_object())
        r.fail(key, "must be a list of values or a range {\"from\": a, \"to\": b, \"step\": s}");
    bool has_from = false, has_to = false;
    r.object(spec, key, {
        {"from", [&](const json &v, const std::string &k) { c.from = r.number(v, k, 0xFFFFFFFFFFFF); has_from = true; }},
        {"to", [&](const json &v, const std::string &k) { c.to = r.number(v, k, 0xFFFFFFFFFFFF); has_to = true; }},
        {"step", [&](const json &v, const std::string &k) {
             c.step = r.number(v, k, 0xFFFFFFFFFFFF);
             // ValueChoice::holds divides by the step, so zero must be refused here; a range
             // without a step keeps the default of 1.
             if (c.step == 0)
                 r.fail(k, "must be at least 1");
         }},
    });
    // Flags are needed because 0 is a valid bound and also the default, so the numbers alone can't
    // tell whether a key was given.
    if (!has_from || !has_to)
        r.fail(key, "needs 'from' and 'to'");
    if (c.to < c.from)
        r.fail(key + ".to", "is below 'from'");
    c.is_range = true;
    return c;
}

Selection read_selection(const ScenarioReader &r, const json &spec, const std::string &key)
{
    if (!spec.is_object() || spec.empty())
        r.fail(key, "must map at least one scenario path to its values (a list, or a range {\"from\": a, \"to\": b})");
    Selection s;
    // Looking the path up in an empty object finds nothing, but value_at_path parses the path
    // first, so a malformed one throws while the file is read instead of at the first match.
    for (const auto &[path, choice] : spec.items()) {
        // The path must be one the scenario reader could name.
        (void)value_at_path(json::object(), path, r.origin() + ": '" + key + "'");
        s.paths.emplace_back(path, read_choice(r, choice, key + "." + path));
    }
    return s;
}

const char *runs_word(Expectation::Runs runs)
{
    switch (runs) {
    case Expectation::Runs::Caught: return "caught";
    case Expectation::Runs::Passed: return "passed";
    case Expectation::Runs::Stopped: return "stopped";
    case Expectation::Runs::Any: break;
    }
    return "";
}

// The record of `test` in a run (its first batch that requested it), or null.
const ojson *test_in(const ojson &record, const std::string &test)
{
    // Batches are searched in order and the first match wins, so a later batch's result for the
    // same test doesn't count. The pointer refers into the record and lives only as long as it
    // does.
    for (const ojson &batch : record.at("batches")) {
        for (const ojson &t : batch.at("tests")) {
            if (t.at("name") == test)
                return &t;
        }
    }
    return nullptr;
}

std::string verdict_of(const ojson &test) { return test.at("verdict").get<std::string>(); }

bool is_caught(const std::string &verdict) { return verdict == "failed" || verdict == "detected"; }

// What a test did, as a breach names it: "DRAM passed", "OSPI failed: Flash write failed".
std::string test_did(const ojson &test)
{
    std::string did = test.at("name").get<std::string>() + " " + verdict_of(test);
    const std::string cause = test.at("cause").get<std::string>();
    return cause.empty() ? did : did + ": " + first_cause_line(cause);
}

// What a run did as a whole: "every test passed", or its first failed test, or its stop.
std::string run_did(const ojson &record)
{
    if (record.at("exit_status").get<int>() == 0)
        return "every test passed";
    for (const ojson &batch : record.at("batches")) {
        for (const ojson &t : batch.at("tests")) {
            if (verdict_of(t) != "passed" && verdict_of(t) != "completed")
                return test_did(t);
        }
    }
    const std::string cause = record.at("cause").get<std::string>();
    // Reached when the exit status is not 0 although each test passed or completed: the run's own
    // cause is used, or the bare status if that is empty.
    return cause.empty() ? "exit status " + std::to_string(record.at("exit_status").get<int>()) : first_cause_line(cause);
}

// Whether the run kept the expectation; if not, what it did instead.
std::optional<std::string> breach_of(const Expectation &e, const ojson &record)
{
    // With a test named, only that test's verdict and cause count; without one, the run as a whole
    // is judged below. A test the run didn't request is a breach, whatever was expected of it.
    if (!e.test.empty()) {
        const ojson *test = test_in(record, e.test);
        if (!test)
            return e.test + " was not requested";
        const std::string verdict = verdict_of(*test);
        const bool kept = [&] {
            switch (e.runs) {
            case Expectation::Runs::Caught: return is_caught(verdict);
            case Expectation::Runs::Passed: return verdict == "passed" || verdict == "completed";
            case Expectation::Runs::Stopped: return verdict == "unfinished";
            case Expectation::Runs::Any: return true;
            }
            return true;
        }();
        // A cause is looked for as a case-sensitive piece of the first line only; text found just
        // in a later line of the cause doesn't satisfy it. Both the verdict and the cause must
        // hold.
        if (!kept || (!e.cause.empty() && first_cause_line(test->at("cause").get<std::string>()).find(e.cause) == std::string::npos))
            return test_did(*test);
        return std::nullopt;
    }
    bool caught = false;
    for (const ojson &batch : record.at("batches")) {
        for (const ojson &t : batch.at("tests"))
            caught = caught || is_caught(verdict_of(t));
    }
    // A run that has a detection recorded doesn't count as stopped, even when its stop is filled
    // in too.
    const bool stopped = !record.at("stop").is_null() && record.at("detected").is_null();
    // One failed or detected test in any batch makes the run caught, while passed depends on the
    // exit status alone and not on the single verdicts.
    const bool kept = [&] {
        switch (e.runs) {
        case Expectation::Runs::Caught: return caught;
        case Expectation::Runs::Passed: return record.at("exit_status").get<int>() == 0;
        case Expectation::Runs::Stopped: return stopped;
        case Expectation::Runs::Any: return true;
        }
        return true;
    }();
    if (!kept || (!e.cause.empty() && first_cause_line(record.at("cause").get<std::string>()).find(e.cause) == std::string::npos))
        return run_did(record);
    return std::nullopt;
}

} // namespace

// Without a "; " the search gives npos and substr returns the whole text. "Flash write failed; +2
// more" becomes "Flash write failed".
std::string first_cause_line(const std::string &cause) { return cause.substr(0, cause.find("; ")); }

std::string value_text(const json &value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// For a range the order of the tests matters: the value must be known to be at least `from` before
// the unsigned subtraction. From 6 to 19 in steps of 3, 18 holds since 12 % 3 is 0, while 19
// doesn't since 13 % 3 is 1.
bool ValueChoice::holds(const json &value) const
{
    const std::optional<uint64_t> n = whole_number(value);
    if (is_range)
        return n && *n >= from && *n <= to && (*n - from) % step == 0;
    // JSON equality is tried first, so names, lists and booleans can match; the numeric comparison
    // then catches the same number written in another form.
    return std::any_of(values.begin(), values.end(), [&](const json &v) {
        if (v == value)
            return true;
        const std::optional<uint64_t> m = whole_number(v);
        return n && m && *n == *m;
    });
}

// The separator goes before each value: none for the first, " or " for the last, ", " between.
// Values 2, 3 and 5 give "2, 3 or 5".
std::string ValueChoice::text() const
{
    if (is_range)
        return std::to_string(from) + " to " + std::to_string(to) + (step == 1 ? "" : " in steps of " + std::to_string(step));
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + value_text(values[i]);
    return out;
}

// A path the scenario lacks makes the selection fail. With no paths all_of is true, so an empty
// selection matches every scenario; Expectation::selects therefore tests `except` for emptiness
// first, or it would exclude every run.
bool Selection::matches(const json &scenario) const
{
    return std::all_of(paths.begin(), paths.end(), [&](const auto &p) {
        const json *value = value_at_path(scenario, p.first, "expect");
        return value && p.second.holds(*value);
    });
}

std::string Selection::text() const
{
    std::string out;
    for (size_t i = 0; i < paths.size(); ++i)
        out += (i == 0 ? "" : " and ") + paths[i].first + " " + paths[i].second.text();
    return out;
}

std::string Expectation::statement() const
{
    std::string out = where.empty() ? "every run" : "runs with " + where.text();
    if (!except.empty())
        out += ", except " + except.text();
    out += ": ";
    if (runs != Runs::Any) {
        out += (test.empty() ? "" : test + " ") + runs_word(runs);
        if (!cause.empty())
            out += ", its cause holding \"" + cause + "\"";
    } else {
        // read_expectations refuses an expectation with neither `runs` nor `cause`, so there is a
        // cause to quote here.
        out += (test.empty() ? "the run's cause" : "the " + test + " test's cause") + std::string(" holds \"") + cause + "\"";
    }
    return out;
}

std::vector<Expectation> read_expectations(const ScenarioReader &r, const json &spec, const std::string &key)
{
    std::vector<Expectation> out;
    if (!spec.is_array() || spec.empty())
        r.fail(key, "must be a list of expectations, each an object such as {\"where\": {...}, \"runs\": \"caught\"}");
    r.list(spec, key, "expectations", [&](const json &item, const std::string &k) {
        Expectation e;
        r.object(item, k, {
            {"finding", [&](const json &v, const std::string &f) { e.finding = r.text(v, f); }},
            {"where", [&](const json &v, const std::string &f) { e.where = read_selection(r, v, f); }},
            {"except", [&](const json &v, const std::string &f) { e.except = read_selection(r, v, f); }},
            {"runs", [&](const json &v, const std::string &f) {
                 const std::string word = r.text(v, f);
                 if (word == "caught")
                     e.runs = Expectation::Runs::Caught;
                 else if (word == "passed")
                     e.runs = Expectation::Runs::Passed;
                 else if (word == "stopped")
                     e.runs = Expectation::Runs::Stopped;
                 else
                     r.fail(f, "must be \"caught\", \"passed\" or \"stopped\"");
             }},
            {"test", [&](const json &v, const std::string &f) {
                 e.test = r.text(v, f);
                 const std::vector<std::string> names = test_names();
                 // An unknown name is refused at reading; otherwise a misspelt test would show up
                 // as "was not requested" in each selected run.
                 if (std::find(names.begin(), names.end(), e.test) == names.end()) {
                     std::string known;
                     for (const std::string &n : names)
                         known += (known.empty() ? "" : ", ") + n;
                     r.fail(f, "names no test (the tests: " + known + ")");
                 }
             }},
            {"cause", [&](const json &v, const std::string &f) {
                 e.cause = r.text(v, f);
                 // Searching for an empty string succeeds in any text, so such an expectation
                 // could not be broken by its cause.
                 if (e.cause.empty())
                     r.fail(f, "must hold some text: every cause holds an empty one");
             }},
        });
        // Checks that combine keys wait until the whole object is read, since the keys may come in
        // any order.
        if (e.runs == Expectation::Runs::Any && e.cause.empty())
            r.fail(k, "states nothing: give 'runs' (\"caught\", \"passed\" or \"stopped\") or 'cause'");
        if (e.runs == Expectation::Runs::Passed && !e.cause.empty())
            r.fail(k + ".cause", "cannot hold for runs that passed: a passed test has no cause");
        out.push_back(std::move(e));
    });
    return out;
}

// The index counts from 0, as in the keys read_expectations reports, so the name points at the
// entry in the file.
std::string ExpectationCheck::name(size_t index) const
{
    return "expect[" + std::to_string(index) + "] (" + (expectation.finding.empty() ? expectation.statement() : expectation.finding) + ")";
}

// Works on a copy of the base, passing through text to turn ordered_json into the json type
// set_at_path takes. Values are set in the record's order, which matters when one path appends the
// list element that a later path builds on.
json scenario_of_record(const ojson &definition, const ojson &record)
{
    json scenario = json::parse(definition.at("base").dump());
    for (const auto &[path, value] : record.at("values").items())
        set_at_path(scenario, path, json::parse(value.dump()), "run " + std::to_string(record.at("run").get<size_t>()));
    return scenario;
}

std::string record_label(const ojson &record)
{
    std::string label;
    for (const auto &[path, value] : record.at("values").items())
        label += (label.empty() ? "" : ", ") + path + "=" + value_text(json::parse(value.dump()));
    // A record without varied values would have an empty label, so its run number stands in.
    return label.empty() ? "run " + std::to_string(record.at("run").get<size_t>()) : label;
}

// Reads the expectations again from the definition, then holds each record against those that
// select it. One that selects no record ends with `checked` at 0 and no breaches, so its holds()
// is true; callers that care must look at `checked`.
std::vector<ExpectationCheck> check_expectations(const ojson &definition, const std::vector<ojson> &records)
{
    std::vector<ExpectationCheck> checks;
    const auto it = definition.find("expect");
    if (it == definition.end() || it->is_null())
        return checks;
    const ScenarioReader r("campaign.json");
    for (Expectation &e : read_expectations(r, json::parse(it->dump()), "expect"))
        checks.push_back(ExpectationCheck{std::move(e), 0, {}});
    for (const ojson &record : records) {
        // Built once per record and shared by all the checks, as it copies the whole base.
        const json scenario = scenario_of_record(definition, record);
        for (ExpectationCheck &c : checks) {
            if (!c.expectation.selects(scenario))
                continue;
            ++c.checked;
            if (const auto instead = breach_of(c.expectation, record))
                c.breaches.push_back(Breach{record.at("run").get<size_t>(), record_label(record), *instead});
        }
    }
    return checks;
}

} // namespace vboard::campaign
