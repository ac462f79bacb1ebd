// System controller agent.
#include "sc_agent.h"

#include <array>
#include <cstdio>

namespace vboard {

namespace {
// How often the SC looks at the mailbox while it hands over the name.
constexpr double kMailboxPollUs = 50;

using TestName = ScAgent::TestName;
// In the order a batch runs them; the names are those of the firmware's banners and result lines.
constexpr std::array<TestName, 9> kTests{{
    {0x001, "Clocks", "five clocks of the programmable logic, through frequency counters: each within its window"},
    {0x002, "RTC", "the SoC's real-time clock: self-test, set, count; time advances after it was set"},
    {0x004, "Solnara", "the SoC device self-test: bring-up of the GIC-v3 interrupt controller for the running core"},
    {0x008, "DRAM", "both DDR regions: quick checks, then five pattern tests over 8 MiB with caches on and off"},
    {0x010, "OSPI", "the octal-SPI boot flash: identify, save, erase, program, read back, restore one 4 KiB sub-sector"},
    {0x020, "PL UART", "the 16550 UART of the programmable logic: programs it and sends two lines (completes)"},
    {0x040, "LEDs", "four LEDs: walking and blinking patterns for the operator to watch (completes)"},
    {0x080, "Buttons", "push buttons SW7 and SW6, each to be pressed once within 60 s"},
    {0x100, "DIP Switches", "four DIP switches, all on and then all off, within 60 s each"},
}};
// result_in_line() accepts these words alone, each followed by "!!".
constexpr std::array<const char *, 3> kResultWords{"PASSED", "COMPLETED", "FAILED"};
} // namespace

std::vector<uint32_t> ScAgent::words_for_name(std::string_view name)
{
    std::vector<uint32_t> words;
    // The bound is <= so that a zero byte always ends the name: 8 characters give i = 0, 4 and 8,
    // the third word being 0, while 5 characters fit in two words with three zero bytes left over.
    // An empty name gives one zero word.
    for (size_t i = 0; i <= name.size(); i += 4) {
        uint32_t word = 0;
        // The first character lands in the lowest byte, so "AB" becomes 0x4241. The cast through
        // uint8_t keeps a character above 0x7F from spreading its sign over the other bytes.
        for (size_t b = 0; b < 4 && i + b < name.size(); ++b)
            word |= uint32_t{static_cast<uint8_t>(name[i + b])} << (8 * b);
        words.push_back(word);
    }
    return words;
}

std::span<const ScAgent::TestName> ScAgent::tests() { return kTests; }

// The match is exact, so a mask of two bits names no test.
bool ScAgent::names_a_test(uint32_t bit)
{
    for (const TestName &t : kTests) {
        if (t.bit == bit)
            return true;
    }
    return false;
}

std::string ScAgent::test_name(uint32_t bit)
{
    for (const TestName &t : kTests) {
        if (t.bit == bit)
            return t.name;
    }
    // A bit outside the table still gets a name for its record, such as "request bit 0x200".
    char text[32];
    std::snprintf(text, sizeof text, "request bit 0x%X", bit);
    return text;
}

ScAgent::ScAgent(VirtualClock &clock, RunControl &control, PmcGlobal &pmc, const Pl011 &uart, ConsoleLines &console)
    : clock_(clock), control_(control), pmc_(pmc), uart_(uart), console_(console)
{
    // Both callbacks capture this, so the agent must stay alive and in place for as long as the
    // registers or the console can call them.
    pmc_.set_listener([this](uint64_t offset, uint32_t before, uint32_t after) { on_firmware_write(offset, before, after); });
    console.subscribe([this](std::string_view line) { on_console_line(line); });
}

void ScAgent::start(Script script)
{
    script_ = std::move(script);
    // A silent script skips the mailbox altogether and goes straight to its first batch.
    if (script_.silent)
        request_next_batch();
    else
        clock_.schedule_in(VirtualClock::counts_from_us(kMailboxPollUs), [this] { poll_mailbox(); });
}

double ScAgent::running_test_s() const
{
    return test_open_ ? VirtualClock::seconds_from_counts(clock_.now() - test_started_) : 0;
}

void ScAgent::close_test_times(TestRecord &test) const
{
    test.virtual_s = running_test_s();
    test.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - test_wall_started_).count();
}

void ScAgent::tell_test_under_way(const std::string &name) const
{
    for (const auto &listener : test_listeners_)
        listener(name);
}

// The test stays open and without a result, so running_test() still points to it afterwards.
void ScAgent::end_of_run()
{
    if (test_open_)
        close_test_times(batches_.back().tests.back());
}

