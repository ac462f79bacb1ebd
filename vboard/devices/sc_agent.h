// The system controller as the firmware meets it. It hands over the board's name through
// the mailbox (the data word first, then STATE_DATA; the next word only after STATE_ACK),
// or stays silent, or sends raw words. Then it runs its batches: writes each request mask
// to PGGS_REG1, waits for the result with bit 31 in PGGS_REG3, records it and goes on.
// Reading the console, it notes each test's result line and where each test's part of the
// console begins and ends. After the last result the run ends.
#pragma once

#include "core/clock.h"
#include "core/run_control.h"
#include "core/run_report.h"
#include "devices/console_lines.h"
#include "devices/pl011.h"
#include "devices/pmc_global.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace vboard {

class ScAgent {
public:
    static constexpr uint32_t kStateData = 0x01;
    static constexpr uint32_t kStateAck = 0x80;
    static constexpr uint32_t kStateComplete = 0xFF;
    static constexpr uint32_t kBatchDone = 0x80000000;

    struct Script {
        bool silent = false;
        std::vector<uint32_t> words;    // the name, packed four characters a word, low byte first
        std::vector<uint32_t> batches;  // request masks, one batch each
    };

    // The name as the SC sends it: four characters a word, lowest byte first, ended by a
    // zero byte (a word of its own when the length is a multiple of four).
    static std::vector<uint32_t> words_for_name(std::string_view name);
    // A test the firmware runs for a request bit: its name in the console's banners and
    // result lines, and what it checks.
    struct TestName {
        uint32_t bit;
        const char *name;
        const char *checks;
    };
    static std::span<const TestName> tests();
    // Display name of the test behind a request bit.
    static std::string test_name(uint32_t bit);
    // Whether a test answers this request bit.
    static bool names_a_test(uint32_t bit);
    // The result word ("PASSED", "COMPLETED", "FAILED") if `line` (carriage returns dropped)
    // is the executive's result line for `test_name`.
    static std::optional<std::string> result_in_line(std::string_view line, const std::string &test_name);

    // `uart`: the console UART whose lines `console` cuts; a test's part of the console
    // starts where the firmware's next byte into the UART will stand.
    ScAgent(VirtualClock &clock, RunControl &control, PmcGlobal &pmc, const Pl011 &uart, ConsoleLines &console);

    void start(Script script);
    const std::vector<BatchRecord> &batches() const { return batches_; }
    // The test under way (its banner out, its result line not yet), or none.
    const TestRecord *running_test() const { return test_open_ ? &batches_.back().tests.back() : nullptr; }
    // Virtual seconds the test under way has run so far.
    double running_test_s() const;
    // Called with a test's name as it starts (its request bit taken) and with "" as it ends
    // (its result line) or its batch does.
    void on_test_under_way(std::function<void(const std::string &name)> listener)
    {
        test_listeners_.push_back(std::move(listener));
    }
    // At the end of a run: a test still under way keeps the virtual and wall time it ran.
    void end_of_run();
    // The characters of the name as far as the SC put them in the mailbox, up to its ending
    // zero byte: what the firmware was given, whatever the scenario meant to send.
    std::string name_sent() const;

private:
    void poll_mailbox();
    void request_next_batch();
    void on_firmware_write(uint64_t offset, uint32_t before, uint32_t after);
    void on_console_line(std::string_view line);
    // Ends the open test's times at this instant.
    void close_test_times(TestRecord &test) const;
    void tell_test_under_way(const std::string &name) const;

    VirtualClock &clock_;
    RunControl &control_;
    PmcGlobal &pmc_;
    const Pl011 &uart_;
    const ConsoleLines &console_;
    Script script_;
    size_t next_word_ = 0;
    size_t next_batch_ = 0;
    bool batch_open_ = false;
    uint64_t test_started_ = 0;
    std::chrono::steady_clock::time_point test_wall_started_;
    bool test_open_ = false;
    std::vector<BatchRecord> batches_;
    std::vector<std::function<void(const std::string &)>> test_listeners_;
};

} // namespace vboard
