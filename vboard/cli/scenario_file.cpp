// Strict reading of scenario files.
#include "scenario_file.h"

#include "board.h"
#include "scenario_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace vboard::cli {

namespace {

using json = nlohmann::json;

using Reader = ScenarioReader;

// The limit 0x7FFFFFFF keeps bit 31 out of a mask and makes the cast to 32 bits lossless.
uint32_t batch_mask(const Reader &r, const json &value, const std::string &key)
{
    const auto mask = static_cast<uint32_t>(r.number(value, key, 0x7FFFFFFF));
    if (mask == 0)
        r.fail(key, "requests no test: the SC would wait for a result for ever");
    return mask;
}

// Accepts one count or a list of them and returns a list either way, never an empty one. An error
// inside a list names the element by its index, such as "[1]" for the second.
std::vector<uint32_t> clock_readings(const Reader &r, const json &value, const std::string &key, unsigned width)
{
    // The largest value a counter of this width can show: a width of 8 gives 255. The shift is
    // done in 64 bits so that a width of 32 gives 0xFFFFFFFF instead of overflowing.
    const uint64_t max = (uint64_t{1} << width) - 1;
    std::vector<uint32_t> counts;
    if (value.is_array()) {
        if (value.empty())
            r.fail(key, "must hold at least one count");
        for (size_t i = 0; i < value.size(); ++i)
            counts.push_back(static_cast<uint32_t>(r.number(value[i], key + "[" + std::to_string(i) + "]", max)));
    } else {
        counts.push_back(static_cast<uint32_t>(r.number(value, key, max)));
    }
    return counts;
}

// Matches the exact spelling, case included. The function has no return after the last line, so it
// relies on r.fail never coming back.
Scenario::Operator::Mode operator_mode(const Reader &r, const json &value, const std::string &key)
{
    const std::string mode = r.text(value, key);
    if (mode == "responsive")
        return Scenario::Operator::Mode::Responsive;
    if (mode == "absent")
        return Scenario::Operator::Mode::Absent;
    if (mode == "script")
        return Scenario::Operator::Mode::Script;
    r.fail(key, "must be \"responsive\", \"absent\" or \"script\", not \"" + mode + "\"");
}

// One label or a list of labels of buttons pressed together.
std::vector<std::string> pressed_buttons(const Reader &r, const json &value, const std::string &key)
{
    std::vector<std::string> labels;
    if (value.is_string()) {
        // A single label becomes a list of one, so the check below serves both forms. An empty
        // list falls to the error branch, as does a value that is neither text nor a list.
        labels.push_back(value.get<std::string>());
    } else if (value.is_array() && !value.empty()) {
        for (size_t i = 0; i < value.size(); ++i)
            labels.push_back(r.text(value[i], key + "[" + std::to_string(i) + "]"));
    } else {
        r.fail(key, "must be a button label or a list of them");
    }
    const std::vector<std::string> &known = Board::button_labels();
    for (const std::string &label : labels) {
        if (std::find(known.begin(), known.end(), label) != known.end())
            continue;
        std::string names;
        // Joins the known labels for the message: the first gets no separator, the last gets " and
        // ", those between get ", ". Labels A, B and C thus read "A, B and C".
        for (size_t i = 0; i < known.size(); ++i)
            names += (i == 0 ? "" : i + 1 == known.size() ? " and " : ", ") + known[i];
        r.fail(key, "names no button of the board: '" + label + "' (the buttons are " + names + ")");
    }
    return labels;
}

uint32_t switch_positions(const Reader &r, const json &value, const std::string &key)
{
    const uint64_t positions = r.number(value, key, 0xFFFFFFFF);
    // Any bit left after shifting out the existing switches refers to a switch the board lacks.
    // With 4 switches, 0xF shifts to 0 and passes, while 0x10 shifts to 1 and is refused.
    if ((positions >> Board::kDipSwitchCount) != 0)
        r.fail(key, "is wider than the " + std::to_string(Board::kDipSwitchCount) + " DIP switches");
    return static_cast<uint32_t>(positions);
}

// Builds one entry of the operator's script. The handlers only store members as they are met;
// rules that involve several members are checked once the whole object has been read, so the order
// in which they are handled does not matter.
Scenario::Operator::Action operator_action(const Reader &r, const json &value, const std::string &key)
{
    Scenario::Operator::Action action;
    bool timed = false;
    r.object(value, key, {
        {"at_s", [&](const json &x, const std::string &k) { action.at_s = r.seconds(x, k, true); timed = true; }},
        {"press", [&](const json &x, const std::string &k) { action.press = pressed_buttons(r, x, k); }},
        {"hold_s", [&](const json &x, const std::string &k) { action.hold_s = r.seconds(x, k, false); }},
        {"dip", [&](const json &x, const std::string &k) { action.dip = switch_positions(r, x, k); }},
    });
    // The flag records that the member was present, which the stored time alone could not tell
    // from an omitted one.
    if (!timed)
        r.fail(key, "needs 'at_s', its time in virtual seconds");
    // One action may both press buttons and set switches, but an action that does neither is
    // refused.
    if (action.press.empty() && !action.dip)
        r.fail(key, "must 'press' buttons or set the 'dip' switches");
    if (action.hold_s && action.press.empty())
        r.fail(key + ".hold_s", "belongs to a 'press'");
    return action;
}

// Changes op in place: a member the section leaves out keeps the value op already had.
void read_operator(const Reader &r, const json &value, const std::string &key, Scenario::Operator &op)
{
    bool scripted = false;
    r.object(value, key, {
        {"mode", [&](const json &x, const std::string &k) { op.mode = operator_mode(r, x, k); }},
        {"react_s", [&](const json &x, const std::string &k) { op.react_s = r.seconds(x, k, true); }},
        {"hold_s", [&](const json &x, const std::string &k) { op.hold_s = r.seconds(x, k, false); }},
        {"switch_s", [&](const json &x, const std::string &k) { op.switch_s = r.seconds(x, k, true); }},
        {"script",
         [&](const json &x, const std::string &k) {
             if (!x.is_array())
                 r.fail(k, "must be a list of timed actions");
             // A script replaces the one op held before instead of adding to it.
             op.script.clear();
             for (size_t i = 0; i < x.size(); ++i)
                 op.script.push_back(operator_action(r, x[i], k + "[" + std::to_string(i) + "]"));
             scripted = true;
         }},
    });
    // Checked after the whole section, since "script" may be handled before "mode". The test uses
    // the resulting op.mode, so a mode that op already held also counts.
    if (scripted && op.mode != Scenario::Operator::Mode::Script)
        r.fail(key + ".script", "needs \"mode\": \"script\"");
}

} // namespace