std::string ScAgent::name_sent() const
{
    std::string name;
    // Words from next_word_ on were never handed over and do not count.
    for (size_t i = 0; i < next_word_; ++i) {
        for (unsigned b = 0; b < 4; ++b) {
            const auto c = static_cast<char>(script_.words[i] >> (8 * b));
            if (c == '\0')
                return name;
            name.push_back(c);
        }
    }
    return name;
}

// Takes one step of the name handshake and reschedules itself until the name is over. Even the
// first word waits for the firmware to write kStateAck.
void ScAgent::poll_mailbox()
{
    const uint32_t ctrl = pmc_.value(PmcGlobal::kGgs3);
    const bool more = next_word_ < script_.words.size();
    if (ctrl == kStateComplete || (ctrl == kStateAck && !more)) {
        // The name is over, or the SC has nothing left to send: on to the batches.
        request_next_batch();
        return;
    }
    if (ctrl == kStateAck) {
        // The data goes first, because the firmware may read it as soon as it sees kStateData.
        // That state also overwrites the acknowledgement, so the next poll sends nothing until the
        // firmware acknowledges again.
        pmc_.external_write(PmcGlobal::kGgs4, script_.words[next_word_++]);
        pmc_.external_write(PmcGlobal::kGgs3, kStateData);
    }
    // Any other state just waits for the next look; there is no limit on how long.
    clock_.schedule_in(VirtualClock::counts_from_us(kMailboxPollUs), [this] { poll_mailbox(); });
}

void ScAgent::request_next_batch()
{
    // A script without batches ends the run here too, right after the name.
    if (next_batch_ == script_.batches.size()) {
        control_.finish();
        return;
    }
    const uint32_t request = script_.batches[next_batch_++];
    // The record and batch_open_ must be in place before the request goes out: on_firmware_write()
    // ignores writes while no batch is open and adds tests to the last record.
    batches_.push_back(BatchRecord{request, std::nullopt, {}, clock_.seconds(), std::nullopt});
    batch_open_ = true;
    pmc_.external_write(PmcGlobal::kPggs1, request);
}

// Follows a batch through the firmware's register writes: request bits cleared in PGGS1 open
// tests, and kBatchDone in PGGS3 closes the batch and requests the next one.
void ScAgent::on_firmware_write(uint64_t offset, uint32_t before, uint32_t after)
{
    if (!batch_open_)
        return;
    if (offset == PmcGlobal::kPggs1) {
        // The executive clears a request bit as it starts that test, before its banner.
        const uint32_t taken = before & ~after;
        // Going from 0x7 to 0x5 gives taken = 0x2, which opens the RTC test. Several bits cleared
        // by one write each get a record, lowest first, and the last one stays open. The loop ends
        // when the shift pushes the top bit out.
        for (uint32_t bit = 1; bit != 0; bit <<= 1) {
            if (taken & bit) {
                batches_.back().tests.push_back(
                    TestRecord{test_name(bit), std::nullopt, 0, uart_.bytes_written(), 0, 0, clock_.seconds()});
                test_started_ = clock_.now();
                test_wall_started_ = std::chrono::steady_clock::now();
                test_open_ = true;
                tell_test_under_way(batches_.back().tests.back().name);
            }
        }
    } else if (offset == PmcGlobal::kPggs3 && (after & kBatchDone)) {
        batches_.back().result = after;
        batches_.back().end_s = clock_.seconds();
        // Cleared before request_next_batch(), which sets it again for the next batch; clearing it
        // afterwards would make that batch's writes go unnoticed.
        batch_open_ = false;
        // A test that printed its result line was already announced as ended by on_console_line().
        if (test_open_)
            tell_test_under_way("");
        test_open_ = false;
        request_next_batch();
    }
}

std::optional<std::string> ScAgent::result_in_line(std::string_view line, const std::string &test_name)
{
    const std::string prefix = test_name + " Test ";
    // Passing this check also proves the line is at least as long as the prefix, which substr()
    // below needs, as it throws on a start beyond the end.
    if (line.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    for (const char *word : kResultWords) {
        // The rest must match to the last character: "RTC Test PASSED!!" gives PASSED, while a
        // missing "!!" or trailing text gives none.
        if (line.substr(prefix.size()) == std::string(word) + "!!")
            return word;
    }
    return std::nullopt;
}

void ScAgent::on_console_line(std::string_view line)
{
    // While a test is open, the last batch has at least one test, so both back() calls below are
    // valid. A repeated result line finds the test closed and is ignored.
    if (!test_open_)
        return;
    TestRecord &test = batches_.back().tests.back();
    if (const auto result = result_in_line(line, test.name)) {
        test.result = *result;
        close_test_times(test);
        test.console_end = console_.bytes_fed();
        // Cleared before the listeners run, so running_test() already returns none when they ask.
        test_open_ = false;
        tell_test_under_way("");
    }
}

} // namespace vboard
