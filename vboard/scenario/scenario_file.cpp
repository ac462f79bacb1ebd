// Strict reading of scenario files.
#include "scenario/scenario_file.h"

#include "board/board.h"
#include "input/scenario_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vboard {

namespace {

using json = nlohmann::json;

using Reader = ScenarioReader;

// Reads one entry of the batches list. The ceiling 0x7FFFFFFF keeps bit 31 clear and lets the
// value fit the 32-bit cast unchanged. Zero lies inside that range, so it needs its own refusal.
uint32_t batch_mask(const Reader &r, const json &value, const std::string &key)
{
    const auto mask = static_cast<uint32_t>(r.number(value, key, 0x7FFFFFFF));
    if (mask == 0)
        r.fail(key, "requests no test: the SC would wait for a result for ever");
    return mask;
}

} // namespace

// Each key is paired with a lambda that writes straight into s, so a key absent from root leaves
// its field as the caller had it. The writes happen one by one: if a later value is refused, the
// fields set before it stay changed, and a caller that catches the error should drop s.
void apply_scenario_json(const json &root, Scenario &s, const std::string &origin)
{
    const Reader r(origin);
    r.object(root, "", {
        {"description", [&](const json &v, const std::string &k) { s.description = r.text(v, k); }},
        {"board_name", [&](const json &v, const std::string &k) { s.board_name = r.text(v, k); }},
        {"batches",
         [&](const json &v, const std::string &k) {
             // The type test comes before size() and indexing, since a JSON null has size 0 and
             // would otherwise pass as an empty list.
             if (!v.is_array())
                 r.fail(k, "must be a list of request masks");
             // The list in the file replaces the one in s and is not added to it: [1, 6] over an
             // existing [8] gives [1, 6], and [] leaves no batch.
             s.batches.clear();
             // The index goes into the key, so a bad third entry is reported as k followed by [2].
             for (size_t i = 0; i < v.size(); ++i)
                 s.batches.push_back(batch_mask(r, v[i], k + "[" + std::to_string(i) + "]"));
         }},
        {"no_test_expected", [&](const json &v, const std::string &k) { s.no_test_expected = r.boolean(v, k); }},
        {"detect",
         [&](const json &v, const std::string &k) {
             s.detect = r.text(v, k);
             if (s.detect.empty())
                 r.fail(k, "must hold some text: every line would hold an empty one");
         }},
        {"sc",
         [&](const json &v, const std::string &k) {
             // Writes the members one at a time, so a section that gives only "silent" keeps the
             // words already in s. The sections read by a read_..._section function are instead
             // assigned as a whole.
             r.object(v, k, {
                 {"silent", [&](const json &x, const std::string &kk) { s.sc.silent = r.boolean(x, kk); }},
                 {"words", [&](const json &x, const std::string &kk) { s.sc.words = r.words(x, kk); }},
             });
         }},
        {"operator",
         [&](const json &v, const std::string &k) {
             // The button labels and the switch count come from Board, so what this section
             // accepts follows the board model without a second list here.
             s.op = read_operator_section(r, v, k, Board::button_labels(), Board::kDipSwitchCount);
         }},
        {"clock_counts", [&](const json &v, const std::string &k) { s.clock_counts = read_clock_counts_section(r, v, k); }},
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
             s.step_counts = r.number(v, k, 100'000'000);
             // The reader's limit bounds the value only from above, so zero is refused here.
             if (*s.step_counts == 0)
                 r.fail(k, "must be at least 1: time would never move");
         }},
        {"bus_access_ns", [&](const json &v, const std::string &k) { s.bus_access_ns = r.number(v, k, 1'000'000); }},
        {"watchdog_s", [&](const json &v, const std::string &k) { s.watchdog_s = r.seconds(v, k, false); }},
        {"stall_s", [&](const json &v, const std::string &k) { s.stall_s = r.seconds(v, k, true); }},
        {"ospi", [&](const json &v, const std::string &k) { s.ospi = read_ospi_section(r, v, k); }},
    });
}

// Starts from a default Scenario, so keys the file leaves out keep their defaults. Errors from
// applying the keys pass through to the caller, and the half-filled local object is lost with
// them.
Scenario load_scenario_file(const std::string &path)
{
    std::ifstream in(path);
    if (!in) {
        std::error_code error;
        // The error_code overload returns false where the other would throw a filesystem_error, so
        // the caller still gets a UsageError.
        if (!std::filesystem::exists(path, error))
            throw UsageError("scenario " + path + ": does not exist");
        throw UsageError("scenario " + path + ": cannot be read (" + std::strerror(errno) + ")");
    }
    json root;
    try {
        // Parses up to the end of the stream: an empty file, or text left after the first JSON
        // value, is a syntax error too.
        root = json::parse(in);
    } catch (const json::exception &error) {
        // Beside syntax errors, the parser refuses a number beyond any double (out_of_range).
        throw UsageError("scenario " + path + ": not valid JSON (" + error.what() + ")");
    } catch (const std::ios_base::failure &) {
        // A folder opens like a file and fails only on the first read.
        throw UsageError("scenario " + path + ": cannot be read");
    }
    Scenario scenario;
    apply_scenario_json(root, scenario, "scenario " + path);
    return scenario;
}

} // namespace vboard