// Lays the JSON over s through a table that pairs each member name with a handler, which gets the
// value and its key path for messages. Sections nest by calling r.object again with a longer path.
// Members not given leave s as it was. Handlers write straight into s, so after an exception it
// may be partly changed and should not be used.
void apply_scenario_json(const json &root, Scenario &s, const std::string &origin)
{
    const Reader r(origin);
    r.object(root, "", {
        {"description", [&](const json &v, const std::string &k) { s.description = r.text(v, k); }},
        {"board_name", [&](const json &v, const std::string &k) { s.board_name = r.text(v, k); }},
        {"batches",
         [&](const json &v, const std::string &k) {
             if (!v.is_array())
                 r.fail(k, "must be a list of request masks");
             // The list replaces the batches s already had. An empty list is accepted here and
             // leaves none.
             s.batches.clear();
             for (size_t i = 0; i < v.size(); ++i)
                 s.batches.push_back(batch_mask(r, v[i], k + "[" + std::to_string(i) + "]"));
         }},
        {"no_test_expected", [&](const json &v, const std::string &k) { s.no_test_expected = r.boolean(v, k); }},
        {"sc",
         [&](const json &v, const std::string &k) {
             r.object(v, k, {
                 {"silent", [&](const json &x, const std::string &kk) { s.sc.silent = r.boolean(x, kk); }},
                 {"words", [&](const json &x, const std::string &kk) { s.sc.words = r.words(x, kk); }},
             });
         }},
        {"operator", [&](const json &v, const std::string &k) { read_operator(r, v, k, s.op); }},
        {"clock_counts",
         [&](const json &v, const std::string &k) {
             // The member names here are clocks taken from the board rather than a fixed table, so
             // the object is walked by hand and each name is checked against
             // Board::clock_counters().
             if (!v.is_object())
                 r.fail(k, "must map clock names to counts");
             for (const auto &[name, counts] : v.items()) {
                 const std::string path = k + "." + name;
                 bool known = false;
                 for (const Board::ClockCounter &c : Board::clock_counters())
                     known = known || name == c.name;
                 if (!known)
                     throw UsageError(origin + ": unknown clock '" + path + "'");
                 // Only the named clock is replaced; counts already held for other clocks stay,
                 // unlike "batches", which is replaced as a whole.
                 s.clock_counts[name] = clock_readings(r, counts, path, Board::kClockCounterWidth);
             }
         }},
        {"dcc_host", [&](const json &v, const std::string &k) { s.dcc_host = read_dcc_host_section(r, v, k); }},
        {"cpu",
         [&](const json &v, const std::string &k) {
             r.object(v, k, {
                 {"cluster", [&](const json &x, const std::string &kk) { s.cpu.cluster = static_cast<unsigned>(r.number(x, kk, 255)); }},
                 {"core", [&](const json &x, const std::string &kk) { s.cpu.core = static_cast<unsigned>(r.number(x, kk, 255)); }},
                 {"el", [&](const json &x, const std::string &kk) { s.cpu.el = static_cast<unsigned>(r.number(x, kk, 3)); }},
             });
         }},
        {"ddr", [&](const json &v, const std::string &k) { s.ddr = read_ddr_section(r, v, k); }},
        {"console_uart", [&](const json &v, const std::string &k) { s.console_uart = read_console_uart_section(r, v, k); }},
        {"rtc", [&](const json &v, const std::string &k) { s.rtc = read_rtc_section(r, v, k); }},
        {"gic", [&](const json &v, const std::string &k) { s.gic = read_gic_section(r, v, k); }},
        {"pl_uart", [&](const json &v, const std::string &k) { s.pl_uart = read_pl_uart_section(r, v, k); }},
        {"step_counts",
         [&](const json &v, const std::string &k) {
             // Together with the zero check below, this allows 1 to 100,000,000.
             s.step_counts = r.number(v, k, 100'000'000);
             if (*s.step_counts == 0)
                 r.fail(k, "must be at least 1: time would never move");
         }},
        {"bus_access_ns", [&](const json &v, const std::string &k) { s.bus_access_ns = r.number(v, k, 1'000'000); }},
        {"watchdog_s", [&](const json &v, const std::string &k) { s.watchdog_s = r.seconds(v, k, false); }},
        {"stall_s", [&](const json &v, const std::string &k) { s.stall_s = r.seconds(v, k, true); }},
        {"ospi", [&](const json &v, const std::string &k) { s.ospi = read_ospi_section(r, v, k); }},
    });
}

