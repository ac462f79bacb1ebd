// What a run of the virtual board produced: each batch the SC requested with its result
// and the tests it saw run, the console text, times, and why the core stopped if it did.
#pragma once

#include "core/activity_log.h"
#include "core/stack_use.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct TestRecord {
    std::string name;
    std::optional<std::string> result; // "PASSED", "FAILED" or "COMPLETED"; none if the run ended first
    double virtual_s = 0; // from its start to its result line, or to the run's end if unfinished
    // The test's part of the console, as byte offsets: from its banner to the end of its
    // result line (console_end is 0 while the result line has not come).
    size_t console_begin = 0;
    size_t console_end = 0;
    // The span of virtual_s in wall time: what the simulator took to run the test, beside
    // what the board takes.
    double wall_s = 0;
    // Virtual seconds from power-on at which the executive took the test's request bit,
    // just before its banner.
    double start_s = 0;
};

struct BatchRecord {
    uint32_t request = 0;
    std::optional<uint32_t> result; // PGGS_REG3 as the SC read it; none if the run ended first
    std::vector<TestRecord> tests;
    // Virtual seconds from power-on at which the SC wrote the request (none: the run ended
    // before the SC got to this batch) and at which the executive wrote its result.
    std::optional<double> start_s;
    std::optional<double> end_s;

    // Whether the SC got to request it (add_unreached_batches adds those it did not).
    bool reached() const { return start_s || result || !tests.empty(); }
};

// A firmware write to the LEDs' data register.
struct LedWrite {
    double virtual_s = 0;
    uint32_t value = 0;
};

struct StopRecord {
    // A judged console (console_judge.h) that ends inside a test: no core is known to have
    // stopped, the log or the line just ends.
    static constexpr const char *kConsoleEnded = "console ended";
    std::string reason;
    std::string where;
    int signal = 0; // for an interrupted run, the signal (SIGINT, SIGTERM) that ended it

    // The reason without the addresses it names ("data abort at 0x800400000" -> "data
    // abort"): what kind of stop it was, the same for every run that stopped so, for the
    // tools that group runs by it.
    std::string kind() const;
};

// For a console judged from a real board (console_judge.h) rather than a virtual run.
struct JudgedFrom {
    std::string source;         // the log file or serial device
    // Where its times come from: the bytes' arrival (a device), the capture's stamps on its
    // lines (a stamped log), or nowhere (all 0).
    enum class Times { Unknown, Arrival, CaptureStamps } times = Times::Unknown;
    uint64_t noise_bytes = 0;   // bytes the firmware never prints, left out of `console`
};

struct RunReport {
    std::vector<BatchRecord> batches;
    // The board name as far as the SC handed it over (empty when it sent nothing).
    std::string name_sent;
    // The console's bytes; past Pl011::kRecordHead + kRecordTail, the first and last of
    // them around a marker, and how many were left out.
    std::string console;
    uint64_t console_left_out = 0;
    std::vector<LedWrite> led_writes;
    std::vector<ActivitySpan> activity;
    // Virtual seconds at which each console line's first byte other than a carriage return
    // left the UART (devices/console_lines.h, LineTimer), line n being the text after the
    // n-th line feed; the first kConsoleLineTimes lines only.
    static constexpr size_t kConsoleLineTimes = 100000;
    std::vector<double> console_line_start_s;
    double virtual_s = 0;
    double wall_s = 0;
    std::optional<StopRecord> stopped;
    // The console line that held the scenario's `detect` text and ended the run, if one did.
    std::optional<std::string> detected;
    // On an image run: the EL3 stack's size and how much of it the run used (painted).
    std::optional<StackUse> el3_stack;
    // Each device model's state at the end of the run, under the model's own key
    // ("rtc", "flash", ...); the model writes its section (Board::power_on wires them).
    nlohmann::json devices = nlohmann::json::object();
    // Set when the report is a board's console judged: its result registers are derived
    // from the verdicts, and its times are arrival times or unknown.
    std::optional<JudgedFrom> judged;

    // 0: no failure bit; 1: some requested test failed, or the run ended on a detected
    // line; 3: the core stopped; 128 + the
    // signal for a run interrupted by one (130 for SIGINT, 143 for SIGTERM).
    int exit_status() const;
};

// Appends the batches of `requests` that the run never reached (after those it did), so
// that every requested test shows in every report, as not run.
void add_unreached_batches(RunReport &report, const std::vector<uint32_t> &requests);

// "judged: the console of board.log, no times in a log, 0 noise bytes left out": where a
// judged report came from, in place of a run's virtual and wall time.
std::string judged_text(const JudgedFrom &judged);

} // namespace vboard