// Turns a missing file, an unreadable one and bad JSON into a UsageError with a message of its own
// for each, so sim_command can report them alike and end with 2.
Scenario load_scenario_file(const std::string &path)
{
    std::ifstream in(path);
    if (!in) {
        std::error_code error;
        // The overload taking an error_code does not throw filesystem_error for a failed lookup,
        // so the caller still gets a UsageError.
        if (!std::filesystem::exists(path, error))
            throw UsageError("scenario " + path + ": does not exist");
        throw UsageError("scenario " + path + ": cannot be read (" + std::strerror(errno) + ")");
    }
    json root;
    try {
        root = json::parse(in);
    } catch (const json::exception &error) {
        // Beside syntax errors, the parser refuses a number beyond any double (out_of_range).
        throw UsageError("scenario " + path + ": not valid JSON (" + error.what() + ")");
    } catch (const std::ios_base::failure &) {
        // A folder opens like a file and fails only on the first read.
        throw UsageError("scenario " + path + ": cannot be read");
    }
    // Starts from a default Scenario, so whatever the file omits keeps its default. The call
    // stands outside the try because its errors are already complete: the origin goes in front of
    // the key path, as in "scenario a.json: unknown clock 'clock_counts.x'".
    Scenario scenario;
    apply_scenario_json(root, scenario, "scenario " + path);
    return scenario;
}

} // namespace vboard::cli
